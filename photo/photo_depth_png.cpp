/*
 * Writes a 16-bit greyscale PNG, encoding the whole picture into memory before any file is
 * touched.
 */
#include "photo/photo_depth_png.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>

#include "files/atomic_file.h"
#include "state/errors.h"

namespace zorn {

void WriteGrey16Png(const Grey16Picture& picture, const std::string& path) {
  QImage image(picture.width, picture.height, QImage::Format_Grayscale16);
  // Copied row by row because QImage pads each scan line to whole 32-bit words, while
  // picture.values holds exactly width values per row.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.values.data() + static_cast<std::size_t>(y) * picture.width, picture.width,
                reinterpret_cast<std::uint16_t*>(image.scanLine(y)));
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  QImageWriter writer(&png, "png");
  if (!writer.write(image)) throw SaveError("Не удалось сохранить «" + path + "»: кодировщик PNG отказал");
  // Reached only after a successful encode, so an encoder failure never opens the target.
  AtomicFile file(path);
  file.Write(reinterpret_cast<const std::uint8_t*>(png.data().constData()),
             static_cast<std::size_t>(png.data().size()));
  file.Commit();
}

}  // namespace zorn
