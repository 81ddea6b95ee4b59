#pragma once
// Photographs made by code with Qt's writers: the test pictures of
// fixtures.h as JPEG, PNG, TIFF or WebP bytes, side-by-side pairs, EXIF
// orientation.

#include <QImage>
#include <cstdint>
#include <vector>

#include "support/fixtures.h"

namespace zorn::test {

// The picture as a Format_BGR888 image (top row first) and back.
QImage ToImage(const Picture& picture);
Picture FromImage(const QImage& image);

// The image written by Qt's writer for format ("jpeg", "png", "tiff", "webp");
// quality as QImageWriter takes it (-1: the writer's default).
std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality = -1);

// Two pictures side by side, first on the left.
QImage SideBySide(const QImage& left, const QImage& right);

// A JPEG with a segment put right after its start-of-image marker.
std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker,
                                      const std::vector<std::uint8_t>& payload);
// The JPS stereo descriptor (APP3 "_JPSJPS_") and an EXIF orientation (APP1).
std::vector<std::uint8_t> WithJpsDescriptor(const std::vector<std::uint8_t>& jpeg);
std::vector<std::uint8_t> WithOrientation(const std::vector<std::uint8_t>& jpeg, int orientation);

// A smooth picture that JPEG keeps close: gradients, no noise.
Picture Gradient(int width, int height, int seed);

// The largest difference of any channel of any pixel; -1 for another size.
int LargestDifference(const QImage& a, const QImage& b);

}  // namespace zorn::test
