#pragma once
// The 17 x 17 crosshair that marks the aimed pixel in all three views.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zorn {

struct RgbTriple {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

inline constexpr int kCrosshairSize = 17;
inline constexpr int kCrosshairCentre = 8;
// Pure black is see-through; the near-black parts are drawn, so that the
// marker stays readable on a white background.
inline constexpr RgbTriple kCrosshairSeeThrough{0, 0, 0};
inline constexpr RgbTriple kCrosshairWhite{255, 255, 255};
inline constexpr RgbTriple kCrosshairNearBlack{2, 2, 2};

// Row-major, x and y counted from the top-left corner: element y * 17 + x.
using CrosshairPixels = std::array<RgbTriple, std::size_t{kCrosshairSize} * kCrosshairSize>;

CrosshairPixels CrosshairPicture();

}  // namespace zorn
