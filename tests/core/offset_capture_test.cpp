/*
 * Checks the optional capture of each pixel's chosen X offset and the PFM writer that stores such
 * captures. A search runs once without the capture and once with it, and the two depth maps must
 * match byte for byte. The captured values are checked against MatchRow run again row by row with
 * the same carried offset, and the capture lays rows out bottom row first, as the PFM file does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "files/pfm_file.h"
#include "search/depth_search.h"
#include "search/match_row.h"
#include "state/errors.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

// Marks pixels of rows that were never searched.
constexpr float kUnknown = std::numeric_limits<float>::infinity();

// The capture holds the literal choices' X in every searched row and +inf
// elsewhere, and a search with it stores the very depths one without it does.
TEST(OffsetCapture, HoldsEveryChosenXAndLeavesTheDepthsAlone) {
  constexpr int kWidth = 50, kHeight = 30;
  const auto left = test::NoisePicture(kWidth, kHeight, 21);
  for (const test::Area area : {test::Area{{9, 2}, {-3, -2}}, test::Area{{1, 0}, {8, 0}}}) {
    for (const Engine engine : {Engine::Literal, Engine::Fast}) {
      SCOPED_TRACE(testing::Message() << "far " << area.far.x << "," << area.far.y << ", engine "
                                      << (engine == Engine::Fast ? "fast" : "literal"));
      WorkingState state;
      test::PutFrame(state, true, left);
      test::PutFrame(state, false, test::Shifted(left, 5, 1, 22));
      test::SetArea(state, area);
      SetupDepthBitmap(state, kWidth, kHeight);
      const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 2));
      ASSERT_EQ(plan.refusal, "");
      SearchRows(state, plan, engine, 2);
      const std::vector<std::int32_t> plain(state.DepthMap.get(),
                                            state.DepthMap.get() + WorkingState::kDepthElements);
      // One stale element: the capture must come back resized to exactly width × height, not
      // appended to.
      std::vector<float> offsetX{1.0f};  // whatever it held is replaced
      SearchRows(state, plan, engine, 2, {}, &offsetX);
      ASSERT_EQ(offsetX.size(), std::size_t{kWidth} * kHeight);
      EXPECT_EQ(std::memcmp(plain.data(), state.DepthMap.get(), plain.size() * sizeof plain[0]), 0);

      std::vector<Offset> chosen(kWidth);
      // MatchRow is run again from the same start the search uses, so its carried offset matches
      // the search's from row to row.
      Offset carried = area.far;
      for (int y = 0; y < kHeight; ++y) {
        const bool searched = y >= plan.FirstRow() && y <= plan.LastRow(state);
        if (searched) MatchRow(state, y, plan.radius, plan.area, carried, chosen.data());
        for (int x = 0; x < kWidth; ++x) {
          // Row y sits at (height - 1 - y) × width: the capture's first row is the frame's bottom
          // row.
          const float got = offsetX[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x];
          ASSERT_EQ(got, searched ? static_cast<float>(chosen[x].x) : kUnknown) << x << ", " << y;
        }
      }
    }
  }
}

TEST(OffsetCapture, RowsACancelLeftOutStayUnknown) {
  WorkingState state;
  const auto left = test::NoisePicture(24, 20, 23);
  test::PutFrame(state, true, left);
  test::PutFrame(state, false, test::Shifted(left, 3, 0, 24));
  test::SetArea(state, {{0, 0}, {6, 0}});
  SetupDepthBitmap(state, 24, 20);
  const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 1));
  const int stopAt = plan.FirstRow() + 4;
  std::vector<float> offsetX;
  // The callback sets CancelRequested when row stopAt comes up, so rows FirstRow to stopAt - 1 are
  // searched, four in all, and the rest keep +inf.
  const int searched = SearchRows(
      state, plan, Engine::Fast, 1,
      [&](int y, const std::function<void()>&) { state.CancelRequested = y == stopAt; }, &offsetX);
  ASSERT_EQ(searched, 4);
  for (int y = 0; y < 20; ++y) {
    const float value = offsetX[static_cast<std::size_t>(20 - 1 - y) * 24 + 12];
    EXPECT_EQ(std::isinf(value), y < plan.FirstRow() || y >= stopAt) << "row " << y << ": " << value;
  }
}

TEST(PfmFile, HeaderThenRowsFromTheBottomInLittleEndian) {
  test::TempDir dir;
  const std::string file = dir.File("offsets.pfm");
  // Top row 1.5, -2, +inf; bottom row 0, 3, 148.25.
  WritePfmFile(file, 3, 2, {1.5f, -2.0f, kUnknown, 0.0f, 3.0f, 148.25f});
  const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
  // "Pf" is a one-channel float map and the scale -1 marks little-endian data.
  const std::string header = "Pf\n3 2\n-1\n";
  ASSERT_EQ(bytes.size(), header.size() + 6 * 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
  // IEEE-754 bit patterns of the values in file order: bottom row first (0, 3, 148.25), then the
  // top row.
  const std::uint32_t expected[] = {0x00000000, 0x40400000, 0x43144000, 0x3FC00000, 0xC0000000, 0x7F800000};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint8_t* at = bytes.data() + header.size() + i * 4;
    // The top byte is widened to 32 bits before shifting by 24, so a high bit set there cannot
    // overflow a signed int.
    const std::uint32_t word = at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    EXPECT_EQ(word, expected[i]) << "value " << i;
  }
}

TEST(PfmFile, RefusesValuesThatDoNotFillTheSizeAndAFolderThatIsNot) {
  test::TempDir dir;
  // Five values for 3 × 2, and a 0 × 0 size, are refused before any file is created.
  EXPECT_THROW(WritePfmFile(dir.File("a.pfm"), 3, 2, std::vector<float>(5)), std::invalid_argument);
  EXPECT_THROW(WritePfmFile(dir.File("a.pfm"), 0, 0, {}), std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a.pfm")));
  EXPECT_THROW(WritePfmFile(dir.File("no such folder/a.pfm"), 1, 1, {0.0f}), SaveError);
}

}  // namespace
}  // namespace zorn
