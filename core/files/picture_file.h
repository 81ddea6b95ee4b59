#pragma once
// A frame file as the frame loading takes it, whatever reads it: opened by
// path, then handed out as one frame source or two.  Plain C++ with no Qt,
// so that a program can read BMP files without the photograph decoders and
// load those only when a file needs them.

#include <optional>
#include <string>

#include "files/bmp_reader.h"
#include "files/image_kind.h"
#include "frames/frame_source.h"
#include "state/sizes.h"

namespace zorn {

struct FrameFileOptions {
  Split split = Split::None;
  // A photograph larger than the largest frame is scaled down to fit;
  // without fitting it is refused as a BMP of that size is.
  bool fit = true;
  // Two pictures to decode, the two views of a pair or the two files of
  // one, are decoded side by side; with 1 one after the other, on the
  // caller's thread alone.
  int threads = 0;
};

// Why a file that is no picture we know is refused.
inline constexpr char kNotAPicture[] =
    "это не файл BMP (нет подписи «BM»), не JPEG, не PNG, не TIFF и не WebP";

// Whether a file of this kind, opened with this split, has to be decoded by
// the photograph decoders: every photograph, and a BMP to be split in
// halves.  A BMP as it stands goes through our own reader, and a file of no
// known kind is refused by its first bytes alone.
bool NeedsPhotoDecoders(ImageKind kind, Split split);

class PictureFile {
 public:
  using Status = BmpReader::Status;

  virtual ~PictureFile() = default;
  virtual Status Open(const std::string& path, const FrameFileOptions& options) = 0;
  virtual const std::string& Reason() const = 0;
  virtual bool IsPair() const = 0;
  // The frame source of a view: 0 for a single frame or the left view of
  // a pair, 1 for the right view.  Each source is read once.
  virtual FrameSource& Frame(int view) = 0;
  virtual const std::optional<Scaling>& Scaled() const = 0;
};

}  // namespace zorn
