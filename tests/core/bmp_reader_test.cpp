/*
 * Checks BmpReader and ReadFrameRows against BMP bytes built by the test fixtures. Open gives a
 * status, and Reason a message, for each file it accepts or refuses. ReadRow and ReadFrameRows
 * copy stored rows into a WorkingState side, bottom row first, skipping the padding. ProbeTrailer
 * then sorts what follows the picture into no trailer, a valid one or one cut short, without
 * moving the row position.
 */
#include <gtest/gtest.h>

#include "files/bmp_layout.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "support/fixtures.h"
#include "support/unusable_files.h"

namespace zorn {
namespace {

using test::BmpLayout;
using test::Picture;

TEST(BmpReader, ReadsRowsBottomFirstWithPadding) {
  test::TempDir dir;
  // 100 pixels take 300 bytes, already a multiple of 4; 101 take 303, padded to 304.
  for (int width : {100, 101}) {
    const Picture picture = test::NoisePicture(width, 3, 20 + width);
    test::WriteBytes(dir.File("p.bmp"), test::BmpBytes(picture));
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("p.bmp")), BmpReader::Status::Ok);
    EXPECT_EQ(bmp::RowBytes(width), width == 100 ? 300 : 304);
    WorkingState state;
    state.FrameWidth = width;
    state.FrameHeight = 3;
    // The progress callback is ignored; rows land in the Right side at the state's frame size.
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
  // 14 file header bytes plus a 124-byte information header put the pixels at 138; the reader must
  // start there and not at 54.
  layout.dataOffset = 138;  // a 124-byte information header
  layout.infoSize = 124;
  test::WriteBytes(dir.File("v5.bmp"), test::BmpBytes(picture, layout));
  BmpReader reader;
  ASSERT_EQ(reader.Open(dir.File("v5.bmp")), BmpReader::Status::Ok);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.Width()) * 3);
  reader.ReadRow(row.data());
  EXPECT_TRUE(std::equal(row.begin(), row.begin() + 15, picture.At(0, 0)));
}

// Files other writers leave that still hold every pixel: a pixel-data offset
// inside the header (0, say), read from byte 54, and a file that ends without
// the filling bytes of its last row.
TEST(BmpReader, ReadsFilesThatHoldEveryPixel) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(5, 3, 31);  // rows of 15 bytes and 1 filling byte
  // Overwrites the 4-byte little-endian offset field at byte 10 of otherwise normal bytes.
  const auto withOffset = [&](std::uint32_t offset) {
    auto bytes = test::BmpBytes(picture);
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    return bytes;
  };
  auto unfilled = test::BmpBytes(picture);
  // The last stored byte is the final row's one padding byte (5 × 3 = 15 bytes, then 1), so every
  // pixel is still present.
  unfilled.pop_back();
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"offset 0", withOffset(0)}, {"offset 53", withOffset(53)}, {"last row unfilled", unfilled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(dir.File("p.bmp"), c.bytes);
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("p.bmp")), BmpReader::Status::Ok) << reader.Reason();
    WorkingState state;
    state.FrameWidth = 5;
    state.FrameHeight = 3;
    ReadFrameRows(state, reader, Side::Right, [](int) {});
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(state.Right(x, y, c), picture.At(x, y)[c]) << x << "," << y;
    // None of these files has anything after the pixels that could be read as a trailer.
    EXPECT_EQ(reader.ProbeTrailer(), BmpReader::Trailer::None);
  }
}

