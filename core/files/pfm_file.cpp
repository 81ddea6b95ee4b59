/*
 * Checks that the values fill the size, writes the text header, then writes each row from the
 * bottom up as little-endian bytes, all through one AtomicFile that is committed only after the
 * last row.
 */
#include "files/pfm_file.h"

#include <bit>
#include <cstdint>
#include <stdexcept>

#include "files/atomic_file.h"

namespace zorn {

void WritePfmFile(const std::string& path, int width, int height, const std::vector<float>& topRowFirst) {
  // A negative width or height becomes 0, so the size check refuses it instead of wrapping to a
  // huge unsigned size.
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
  if (w == 0 || h == 0 || topRowFirst.size() != w * h)
    throw std::invalid_argument("PFM: " + std::to_string(topRowFirst.size()) + " values for " +
                                std::to_string(width) + " x " + std::to_string(height));
  // The negative scale says little-endian whatever the machine writing it.
  const std::string header = "Pf\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1\n";
  AtomicFile file(path);
  file.Write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
  std::vector<std::uint8_t> row(w * 4);
  // r counts down from h - 1 to 0, so for h = 3 the rows go out as 2, 1, 0.
  for (std::size_t r = h; r-- > 0;) {
    const float* values = topRowFirst.data() + r * w;
    for (std::size_t x = 0; x < w; ++x) {
      const auto bits = std::bit_cast<std::uint32_t>(values[x]);
      // Shifting the bits out lowest byte first gives little-endian bytes whatever the host's byte
      // order.
      for (int b = 0; b < 4; ++b) row[x * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    file.Write(row.data(), row.size());
  }
  file.Commit();
}

}  // namespace zorn
