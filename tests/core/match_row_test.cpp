#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "search/match_row.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

using test::Area;
using test::Picture;
using test::Uniform;

std::unique_ptr<WorkingState> StateWith(const Picture& left, const Picture& right, Area area) {
  auto state = std::make_unique<WorkingState>();
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, right);
  test::SetArea(*state, area);
  return state;
}

std::vector<Offset> Match(WorkingState& state, int y, int radius, Offset& carried) {
  std::vector<Offset> chosen(state.FrameWidth);
  MatchRow(state, y, radius, test::AreaOf(state), carried, chosen.data());
  return chosen;
}

TEST(PixelCost, BrightnessCountsOnceColourAgainstGreen) {
  const std::int16_t grey[3] = {10, 10, 10};
  const std::int16_t brighter[3] = {30, 30, 30};
  const std::int16_t green[3] = {0, 255, 0};
  const std::int16_t magenta[3] = {255, 0, 255};
  EXPECT_EQ(PixelCost(brighter, grey), 20);
  EXPECT_EQ(PixelCost(green, magenta), 1275);
}

TEST(MatchRow, IdenticalFramesChooseTheFarOffset) {
  const Picture frame = test::NoisePicture(24, 16, 1);
  auto state = StateWith(frame, frame, {{0, 0}, {3, 2}});
  Offset carried{0, 0};
  for (int radius : {0, 1, 3}) {
    for (Offset o : Match(*state, 7, radius, carried)) EXPECT_EQ(o, (Offset{0, 0})) << radius;
  }
}

TEST(MatchRow, FindsAKnownShift) {
  const Picture left = test::NoisePicture(40, 24, 2);
  const Picture right = test::Shifted(left, 4, 1, 3);
  auto state = StateWith(left, right, {{0, 0}, {6, 3}});
  Offset carried{0, 0};
  const int radius = 2;
  const auto chosen = Match(*state, 10, radius, carried);
  // Where the whole window can be compared at the true offset.
  for (int x = 2 * radius; x <= 40 - radius - 2 - 4 - radius; ++x) EXPECT_EQ(chosen[x], (Offset{4, 1})) << x;
}

TEST(MatchRow, DisplacedRowOutsideTheFrameNeverWins) {
  // Candidate (0, 3) would match perfectly, but its rows leave the frame.
  const Picture left = test::NoisePicture(20, 12, 4);
  const Picture right = test::Shifted(left, 0, 3, 5);
  auto state = StateWith(left, right, {{0, 3}, {0, 3}});
  Offset carried{9, 9};
  for (Offset o : Match(*state, 8, 1, carried)) EXPECT_EQ(o, (Offset{9, 9}));
}

TEST(MatchRow, RadiusZeroComparesColumnsUpToWidthMinusTwo) {
  // Equal frames but for the last column, which shows the left frame's
  // column 8: compared, it would choose (-1, 0) instead of carrying its
  // neighbour's (0, 0).
  const Picture left = test::NoisePicture(10, 4, 6);
  Picture right = left;
  for (int y = 0; y < 4; ++y) std::copy_n(left.At(8, y), 3, right.At(9, y));
  auto state = StateWith(left, right, {{-1, 0}, {0, 0}});
  Offset carried{5, 5};
  const auto chosen = Match(*state, 1, 0, carried);
  for (int x = 0; x <= 8; ++x) EXPECT_EQ(chosen[x], (Offset{0, 0})) << x;
  // Column W-1 is never compared: the last pixel keeps what its neighbour chose.
  EXPECT_EQ(chosen[9], (Offset{0, 0}));
  EXPECT_EQ(carried, (Offset{0, 0}));
}

TEST(MatchRow, TiesFavourTheFarEndInEitherDirection) {
  const Picture grey = Uniform(30, 12, 90, 90, 90);
  for (Area area : {Area{{5, 0}, {2, 0}}, Area{{2, 0}, {5, 0}}, Area{{0, -1}, {0, 1}}}) {
    auto state = StateWith(grey, grey, area);
    Offset carried{0, 0};
    const auto chosen = Match(*state, 5, 1, carried);
    EXPECT_EQ(chosen[10], area.far);
  }
}

TEST(MatchRow, LargeColumnCostsComeBackFromTheCacheUnchanged) {
  // Every compared pixel costs 1275, so a 27-pixel column costs 34425, more
  // than fits a signed 16-bit entry.  Such windows must never beat the bound.
  const Picture right = Uniform(40, 30, 0, 255, 0);
  const Picture left = Uniform(40, 30, 255, 0, 255);
  auto state = StateWith(left, right, {{0, 0}, {1, 0}});
  const int radius = 13;
  Offset carried{7, 7};
  for (Offset o : Match(*state, 14, radius, carried)) EXPECT_EQ(o, (Offset{7, 7}));
  EXPECT_EQ(state->CostCache[WorkingState::CacheIndex(13, 0, 0)], 34425);
}

TEST(MatchRow, CarriedOffsetSurvivesPixelsAndRowsWithoutAWinner) {
  const Picture frame = test::NoisePicture(12, 10, 7);
  auto state = StateWith(frame, frame, {{0, 0}, {0, 5}});
  Offset carried{0, 0};
  // Row 3: the candidates with rows inside the frame compete; (0, 0) wins.
  Match(*state, 3, 0, carried);
  EXPECT_EQ(carried, (Offset{0, 0}));
  // From row 4 on, with far (0, 5) only, nothing is comparable.
  state->FarY = 5;
  const auto chosen = Match(*state, 4, 0, carried);
  for (Offset o : chosen) EXPECT_EQ(o, (Offset{0, 0}));
}

}  // namespace
}  // namespace zorn
