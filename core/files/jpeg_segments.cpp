/*
 * Walks a JPEG header marker by marker. JpegHeaderSegments records each segment up to the first
 * start-of-scan, and JpegIsComplete and HasJpsDescriptor both build on that list. The first
 * searches past the scan header for an end-of-image, and the second looks through the APP3
 * segments.
 */
#include "files/jpeg_segments.h"

#include <algorithm>
#include <cstring>

namespace zorn {
namespace {

constexpr std::uint8_t kMarkerSoi = 0xD8;
constexpr std::uint8_t kMarkerEoi = 0xD9;
constexpr char kJpsSignature[] = "_JPSJPS_";

std::size_t BigEndian16(Bytes bytes, std::size_t at) {
  return static_cast<std::size_t>(bytes[at]) << 8 | bytes[at + 1];
}

}  // namespace

bool LooksLikeJpeg(Bytes bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == kMarkerSoi && bytes[2] == 0xFF;
}

std::optional<std::vector<JpegSegment>> JpegHeaderSegments(Bytes jpeg) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != kMarkerSoi) return std::nullopt;
  std::vector<JpegSegment> segments;
  std::size_t at = 2;
  while (at < jpeg.size()) {
    if (jpeg[at] != 0xFF) return std::nullopt;
    // A marker may be preceded by any number of fill bytes.
    while (at < jpeg.size() && jpeg[at] == 0xFF) ++at;
    // Needs the marker byte and its two length bytes.
    if (at + 3 > jpeg.size()) return std::nullopt;
    const std::uint8_t marker = jpeg[at];
    if (marker == kMarkerEoi || marker == kMarkerSoi || marker == 0) return std::nullopt;
    const std::size_t length = BigEndian16(jpeg, at + 1);
    // The length counts its own two bytes, so a payload of n bytes has length n + 2, and the next
    // marker sits 1 + length past the marker byte.
    if (length < 2 || at + 1 + length > jpeg.size()) return std::nullopt;
    segments.push_back({marker, at + 3, length - 2});
    if (marker == kMarkerSos) return segments;
    at += 1 + length;
  }
  return std::nullopt;
}

bool JpegIsComplete(Bytes jpeg) {
  const auto segments = JpegHeaderSegments(jpeg);
  if (!segments) return false;
  const JpegSegment& scan = segments->back();
  const std::uint8_t eoi[] = {0xFF, kMarkerEoi};
  const auto data = jpeg.subspan(scan.payload + scan.size);
  // The search starts right after the scan header's payload and takes the first FF D9 pair it
  // meets.
  return std::search(data.begin(), data.end(), std::begin(eoi), std::end(eoi)) != data.end();
}

bool HasJpsDescriptor(Bytes jpeg) {
  const auto segments = JpegHeaderSegments(jpeg);
  if (!segments) return false;
  const std::size_t length = std::strlen(kJpsSignature);
  return std::any_of(segments->begin(), segments->end(), [&](const JpegSegment& s) {
    return s.marker == kMarkerApp3 && s.size >= length &&
           std::memcmp(jpeg.data() + s.payload, kJpsSignature, length) == 0;
  });
}

}  // namespace zorn
