/*
 * Builds MPO bytes for tests. MpHeader writes a TIFF-style header with three fields, followed by
 * the 16-byte MP entries. MpoBytes inserts that header as an APP2 "MPF" segment after the first
 * JPEG's APP0 segment, or right after SOI when there is none, and then appends the second JPEG.
 * The header is built twice: first with zero sizes to learn its length, then with the real sizes
 * and offsets plus the layout's deltas.
 */
#include "support/mpo_fixture.h"

namespace zorn::test {
namespace {

class Writer {
 public:
  explicit Writer(bool bigEndian) : bigEndian_(bigEndian) {}
  // Writes the low `width` bytes of value in the writer's byte order: 0x0102 with width 2 gives 01
  // 02 big-endian, 02 01 little-endian.
  void Put(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
      const int shift = bigEndian_ ? 8 * (width - 1 - i) : 8 * i;
      bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  // One 12-byte directory field with its value stored inline.
  void Field(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    Put(tag, 2);
    Put(type, 2);
    Put(count, 4);
    Put(value, 4);
  }
  std::vector<std::uint8_t> bytes;

 private:
  bool bigEndian_;
};

constexpr std::uint32_t kFields = 3;
// Entries start after the 8-byte header, the 2-byte field count, three 12-byte fields and the
// 4-byte next-directory link: 50.
constexpr std::uint32_t kEntriesAt = 8 + 2 + kFields * 12 + 4;
constexpr std::size_t kSegmentHead = 2 + 2 + 4;  // marker, length, "MPF\0"

// The MP header and index; sizes and offsets as the layout bends them.
std::vector<std::uint8_t> MpHeader(const MpoLayout& layout, std::uint32_t leftSize, std::uint32_t rightOffset,
                                   std::uint32_t rightSize) {
  Writer w(layout.bigEndian);
  w.bytes = layout.bigEndian ? std::vector<std::uint8_t>{'M', 'M'} : std::vector<std::uint8_t>{'I', 'I'};
  w.Put(layout.magic, 2);
  // The first directory starts at offset 8, right after the header.
  w.Put(8, 4);
  w.Put(kFields, 2);
  w.Field(0xB000, 7, 4, 0x30303130);  // version "0100"
  w.Field(0xB001, 4, 1, layout.images);
  // The byte count follows layout.images, not layout.entries, so a test can make the two disagree.
  w.Field(0xB002, 7, 16 * layout.images, kEntriesAt);
  w.Put(0, 4);  // no next directory
  // The first entry takes the left type, left size and offset 0; every later entry repeats the
  // right image's type, size and offset.
  for (std::uint32_t i = 0; i < layout.entries; ++i) {
    const bool left = i == 0;
    w.Put(left ? 0x20020002u : layout.rightType, 4);
    w.Put(left ? leftSize : rightSize, 4);
    w.Put(left ? 0 : rightOffset, 4);
    w.Put(0, 4);
  }
  return w.bytes;
}

std::size_t FirstSegmentEnd(const std::vector<std::uint8_t>& jpeg) {
  // With APP0 after SOI, the segment ends at 4 plus its length, since the length counts its own
  // two bytes but not the marker: length 0x0010 gives 20. Otherwise the insertion point is 2,
  // right after SOI.
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) return 4 + (jpeg[4] << 8 | jpeg[5]);
  return 2;
}

}  // namespace

std::vector<std::uint8_t> MpoBytes(const std::vector<std::uint8_t>& left,
                                   const std::vector<std::uint8_t>& right, const MpoLayout& layout) {
  const std::size_t insertAt = FirstSegmentEnd(left);
  // The header's length does not depend on the sizes, so a build with zeros measures it.
  const std::size_t headerBytes = MpHeader(layout, 0, 0, 0).size();
  const std::size_t leftSize = left.size() + kSegmentHead + headerBytes;
  // MP offsets count from the TIFF header. The right image begins right after the enlarged left
  // one, at leftSize - mpStart from there.
  const std::size_t mpStart = insertAt + kSegmentHead;
  const auto header = MpHeader(layout, static_cast<std::uint32_t>(leftSize + layout.leftSizeDelta),
                               static_cast<std::uint32_t>(leftSize - mpStart + layout.rightOffsetDelta),
                               static_cast<std::uint32_t>(right.size() + layout.rightSizeDelta));
  std::vector<std::uint8_t> out(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(insertAt));
  // The APP2 length counts its own 2 bytes, "MPF\0" and the header.
  const std::size_t length = 2 + 4 + header.size();
  out.insert(out.end(), {0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8),
                         static_cast<std::uint8_t>(length), 'M', 'P', 'F', 0});
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), left.begin() + static_cast<std::ptrdiff_t>(insertAt), left.end());
  out.insert(out.end(), right.begin(), right.end());
  return out;
}

std::vector<std::uint8_t> SkeletonJpeg(std::size_t fill) {
  std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
  // i * 7 % 0xFF stays within 0 to 254, so the fill never holds an 0xFF byte that could read as a
  // marker.
  for (std::size_t i = 0; i < fill; ++i) jpeg.push_back(static_cast<std::uint8_t>(i * 7 % 0xFF));
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

}  // namespace zorn::test
