// The MPO index parser on files made by code: good indexes in both byte
// orders give the two images' byte ranges; every broken one is refused with
// its reason; an index that lists previews rather than views is no pair.

#include "files/mpo_index.h"

#include <gtest/gtest.h>

#include "support/mpo_fixture.h"

namespace zorn::test {
namespace {

Bytes Span(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

const std::vector<std::uint8_t> kLeft = SkeletonJpeg(300);
const std::vector<std::uint8_t> kRight = SkeletonJpeg(200);

TEST(MpoIndex, FindsBothImagesInEitherByteOrder) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "MM" : "II");
    MpoLayout layout;
    layout.bigEndian = bigEndian;
    const auto file = MpoBytes(kLeft, kRight, layout);
    const MpoScan scan = ScanMpo(Span(file));
    ASSERT_EQ(scan.kind, MpoScan::Kind::Pair) << scan.reason;
    EXPECT_EQ(scan.left.offset, 0u);
    EXPECT_EQ(scan.left.size, file.size() - kRight.size());
    EXPECT_EQ(scan.right.offset, file.size() - kRight.size());
    EXPECT_EQ(scan.right.size, kRight.size());
  }
}

TEST(MpoIndex, APlainJpegOrAnIndexOfPreviewsIsNoPair) {
  EXPECT_EQ(ScanMpo(Span(kLeft)).kind, MpoScan::Kind::NoPair);
  MpoLayout previews;
  previews.rightType = 0x010001;  // a large thumbnail, as ordinary cameras write
  EXPECT_EQ(ScanMpo(Span(MpoBytes(kLeft, kRight, previews))).kind, MpoScan::Kind::NoPair);
}

struct BrokenCase {
  const char* name;
  MpoLayout layout;
  std::vector<std::uint8_t> right;
  std::size_t cut;  // bytes taken off the end of the file
  const char* reasonPart;
};

MpoLayout Bent(void (*bend)(MpoLayout&)) {
  MpoLayout layout;
  bend(layout);
  return layout;
}

TEST(MpoIndex, RefusesEveryBrokenIndexWithItsReason) {
  const std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  const BrokenCase cases[] = {
      {"count 0", Bent([](MpoLayout& l) { l.images = 0; }), kRight, 0, "в индексе 0 снимков"},
      {"count 1", Bent([](MpoLayout& l) { l.images = 1; }), kRight, 0, "в индексе 1 снимков"},
      {"count 1000", Bent([](MpoLayout& l) { l.images = 1000; }), kRight, 0,
       "таблица 1000 снимков не помещается"},
      {"table shorter than count", Bent([](MpoLayout& l) { l.entries = 1; }), kRight, 0, ""},
      {"second past the end", Bent([](MpoLayout& l) { l.rightOffsetDelta = 5000; }), kRight, 0,
       "выходит за конец файла"},
      {"second longer than the file", Bent([](MpoLayout& l) { l.rightSizeDelta = 1; }), kRight, 0,
       "выходит за конец файла"},
      {"offset wraps around", Bent([](MpoLayout& l) { l.rightOffsetDelta = 0xFFFFFF00; }), kRight, 0, ""},
      {"cut file", {}, kRight, 50, "файл обрезан?"},
      {"second not a JPEG", {}, gif, 0, "второй снимок (с байта"},
      {"second inside the first", Bent([](MpoLayout& l) { l.rightOffsetDelta = -40; }), kRight, 0,
       "налегает"},
      {"first past the end", Bent([](MpoLayout& l) { l.leftSizeDelta = 100000; }), kRight, 0,
       "первый снимок"},
      {"no 42", Bent([](MpoLayout& l) { l.magic = 43; }), kRight, 0, "нет метки 42"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = MpoBytes(kLeft, c.right, c.layout);
    file.resize(file.size() - c.cut);
    const MpoScan scan = ScanMpo(Span(file));
    EXPECT_EQ(scan.kind, MpoScan::Kind::Broken);
    EXPECT_NE(scan.reason.find("индекс MPO испорчен"), std::string::npos) << scan.reason;
    EXPECT_NE(scan.reason.find(c.reasonPart), std::string::npos) << scan.reason;
  }
}

TEST(MpoIndex, AnIndexCutAtAnyByteIsRefusedOrNoPairNeverRead) {
  // Every prefix of the segment: the parser must stay inside the bytes it has
  // (the sanitizer build checks), and never call a cut index a pair.
  const auto file = MpoBytes(kLeft, kRight);
  for (std::size_t size = 0; size < 120; ++size) {
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(ScanMpo(Span(cut)).kind, MpoScan::Kind::Pair) << size;
  }
}

TEST(JpegSegments, CompletenessAndTheJpsDescriptor) {
  auto cut = kLeft;
  cut.resize(cut.size() - 2);
  EXPECT_TRUE(JpegIsComplete(Span(kLeft)));
  EXPECT_FALSE(JpegIsComplete(Span(cut)));
  EXPECT_FALSE(HasJpsDescriptor(Span(kLeft)));
  std::vector<std::uint8_t> jps{0xFF, 0xD8, 0xFF, 0xE3, 0x00, 0x0A, '_', 'J', 'P', 'S', 'J', 'P', 'S', '_'};
  jps.insert(jps.end(), kLeft.begin() + 2, kLeft.end());
  EXPECT_TRUE(HasJpsDescriptor(Span(jps)));
  EXPECT_TRUE(JpegIsComplete(Span(jps)));
}

}  // namespace
}  // namespace zorn::test
