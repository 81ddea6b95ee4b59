#pragma once
// The one writer of the 8-bit pictures made for viewing and for other
// programs (view/depth_view.h): PNG and JPEG through Qt's encoders, each
// into an atomic file.

#include <cstdint>
#include <string>
#include <vector>

#include "view/depth_view.h"

namespace zorn {

inline constexpr int kJpegQuality = 95;

// The encoded bytes; throw SaveError naming `path` when the encoder refuses.
std::vector<std::uint8_t> EncodePng(const RgbPicture& picture, const std::string& path);
std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, const std::string& path);
// A one-channel 8-bit PNG of the picture's red channel, for a grey picture.
std::vector<std::uint8_t> EncodeGreyPng(const RgbPicture& picture, const std::string& path);

// Write the file atomically: an earlier file of that name stays as it was
// unless the new one is complete.  Throw SaveError naming the file.
void WritePicturePng(const RgbPicture& picture, const std::string& path);
void WritePictureJpeg(const RgbPicture& picture, const std::string& path);

}  // namespace zorn
