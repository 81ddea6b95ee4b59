/*
 * Links test Pictures to Qt images and encoded photographs. ToImage and FromImage flip rows,
 * because a Picture is bottom first and a QImage top first. Encoded writes through QImageWriter
 * into memory. The splice helpers put a new APP segment right after a JPEG's SOI. Gradient makes
 * smooth pictures, and LargestDifference compares two images channel by channel.
 */
#include "support/photo_fixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cstdlib>

namespace zorn::test {

QImage ToImage(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_BGR888);
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.At(0, y), picture.width * 3, image.scanLine(picture.height - 1 - y));
  return image;
}

Picture FromImage(const QImage& image) {
  // Converting first lets the copy below assume three bytes a pixel whatever the input format.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  Picture picture{bgr.width(), bgr.height(),
                  std::vector<std::uint8_t>(std::size_t(bgr.width()) * bgr.height() * 3)};
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(bgr.constScanLine(picture.height - 1 - y), picture.width * 3, picture.At(0, y));
  return picture;
}

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  // Aborts when the writer fails, for instance a format with no writer available, so no test goes
  // on with empty bytes.
  if (!writer.write(image)) std::abort();
  const QByteArray& bytes = buffer.data();
  return {bytes.begin(), bytes.end()};
}

QImage SideBySide(const QImage& left, const QImage& right) {
  // The height comes from left alone; each row takes left's bytes, then right's right after them.
  QImage both(left.width() + right.width(), left.height(), QImage::Format_BGR888);
  for (int y = 0; y < left.height(); ++y) {
    std::copy_n(left.constScanLine(y), left.width() * 3, both.scanLine(y));
    std::copy_n(right.constScanLine(y), right.width() * 3, both.scanLine(y) + left.width() * 3);
  }
  return both;
}

std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker,
                                      const std::vector<std::uint8_t>& payload) {
  // The length counts its own two bytes plus the payload, not the marker.
  const std::size_t length = payload.size() + 2;
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() + payload.size() + 4);
  // A new SOI, the marker and the big-endian length; the input's own SOI is skipped below, so jpeg
  // must begin with one.
  for (const std::uint8_t b : {std::uint8_t{0xFF}, std::uint8_t{0xD8}, std::uint8_t{0xFF}, marker,
                               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)})
    out.push_back(b);
  out.insert(out.end(), payload.begin(), payload.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<std::uint8_t> WithJpsDescriptor(const std::vector<std::uint8_t>& jpeg) {
  // Signature, descriptor length 4, then: stereo, side by side, no flags, no separation.
  return WithSegment(jpeg, 0xE3, {'_', 'J', 'P', 'S', 'J', 'P', 'S', '_', 0, 4, 1, 2, 0, 0});
}

// Only the low byte of orientation is written into the SHORT value, so values above 255 wrap.
std::vector<std::uint8_t> WithOrientation(const std::vector<std::uint8_t>& jpeg, int orientation) {
  // "Exif\0\0", a little-endian TIFF header and one directory holding only
  // the orientation (tag 0x0112, SHORT).
  return WithSegment(jpeg, 0xE1, {'E', 'x',  'i',  'f', 0,
                                  0,   'I',  'I',  42,  0,
                                  8,   0,    0,    0,   1,
                                  0,   0x12, 0x01, 3,   0,
                                  1,   0,    0,    0,   static_cast<std::uint8_t>(orientation),
                                  0,   0,    0,    0,   0,
                                  0,   0});
}

// Blue rises across x from 0 to 200 plus seed, green down y from 0 to 200 plus twice seed, both
// capped at 255. Red runs along the diagonal from 64 to 191. With width 101, x = 50 gives blue 100
// + seed. max(1, …) keeps a width or height of 1 from dividing by zero.
Picture Gradient(int width, int height, int seed) {
  Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = p.At(x, y);
      px[0] = static_cast<std::uint8_t>(std::min(255, x * 200 / std::max(1, width - 1) + seed));
      px[1] = static_cast<std::uint8_t>(std::min(255, y * 200 / std::max(1, height - 1) + seed * 2));
      px[2] = static_cast<std::uint8_t>(((x + y) * 127 / std::max(1, width + height - 2) + 64) & 0xFF);
    }
  return p;
}

int LargestDifference(const QImage& a, const QImage& b) {
  // Differently sized images give -1, otherwise a value from 0 to 255.
  if (a.size() != b.size()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_BGR888);
  const QImage y = b.convertToFormat(QImage::Format_BGR888);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i)
      largest = std::max(largest, std::abs(x.constScanLine(row)[i] - y.constScanLine(row)[i]));
  return largest;
}

}  // namespace zorn::test
