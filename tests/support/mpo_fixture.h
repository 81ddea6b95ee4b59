#pragma once
// MPO files made by code: two JPEG images and a hand-built Multi-Picture
// index (an APP2 "MPF" segment in the first image), with every field a test
// may want to bend.

#include <cstdint>
#include <vector>

namespace zorn::test {

struct MpoLayout {
  bool bigEndian = false;
  std::uint32_t images = 2;            // the index's number of images
  std::uint32_t entries = 2;           // MP entries actually written
  std::uint32_t rightType = 0x020002;  // multi-frame disparity: a stereo view
  std::int64_t rightOffsetDelta = 0;   // added to the true offset of the second image
  std::int64_t rightSizeDelta = 0;
  std::int64_t leftSizeDelta = 0;
  std::uint16_t magic = 42;
};

// The first JPEG with the index put after its first segment, then the second.
std::vector<std::uint8_t> MpoBytes(const std::vector<std::uint8_t>& left,
                                   const std::vector<std::uint8_t>& right, const MpoLayout& layout = {});

// The smallest byte sequence our header walk takes for a JPEG: SOI, a scan
// header, `fill` bytes of scan data, EOI.  Nothing can decode it.
std::vector<std::uint8_t> SkeletonJpeg(std::size_t fill);

}  // namespace zorn::test
