#include "photo/photo_depth_png.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>

#include "files/atomic_file.h"
#include "state/errors.h"

namespace zorn {
namespace {

QImage DepthImage16(const WorkingState& state) {
  QImage image(state.FrameWidth, state.FrameHeight, QImage::Format_Grayscale16);
  for (int y = 0; y < state.FrameHeight; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(image.scanLine(state.FrameHeight - 1 - y));
    for (int x = 0; x < state.FrameWidth; ++x)
      row[x] = static_cast<std::uint16_t>(std::clamp(state.Depth(x, y), 0, 0xFFFF));
  }
  return image;
}

}  // namespace

void WriteDepthPng16(const WorkingState& state, const std::string& path) {
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  QImageWriter writer(&png, "png");
  if (!writer.write(DepthImage16(state)))
    throw SaveError("Не удалось сохранить «" + path + "»: кодировщик PNG отказал");
  AtomicFile file(path);
  file.Write(reinterpret_cast<const std::uint8_t*>(png.data().constData()),
             static_cast<std::size_t>(png.data().size()));
  file.Commit();
}

}  // namespace zorn