TEST(BmpReader, RefusesUnusableFilesBeforeTakingAnything) {
  test::TempDir dir;
  for (const test::UnusableFile& bad : test::UnusableFiles()) {
    // Taken files are the ones the picture reader accepts, so they are skipped here. A TooLarge
    // verdict must give that status and every other verdict Refused, each with a reason containing
    // the catalogue's expected part.
    if (bad.picture == test::Verdict::Taken) continue;
    test::WriteBytes(dir.File("bad.bmp"), bad.bytes);
    BmpReader reader;
    const auto expected =
        bad.picture == test::Verdict::TooLarge ? BmpReader::Status::TooLarge : BmpReader::Status::Refused;
    EXPECT_EQ(reader.Open(dir.File("bad.bmp")), expected) << bad.name;
    EXPECT_NE(reader.Reason().find(bad.reasonPart), std::string::npos) << bad.name << ": " << reader.Reason();
  }
  BmpReader reader;
  EXPECT_EQ(reader.Open(dir.File("missing.bmp")), BmpReader::Status::Refused);
  EXPECT_EQ(reader.Reason(), "нет такого файла или папки");
  // Opening the temporary folder itself must be refused with its own reason.
  EXPECT_EQ(reader.Open(dir.path().string()), BmpReader::Status::Refused);
  EXPECT_EQ(reader.Reason(), "это папка, а не файл");
}

TEST(BmpReader, FindsTheDepthTrailer) {
  test::TempDir dir;
  // 641 pixels give 1,923 bytes, padded to 1,924, so the trailer starts after a padded last row.
  const Picture picture = test::NoisePicture(641, 2, 50);  // odd width: one filling byte a row
  const std::vector<std::uint8_t> depth(641 * 2, 9);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    BmpReader::Trailer trailer;
  };
  const std::size_t pictureBytes = test::BmpBytes(picture).size();
  auto wrongMarker = test::Bmp3DBytes(picture, depth);
  // Index 6 is the last byte of the 7-byte marker, so changing it makes a marker that disagrees
  // only at its end.
  wrongMarker[pictureBytes + 6] = 'E';
  auto wrongAndCut = wrongMarker;
  // Only the 7 marker bytes remain; since they disagree with a trailer, the result is None rather
  // than Truncated.
  wrongAndCut.resize(pictureBytes + 7);
  auto junk = test::BmpBytes(picture);
  // Two zero bytes after the picture do not begin the marker, so they are not read as a trailer.
  junk.insert(junk.end(), {0, 0});
  const Case cases[] = {
      {"valid", test::Bmp3DBytes(picture, depth), BmpReader::Trailer::Valid},
      {"plain", test::BmpBytes(picture), BmpReader::Trailer::None},
      {"format 2", test::Bmp3DBytes(picture, depth, 2), BmpReader::Trailer::None},
      {"wrong marker", wrongMarker, BmpReader::Trailer::None},
      {"wrong marker, cut", wrongAndCut, BmpReader::Trailer::None},
      {"two zero bytes", junk, BmpReader::Trailer::None},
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

// One rule wherever a trailer stops: bytes that agree with a trailer as far
// as they go, and stop before its last sample, are a trailer cut short.
TEST(BmpReader, ATrailerCutAnywhereIsCutShort) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(3, 2, 51);
  // A 3 × 2 picture with 6 samples of 4 gives a trailer of 10 header bytes plus 6 samples, 16 in
  // all. The cuts fall at each part of it: 7 marker bytes, the format byte at 7, two bytes at 8
  // and 9, then the samples from 10.
  const auto whole = test::Bmp3DBytes(picture, std::vector<std::uint8_t>(6, 4));
  const std::size_t pictureBytes = test::BmpBytes(picture).size();
  const struct {
    const char* where;
    std::size_t kept;  // bytes of the trailer left
  } cuts[] = {{"after one marker byte", 1}, {"inside the marker", 4},    {"after the marker", 7},
              {"after the format", 8},      {"inside the two bytes", 9}, {"before the samples", 10},
              {"inside the samples", 13},   {"one sample short", 15}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.where);
    auto bytes = whole;
    bytes.resize(pictureBytes + cut.kept);
    test::WriteBytes(dir.File("cut.bmp"), bytes);
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("cut.bmp")), BmpReader::Status::Ok);
    EXPECT_EQ(reader.ProbeTrailer(), BmpReader::Trailer::Truncated);
    // The message gives the bytes found after the picture against the 16 expected, split into the
    // 10-byte header and width × height samples.
    EXPECT_EQ(reader.Reason(), "глубина в файле обрывается: за картинкой " + std::to_string(cut.kept) +
                                   " байт вместо 16 (10 байт заголовка глубины и 3 × 2 байт глубины)");
  }
}

}  // namespace
}  // namespace zorn
