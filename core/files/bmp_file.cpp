/*
 * Reads a frame file with BmpReader once RecogniseFile accepts it, passing on the reader's reason
 * for any refusal.
 */
#include "files/bmp_file.h"

namespace zorn {

BmpFile::Status BmpFile::Open(const std::string& path, const FrameFileOptions&) {
  if (RecogniseFile(path) == ImageKind::Unknown) {
    reason_ = kNotAPicture;
    return Status::Refused;
  }
  const Status status = bmp_.Open(path);
  reason_ = bmp_.Reason();
  return status;
}

}  // namespace zorn
