#include <gtest/gtest.h>

#include "files/bmp_layout.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

using test::BmpLayout;
using test::Picture;

TEST(BmpReader, ReadsRowsBottomFirstWithPadding) {
  test::TempDir dir;
  for (int width : {100, 101}) {
    const Picture picture = test::NoisePicture(width, 3, 20 + width);
    test::WriteBytes(dir.File("p.bmp"), test::BmpBytes(picture));
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("p.bmp")), BmpReader::Status::Ok);
    EXPECT_EQ(bmp::RowBytes(width), width == 100 ? 300 : 304);
    WorkingState state;
    state.FrameWidth = width;
    state.FrameHeight = 3;
    ReadFrameRows(state, reader, Side::Right, [](int) {});
    EXPECT_EQ(state.Right(0, 0, 0), picture.At(0, 0)[0]);  // first pixel: bottom-left
    EXPECT_EQ(state.Right(width - 1, 0, 2), picture.At(width - 1, 0)[2]);
    EXPECT_EQ(state.Right(width - 1, 2, 1), picture.At(width - 1, 2)[1]);
  }
}

TEST(BmpReader, ReadsPixelsFromTheOffsetTheHeaderGives) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(5, 4, 30);
  BmpLayout layout;
  layout.dataOffset = 138;  // a 124-byte information header
  layout.infoSize = 124;
  test::WriteBytes(dir.File("v5.bmp"), test::BmpBytes(picture, layout));
  BmpReader reader;
  ASSERT_EQ(reader.Open(dir.File("v5.bmp")), BmpReader::Status::Ok);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Width()) * 3);
  reader.ReadRow(row.data());
  EXPECT_TRUE(std::equal(row.begin(), row.begin() + 15, picture.At(0, 0)));
}

struct BadFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
  BmpReader::Status status;
  const char* reasonPart;
};

std::vector<BadFile> BadFiles() {
  const Picture small = test::NoisePicture(4, 3, 40);
  const auto bent = [&](auto change) {
    BmpLayout layout;
    change(layout);
    return test::BmpBytes(small, layout);
  };
  const auto sized = [&](int w, int h) {
    return bent([&](BmpLayout& l) {
      l.overrideSize = true;
      l.width = w;
      l.height = h;
    });
  };
  auto cut = test::BmpBytes(test::NoisePicture(8, 8, 41));
  cut.resize(cut.size() - 1);
  return {
      {"empty", {}, BmpReader::Status::Refused, "короткий"},
      {"ten bytes", std::vector<std::uint8_t>(10, 'B'), BmpReader::Status::Refused, "короткий"},
      {"signature", bent([](BmpLayout& l) { l.signature[0] = 'P'; }), BmpReader::Status::Refused, "BM"},
      {"8 bits", bent([](BmpLayout& l) { l.bitCount = 8; }), BmpReader::Status::Refused, "24-бит"},
      {"32 bits", bent([](BmpLayout& l) { l.bitCount = 32; }), BmpReader::Status::Refused, "24-бит"},
      {"1 bit", bent([](BmpLayout& l) { l.bitCount = 1; }), BmpReader::Status::Refused, "24-бит"},
      {"compressed", bent([](BmpLayout& l) { l.compression = 1; }), BmpReader::Status::Refused, "сжатие"},
      {"old header", bent([](BmpLayout& l) { l.infoSize = 12; }), BmpReader::Status::Refused, "заголовок"},
      {"width 0", sized(0, 3), BmpReader::Status::Refused, "не меньше 1"},
      {"height -3", sized(4, -3), BmpReader::Status::Refused, "не меньше 1"},
      {"2049 wide", sized(2049, 1), BmpReader::Status::TooLarge, "2048 × 1536"},
      {"1537 high", sized(1, 1537), BmpReader::Status::TooLarge, "2048 × 1536"},
      {"one row of 1536", sized(4, 1536), BmpReader::Status::Refused, "короче"},
      {"huge in tiny", sized(2000, 1500), BmpReader::Status::Refused, "короче"},
      {"last byte missing", cut, BmpReader::Status::Refused, "короче"},
      {"offset in header", bent([](BmpLayout& l) { l.dataOffset = 20; }), BmpReader::Status::Refused,
       "смещение"},
  };
}

TEST(BmpReader, RefusesUnusableFilesBeforeTakingAnything) {
  test::TempDir dir;
  for (const BadFile& bad : BadFiles()) {
    test::WriteBytes(dir.File("bad.bmp"), bad.bytes);
    BmpReader reader;
    EXPECT_EQ(reader.Open(dir.File("bad.bmp")), bad.status) << bad.name;
    EXPECT_NE(reader.Reason().find(bad.reasonPart), std::string::npos) << bad.name << ": " << reader.Reason();
  }
  BmpReader reader;
  EXPECT_EQ(reader.Open(dir.File("missing.bmp")), BmpReader::Status::Refused);
  EXPECT_EQ(reader.Reason(), "нет такого файла или папки");
  EXPECT_EQ(reader.Open(dir.path().string()), BmpReader::Status::Refused);
  EXPECT_EQ(reader.Reason(), "это папка, а не файл");
}

TEST(BmpReader, FindsTheDepthTrailer) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(641, 2, 50);  // odd width: one filling byte a row
  const std::vector<std::uint8_t> depth(641 * 2, 9);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    BmpReader::Trailer trailer;
  };
  auto cut = test::Bmp3DBytes(picture, depth);
  cut.pop_back();
  auto wrongMarker = test::Bmp3DBytes(picture, depth);
  wrongMarker[test::BmpBytes(picture).size() + 6] = 'E';
  const Case cases[] = {
      {"valid", test::Bmp3DBytes(picture, depth), BmpReader::Trailer::Valid},
      {"plain", test::BmpBytes(picture), BmpReader::Trailer::None},
      {"format 2", test::Bmp3DBytes(picture, depth, 2), BmpReader::Trailer::None},
      {"wrong marker", wrongMarker, BmpReader::Trailer::None},
      {"cut short", cut, BmpReader::Trailer::Truncated},
  };
  for (const Case& c : cases) {
    test::WriteBytes(dir.File("t.bmp"), c.bytes);
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("t.bmp")), BmpReader::Status::Ok) << c.name;
    EXPECT_EQ(reader.ProbeTrailer(), c.trailer) << c.name;
    // Probing does not move the rows on.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Width()) * 3);
    reader.ReadRow(row.data());
    EXPECT_EQ(row[0], picture.At(0, 0)[0]) << c.name;
  }
}

}  // namespace
}  // namespace zorn
