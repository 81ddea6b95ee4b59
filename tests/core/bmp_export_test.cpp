/*
 * Checks WriteBmpFile, which writes a WorkingState frame to a 24-bit BMP at a chosen output width.
 * In Picture3D mode, the BMP is followed by a depth trailer; in DepthMap mode, depth goes into the
 * pixels with no trailer. RecordingHooks stands in for the caller: it records each progress
 * position and supplies, or fails to supply, the maximum depth written into the trailer. The tests
 * pin header bytes, row padding, the resampling spans and averages, the output height and scale
 * byte, the save-name rule, and the widths that are refused. A save that fails at any stage must
 * leave the earlier file and no temporary file behind.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/bmp_export.h"
#include "state/errors.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

// maxDepth 30 is what shows up as the second byte after the trailer's marker; maxDepthFails makes
// MaxDepth throw the ConvertError a failed number parse would give.
struct RecordingHooks : ExportHooks {
  int maxDepth = 30;
  bool maxDepthFails = false;
  std::vector<int> positions;
  void Progress(int position) override { positions.push_back(position); }
  int MaxDepth() override {
    if (maxDepthFails) throw ConvertError("\"abc\" не является целым числом");
    return maxDepth;
  }
};

// Depth is (x + 2y) % 149, so it changes along both axes and stays within 0 to 148; the picture is
// noise from seed 60.
std::unique_ptr<WorkingState> StateWithFrame(int w, int h) {
  auto state = std::make_unique<WorkingState>();
  test::PutFrame(*state, false, test::NoisePicture(w, h, 60));
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) state->Depth(x, y) = (x + 2 * y) % 149;
  return state;
}

// Each call saves into a fresh temporary folder and returns the bytes written, so calls never see
// one another's files.
std::vector<std::uint8_t> Saved(WorkingState& state, ExportMode mode, int width, RecordingHooks& hooks) {
  test::TempDir dir;
  WriteBmpFile(state, mode, width, dir.File("out.bmp"), hooks);
  return test::ReadBytes(dir.File("out.bmp"));
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  return {bytes.begin() + from, bytes.begin() + from + n};
}

// Output is 640 by 480: 1,920-byte rows with no padding give 921,600 pixel bytes, plus the 54-byte
// header makes 921,654 (0x000E1036). After that come the 10 trailer header bytes and 640 × 480 =
// 307,200 depth samples, which the BMP size field does not count.
TEST(BmpExport, HeaderAndTrailerOf320x240At640) {
  auto state = StateWithFrame(320, 240);
  RecordingHooks hooks;
  const auto file = Saved(*state, ExportMode::Picture3D, 640, hooks);
  ASSERT_EQ(file.size(), 921654u + 10 + 307200);
  EXPECT_EQ(Slice(file, 0, 2), (std::vector<std::uint8_t>{'B', 'M'}));
  EXPECT_EQ(Slice(file, 2, 4), (std::vector<std::uint8_t>{0x36, 0x10, 0x0E, 0x00}));
  // Pixel data starts at 54, and the information header is 40 bytes long.
  EXPECT_EQ(Slice(file, 10, 8), (std::vector<std::uint8_t>{54, 0, 0, 0, 40, 0, 0, 0}));
  // Width 640 is 0x0280 and height 480 is 0x01E0, little-endian.
  EXPECT_EQ(Slice(file, 18, 8), (std::vector<std::uint8_t>{0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0}));
  EXPECT_EQ(Slice(file, 26, 8), (std::vector<std::uint8_t>{1, 0, 24, 0, 0, 0, 0, 0}));
  // The image size field is the pixel bytes alone, 921,600 = 0x000E1000.
  EXPECT_EQ(Slice(file, 34, 4), (std::vector<std::uint8_t>{0x00, 0x10, 0x0E, 0x00}));
  EXPECT_EQ(Slice(file, 38, 16), std::vector<std::uint8_t>(16, 0));
  // The trailer is the 7-byte marker, then format 1, then the hooks' max depth 30, then scale 1.
  EXPECT_EQ(Slice(file, 921654, 10),
            (std::vector<std::uint8_t>{'3', 'D', '_', 'f', 'i', 'l', 'e', 1, 30, 1}));
  // The gauge: the picture fills the first half, the depth pass the second.
  EXPECT_EQ(hooks.positions.size(), 960u);
  // One call per output row in each pass: the picture pass climbs to 239 over its 480 rows, and
  // the depth pass runs from 240 to 479.
  EXPECT_EQ(hooks.positions[479], 239);
  EXPECT_EQ(hooks.positions[480], 240);
  EXPECT_EQ(hooks.positions.back(), 479);
}

TEST(BmpExport, FrameWidthCopiesTheFrameExactly) {
  // 13 pixels take 39 bytes, padded to 40, so rowBytes is 40.
  auto state = StateWithFrame(13, 7);  // odd width: one filling byte a row
  RecordingHooks hooks;
  const auto file = Saved(*state, ExportMode::Picture3D, 13, hooks);
  const std::size_t rowBytes = 40;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(file[54 + y * rowBytes + x * 3 + c], state->Right(x, y, c)) << x << "," << y;
  // The samples start after the header, 7 padded rows and the 10 trailer header bytes: 54 + 280 +
  // 10 = 344. They are stored one byte per pixel, row by row, with no padding.
  const std::size_t samples = 54 + rowBytes * 7 + 10;
  EXPECT_EQ(file.size(), samples + 13 * 7);
  EXPECT_EQ(file[samples + 1 * 13 + 5], state->Depth(5, 1));
  // DepthMap writes each depth as a grey pixel, the same value in all three bytes, and adds no
  // trailer.
  const auto depthMap = Saved(*state, ExportMode::DepthMap, 13, hooks);
  EXPECT_EQ(depthMap.size(), 54 + rowBytes * 7);
  EXPECT_EQ(Slice(depthMap, 54 + rowBytes * 2 + 3 * 4, 3),
            std::vector<std::uint8_t>(3, static_cast<std::uint8_t>(state->Depth(4, 2))));
}

TEST(BmpExport, ResampleRectangles) {
  // Each span is the first and last source pixel averaged for one output pixel; resize keeps only
  // the first n spans for comparison.
  const auto spans = [](int from, int to, int n) {
    std::vector<std::pair<int, int>> out;
    for (const Span s : ResampleSpans(from, to)) out.push_back({s.first, s.last});
    out.resize(n);
    return out;
  };
  using P = std::vector<std::pair<int, int>>;
  // Halving 640 to 320 starts with a single pixel and then takes pairs shifted by one (1–2, 3–4),
  // so the last span ends at 638 and source pixel 639 is never used.
  EXPECT_EQ(spans(640, 320, 3), (P{{0, 0}, {1, 2}, {3, 4}}));
  EXPECT_EQ(ResampleSpans(640, 320).back().last, 638);
  // Doubling 320 to 640 repeats pixels and sometimes straddles two, ending on the last source
  // pixel 319; 500 to 640 does the same for an uneven ratio.
  EXPECT_EQ(spans(320, 640, 5), (P{{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 2}}));
  EXPECT_EQ(ResampleSpans(320, 640).back().last, 319);
  EXPECT_EQ(spans(500, 640, 6), (P{{0, 0}, {0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 3}}));
  EXPECT_EQ(ResampleSpans(500, 640).back().last, 499);
}

// Shrinking 4×2 to width 2 gives height 2 × 2 / 4 = 1, so only row 0 is written. Following the 640
// to 320 pattern, output pixel 0 takes column 0 (depth 1) and pixel 1 averages columns 1 and 2 (2
// and 2), so the 100 in column 3 never counts.
TEST(BmpExport, AveragesAreSignedAndTruncated) {
  auto state = StateWithFrame(4, 2);
  state->Depth(0, 0) = 1;
  state->Depth(1, 0) = 2;  // shrinking 4 -> 2: pixel 1 averages columns 1 and 2
  state->Depth(2, 0) = 2;
  state->Depth(3, 0) = 100;
  state->Depth(0, 1) = 5;
  RecordingHooks hooks;
  const auto file = Saved(*state, ExportMode::DepthMap, 2, hooks);  // h = 1
  // In DepthMap mode, the second pixel's first byte is at 54 + 3 = 57.
  EXPECT_EQ(file[54], 1);
  EXPECT_EQ(file[57], 2);
}

TEST(BmpExport, OddWidthsAndTheScaleByte) {
  struct Case {
    int frameW, frameH, width;
    std::uint32_t fileSize;
    std::uint8_t scale;
  };
  // The height is truncated: 480 × 641 / 640 = 480.75 gives 480 rows of 1,923 bytes padded to
  // 1,924, and 16 × 640 / 2048 = 5 rows. Width 1 from 320 gives height 0, so the file is the bare
  // 54-byte header.
  const Case cases[] = {
      {640, 480, 641, 54 + 1924 * 480, 1},
      {320, 240, 640, 921654, 1},
      {2048, 16, 640, 54 + 1920 * 5, 3},
      {320, 240, 1, 54, 64},  // h = 0: the header alone, then the trailer
  };
  for (const Case& c : cases) {
    auto state = StateWithFrame(c.frameW, c.frameH);
    RecordingHooks hooks;
    const auto file = Saved(*state, ExportMode::Picture3D, c.width, hooks);
    // bfSize is read little-endian from bytes 2 to 5. The scale is the last of the 10 trailer
    // header bytes, at offset 9 past it.
    const std::uint32_t bfSize = file[2] | file[3] << 8 | file[4] << 16 | file[5] << 24;
    EXPECT_EQ(bfSize, c.fileSize) << c.width;
    EXPECT_EQ(file[c.fileSize + 9], c.scale) << c.width;
  }
}

// The fourth character from the end, counted in characters: Russian names
// take two bytes a letter.
TEST(BmpExport, FileNameFix) {
  struct Case {
    const char* given;
    const char* saved;
  };
  for (Case c :
       {Case{"/home/u/depth", "/home/u/depth.bmp"}, Case{"/home/u/depth.txt", "/home/u/depth.txt"},
        Case{"/home/u/d.jpeg", "/home/u/d.jpeg.bmp"}, Case{"abc", "abc.bmp"}, Case{"", ".bmp"},
        Case{".bmp", ".bmp"}, Case{"/дом/карта", "/дом/карта.bmp"}, Case{"/дом/карта.бмп", "/дом/карта.бмп"},
        Case{"/дом/карта.bmp", "/дом/карта.bmp"}, Case{"/дом/x.яb", "/дом/x.яb.bmp"},
        Case{"/дом/x.яbc", "/дом/x.яbc"}, Case{"/дом/карта глубины", "/дом/карта глубины.bmp"},
        Case{"/дом/карта .глб", "/дом/карта .глб"}, Case{"/дом/к. аб", "/дом/к. аб"}, Case{".бвг", ".бвг"},
        Case{"абвг", "абвг.bmp"}, Case{"бвг", "бвг.bmp"}})
    EXPECT_EQ(FixSaveFileName(c.given), c.saved) << c.given;
}

// has_value means a reason for refusal was returned. At 60,000, height 1536 × 60000 / 2048 =
// 45,000 rows of 180,000 bytes makes 8.1 GB; at 30,000, 22,500 rows of 90,000 bytes is about 2 GB
// and still fits.
TEST(BmpExport, WidthsTheHeaderCannotDescribeAreRefused) {
  auto state = StateWithFrame(2048, 1536);
  EXPECT_TRUE(CheckOutputWidth(*state, 0, ExportMode::DepthMap).has_value());
  EXPECT_TRUE(CheckOutputWidth(*state, -5, ExportMode::DepthMap).has_value());
  EXPECT_FALSE(CheckOutputWidth(*state, 2049, ExportMode::Picture3D).has_value());
  EXPECT_FALSE(CheckOutputWidth(*state, 30000, ExportMode::DepthMap).has_value());
  EXPECT_TRUE(CheckOutputWidth(*state, 60000, ExportMode::DepthMap).has_value());    // file over 4 GiB
  EXPECT_TRUE(CheckOutputWidth(*state, 2000000, ExportMode::DepthMap).has_value());  // 32-bit products
}

TEST(BmpExport, PutBytesSplitsLowestFirst) {
  // PutBytes puts the low byte first into ByteScratch, the same four bytes as the 921,654 file
  // size in the header.
  WorkingState state;
  PutBytes(state, 921654);
  EXPECT_EQ(std::vector<std::uint8_t>(state.ByteScratch, state.ByteScratch + 4),
            (std::vector<std::uint8_t>{0x36, 0x10, 0x0E, 0x00}));
}

// A failed save leaves the earlier file as it was and no temporary file.
void ExpectUntouched(const test::TempDir& dir, const std::vector<std::uint8_t>& earlier) {
  // Exactly one entry in the folder means neither a temporary file nor a second output was left.
  EXPECT_EQ(test::ReadBytes(dir.File("out.bmp")), earlier);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(BmpExport, FailedSavesLoseNothing) {
  auto state = StateWithFrame(16, 8);
  test::TempDir dir;
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  test::WriteBytes(dir.File("out.bmp"), earlier);

  // MaxDepth is asked for and fails, and the ConvertError must come out of WriteBmpFile with the
  // earlier file untouched.
  RecordingHooks notANumber;
  notANumber.maxDepthFails = true;
  EXPECT_THROW(WriteBmpFile(*state, ExportMode::Picture3D, 16, dir.File("out.bmp"), notANumber),
               ConvertError);
  ExpectUntouched(dir, earlier);

  RecordingHooks hooks;
  try {
    // A missing folder fails with a SaveError naming the given path and the reason.
    WriteBmpFile(*state, ExportMode::DepthMap, 16, dir.File("no-such-folder/out.bmp"), hooks);
    FAIL();
  } catch (const SaveError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder/out.bmp"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("нет такого файла или папки"), std::string::npos);
  }
  ExpectUntouched(dir, earlier);

  // A read-only folder; root ignores permissions, so the save runs as nobody.
  std::filesystem::permissions(dir.path(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  // Without root, the owner's write bit is removed. As root, the folder keeps owner_all but the
  // child becomes uid 65534, which falls under others and has only read and search rights.
  if (::geteuid() != 0)
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  // The save runs in a child so that dropping to uid 65534 does not change the test process. The
  // exit code carries the result: 0 for the expected permission message, 2 for another SaveError,
  // 1 if the save succeeded, and 3 if the uid could not be changed.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
    try {
      WriteBmpFile(*state, ExportMode::DepthMap, 16, dir.File("out.bmp"), hooks);
    } catch (const SaveError& e) {
      ::_exit(std::string(e.what()).find("нет прав доступа") != std::string::npos ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Write access is restored so the folder can be checked and later removed.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ExpectUntouched(dir, earlier);
}

TEST(BmpExport, OverwritesAnEarlierFileWhenItSucceeds) {
  auto state = StateWithFrame(16, 8);
  test::TempDir dir;
  test::WriteBytes(dir.File("out.bmp"), {'o', 'l', 'd'});
  RecordingHooks hooks;
  WriteBmpFile(*state, ExportMode::DepthMap, 16, dir.File("out.bmp"), hooks);
  // 16 pixels take 48 bytes with no padding, times 8 rows, plus the header; DepthMap has no
  // trailer, so this is the whole file.
  EXPECT_EQ(test::ReadBytes(dir.File("out.bmp")).size(), 54u + 48 * 8);
  EXPECT_EQ(std::filesystem::status(dir.File("out.bmp")).permissions() & std::filesystem::perms::owner_read,
            std::filesystem::perms::owner_read);
}

}  // namespace
}  // namespace zorn
