#pragma once
// The layout of the BMP files we read and write: one header of fixed size,
// rows of three bytes a pixel padded to four, and for a picture with depth a
// trailer behind the last row.

#include <cstddef>
#include <cstdint>

namespace zorn::bmp {

inline constexpr long long kHeaderBytes = 54;
inline constexpr char kSignature[2] = {'B', 'M'};

// Bytes of one stored row: three per pixel, padded to a multiple of four.
inline constexpr std::int64_t RowBytes(std::int64_t width) { return (width * 3 + 3) / 4 * 4; }

// The depth trailer: the marker, the format number, the maximum depth and
// the scale, then one depth byte per pixel.
inline constexpr char kTrailerMarker[7] = {'3', 'D', '_', 'f', 'i', 'l', 'e'};
inline constexpr std::uint8_t kTrailerFormat = 1;
inline constexpr long long kTrailerHeadBytes = 10;

}  // namespace zorn::bmp
