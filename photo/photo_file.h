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
#include "files/picture_file.h"
#include "frames/frame_source.h"

namespace zorn {

// A decoded view handed out row by row, bottom row first, as the frame
// loading takes every source.
class PhotoSource final : public FrameSource {
 public:
  explicit PhotoSource(const QImage& view) : view_(view) {}
  int Width() const override { return view_.width(); }
  int Height() const override { return view_.height(); }
  void ReadRow(std::uint8_t* bgr) override;

 private:
  const QImage& view_;
  int row_ = 0;
};

class FrameFile final : public PictureFile {
 public:
  Status Open(const std::string& path, const FrameFileOptions& options = {}) override;
  const std::string& Reason() const override { return reason_; }

  bool IsBmp() const { return views_.empty(); }
  bool IsPair() const override { return views_.size() == 2; }
  FrameSource& Frame(int view) override;
  // The decoded views, left then right, each Format_BGR888; none for a BMP
  // read as it stands.
  const std::vector<QImage>& Views() const { return views_; }
  const std::optional<Scaling>& Scaled() const override { return scaled_; }

 private:
  Status Refuse(std::string reason);
  Status OpenPhoto(const std::string& path, const FrameFileOptions& options);
  Status OpenBmp(const std::string& path, const FrameFileOptions& options);
  Status TakeViews(std::vector<QImage> views, const FrameFileOptions& options);

  BmpReader bmp_;
  std::vector<QImage> views_;
  std::vector<PhotoSource> sources_;
  std::optional<Scaling> scaled_;
  std::string reason_;
};

}  // namespace zorn
