/*
 * Encodes 8-bit pictures through Qt and writes them to disk. Each picture is copied into a QImage
 * with a fixed resolution: the colour picture as it is, or a grey one taken from the red channel.
 * QImageWriter then encodes it into an in-memory buffer, and the bytes come back to the caller.
 * The Write functions finish encoding before AtomicFile is opened, so a refused encoder raises
 * SaveError without touching the path.
 */
#include "photo/photo_outputs.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>

#include "files/atomic_file.h"
#include "state/errors.h"

namespace zorn {
namespace {

// The resolution is fixed: Qt otherwise takes the screen's where there is
// one, and the window's files would differ from zorn-cli's.
constexpr int kDotsPerMetre = 2835;  // 72 dots per inch

// Every image is made here, so each PNG and JPEG carries the same resolution.
QImage Sized(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  image.setDotsPerMeterX(kDotsPerMetre);
  image.setDotsPerMeterY(kDotsPerMetre);
  return image;
}

// The picture's rows are packed at width × 3 bytes, while QImage pads each scanline to four bytes,
// so rows are copied one at a time: at width 5, 15 bytes go into a 16-byte scanline.
QImage ImageOf(const RgbPicture& picture) {
  QImage image = Sized(picture.width, picture.height, QImage::Format_RGB888);
  const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(image.scanLine(y), picture.rgb.data() + row * static_cast<std::size_t>(y), row);
  return image;
}

// Only the first byte of each triple is read, so green and blue are dropped.
QImage GreyImageOf(const RgbPicture& picture) {
  QImage image = Sized(picture.width, picture.height, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      image.scanLine(y)[x] = picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return image;
}

// A quality of −1 leaves the writer's default; the PNG encoders pass it. A null image counts as a
// refusal.
std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality,
                                  const std::string& path) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (image.isNull() || !writer.write(image))
    throw SaveError("Не удалось сохранить «" + path + "»: кодировщик " +
                    QByteArray(format).toUpper().toStdString() + " отказал");
  const QByteArray& data = buffer.data();
  return {reinterpret_cast<const std::uint8_t*>(data.constData()),
          reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size()};
}

// Commit follows only a completed Write; if Write throws, Commit is never reached.
void WriteAtomically(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  AtomicFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbPicture& picture, const std::string& path) {
  return Encoded(ImageOf(picture), "png", -1, path);
}

std::vector<std::uint8_t> EncodeGreyPng(const RgbPicture& picture, const std::string& path) {
  return Encoded(GreyImageOf(picture), "png", -1, path);
}

std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, const std::string& path) {
  return Encoded(ImageOf(picture), "jpeg", kJpegQuality, path);
}

void WritePicturePng(const RgbPicture& picture, const std::string& path) {
  WriteAtomically(EncodePng(picture, path), path);
}

void WritePictureJpeg(const RgbPicture& picture, const std::string& path) {
  WriteAtomically(EncodeJpeg(picture, path), path);
}

}  // namespace zorn
