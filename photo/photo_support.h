#pragma once
// The photograph decoders as a module a program loads at run time, when a
// file needs them: plain C++ on both sides, so that the program itself links
// neither Qt GUI nor the many libraries behind it.

#include <memory>
#include <optional>
#include <string>

#include "files/picture_file.h"
#include "state/working_state.h"
#include "view/depth_view.h"

namespace zorn {

class PhotoSupport {
 public:
  // A frame file of any format, read as FrameFile reads it.
  virtual std::unique_ptr<PictureFile> NewFrameFile() const = 0;
  // A 16-bit grey PNG (photo/photo_depth_png.h): nothing when the file is
  // written, else the reason naming the file.  No exception crosses into
  // the program.
  virtual std::optional<std::string> WriteGrey16Png(const Grey16Picture& picture,
                                                    const std::string& path) const = 0;
  // The 8-bit pictures (photo/photo_outputs.h), answered the same way.
  virtual std::optional<std::string> WritePicturePng(const RgbPicture& picture,
                                                     const std::string& path) const = 0;
  virtual std::optional<std::string> WritePictureJpeg(const RgbPicture& picture,
                                                      const std::string& path) const = 0;
  virtual std::optional<std::string> WriteGDepthJpeg(const RgbPicture& picture, const RgbPicture& depth,
                                                     const GDepthRange& values,
                                                     const std::string& path) const = 0;

 protected:
  ~PhotoSupport() = default;
};

// The module's one exported function, with C linkage so that it is found
// by this name.  It answers only a program of its own version, whose
// classes have the same layout as its own; any other gets nothing.
inline constexpr char kPhotoSupportEntry[] = "zorn_photo_support";
using PhotoSupportEntry = const PhotoSupport* (*)(const char* version);

}  // namespace zorn
