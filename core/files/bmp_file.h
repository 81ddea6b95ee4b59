#pragma once
// A frame file read without the photograph decoders: a BMP as it stands,
// by our own reader, and a file of no known kind refused as FrameFile
// refuses it.  Only for files NeedsPhotoDecoders() leaves to it.

#include "files/bmp_reader.h"
#include "files/picture_file.h"

namespace zorn {

class BmpFile final : public PictureFile {
 public:
  // The split is the caller's to judge: this file is always one frame.
  Status Open(const std::string& path, const FrameFileOptions& options) override;
  const std::string& Reason() const override { return reason_; }
  bool IsPair() const override { return false; }
  FrameSource& Frame(int) override { return bmp_; }
  const std::optional<Scaling>& Scaled() const override { return kNeverScaled; }

 private:
  static constexpr std::optional<Scaling> kNeverScaled{};
  BmpReader bmp_;
  std::string reason_;
};

}  // namespace zorn
