#pragma once
// A frame file of any format: a BMP is read by our own reader, row by row,
// with every refusal it has; any other picture is decoded by Qt's image
// readers (EXIF orientation applied), and may hold a stereo pair: an MPO's
// first two images, a JPS's two halves, or any picture split on request.
// Everything is decoded, split and scaled before Open() returns, so a
// refused file never changes the working state.

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "files/bmp_reader.h"
#include "files/image_kind.h"

namespace zorn {

struct FrameFileOptions {
  Split split = Split::None;
  // A photograph larger than the largest frame is scaled down to fit;
  // without fitting it is refused as a BMP of that size is.
  bool fit = true;
};

// A photograph scaled down to fit: its size in the file and in the frames.
struct Scaling {
  int fromWidth, fromHeight;
  int toWidth, toHeight;
};
// "уменьшен с 4000 × 3000 до 2048 × 1536 ..."; the same words in the window and on the CLI.
std::string ScalingNotice(const Scaling& scaling);

class FrameFile {
 public:
  using Status = BmpReader::Status;

  Status Open(const std::string& path, const FrameFileOptions& options = {});
  const std::string& Reason() const { return reason_; }

  bool IsBmp() const { return views_.empty(); }
  bool IsPair() const { return views_.size() == 2; }
  // The opened BMP, when the file is one and no split was asked for.
  BmpReader& Bmp() { return bmp_; }
  // The decoded views, left then right, each Format_BGR888.
  const std::vector<QImage>& Views() const { return views_; }
  const std::optional<Scaling>& Scaled() const { return scaled_; }

 private:
  Status Refuse(std::string reason);
  Status OpenPhoto(const std::string& path, const FrameFileOptions& options);
  Status OpenBmp(const std::string& path, const FrameFileOptions& options);
  Status TakeViews(std::vector<QImage> views, const FrameFileOptions& options);

  BmpReader bmp_;
  std::vector<QImage> views_;
  std::optional<Scaling> scaled_;
  std::string reason_;
};

}  // namespace zorn
