#pragma once
// The header of a JPEG file as a list of marker segments.  Both stereo
// containers hide in it: MPO's Multi-Picture index in an APP2 segment, JPS's
// stereo descriptor in an APP3 segment.  Plain C++: the decoding itself is
// Qt's, this only finds where things are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zorn {

using Bytes = std::span<const std::uint8_t>;

struct JpegSegment {
  std::uint8_t marker;  // the byte after 0xFF
  std::size_t payload;  // offset of the bytes after the length field
  std::size_t size;     // bytes of payload
};

inline constexpr std::uint8_t kMarkerApp2 = 0xE2;
inline constexpr std::uint8_t kMarkerApp3 = 0xE3;
inline constexpr std::uint8_t kMarkerSos = 0xDA;

// Whether the bytes begin like a JPEG file (SOI and the next marker).
bool LooksLikeJpeg(Bytes bytes);

// The segments from the start of the file up to and including the first
// start-of-scan, or nothing when the header is malformed: no SOI, a length
// that runs past the end, an end-of-image before any scan.
std::optional<std::vector<JpegSegment>> JpegHeaderSegments(Bytes jpeg);

// Whether an end-of-image marker follows the first scan.  A decoder fills a
// cut JPEG with grey and calls it a success; this tells the two apart.
bool JpegIsComplete(Bytes jpeg);

// Whether the header carries a JPS stereo descriptor (APP3 "_JPSJPS_").
bool HasJpsDescriptor(Bytes jpeg);

}  // namespace zorn
