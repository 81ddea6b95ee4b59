/*
 * Exposes the photograph writers and the frame-file factory through the PhotoSupport interface,
 * from one shared instance. Each writer forwards to the free function of the same name and turns
 * its SaveError into the returned message, with nullopt meaning the file was written.
 */
#include "photo/linked_photo_support.h"

#include "photo/photo_depth_png.h"
#include "photo/photo_file.h"
#include "photo/photo_gdepth.h"
#include "photo/photo_outputs.h"
#include "state/errors.h"

namespace zorn {
namespace {

class Decoders final : public PhotoSupport {
 public:
  std::unique_ptr<PictureFile> NewFrameFile() const override { return std::make_unique<FrameFile>(); }
  std::optional<std::string> WriteGrey16Png(const Grey16Picture& picture,
                                            const std::string& path) const override {
    // Qualified with zorn:: because the unqualified name would find this member itself, not the
    // free writer.
    return Answer([&] { zorn::WriteGrey16Png(picture, path); });
  }
  std::optional<std::string> WritePicturePng(const RgbPicture& picture,
                                             const std::string& path) const override {
    return Answer([&] { zorn::WritePicturePng(picture, path); });
  }
  std::optional<std::string> WritePictureJpeg(const RgbPicture& picture,
                                              const std::string& path) const override {
    return Answer([&] { zorn::WritePictureJpeg(picture, path); });
  }
  std::optional<std::string> WriteGDepthJpeg(const RgbPicture& picture, const RgbPicture& depth,
                                             const GDepthRange& values,
                                             const std::string& path) const override {
    return Answer([&] { zorn::WriteGDepthJpeg(picture, depth, values, path); });
  }

 private:
  template <typename Write>
  static std::optional<std::string> Answer(const Write& write) {
    // Only SaveError becomes a message; any other exception leaves Answer and reaches the caller.
    try {
      write();
      return std::nullopt;
    } catch (const SaveError& e) {
      return e.what();
    }
  }
};

}  // namespace

const PhotoSupport& LinkedPhotoSupport() {
  // A function-local static, built on the first call; every later caller gets the same object.
  static const Decoders decoders;
  return decoders;
}

}  // namespace zorn
