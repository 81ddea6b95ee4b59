// The pictures for viewing: the levels of depths over the search length, the
// colour maps' tables, and which pixels are painted as having no depth.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "state/working_state.h"
#include "view/depth_view.h"

namespace zorn::test {
namespace {

TEST(DepthView, LevelsSpreadTheSearchLengthOverTheWholeScale) {
  const struct {
    std::int32_t depth;
    int length;
    int level;
  } cases[] = {
      {0, 8, 0},       {8, 8, 255}, {4, 8, 128}, {1, 8, 32},      {9, 8, 255},
      {-3, 8, 0},      {0, 0, 0},   {5, 0, 0},   {1, 1, 255},     {74, 149, 127},
      {149, 149, 255}, {1, 255, 1}, {2, 300, 2}, {300, 300, 255}, {1 << 30, 7, 255},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DepthLevel(c.depth, c.length), c.level) << c.depth << " of " << c.length;
}

TEST(DepthView, ColormapNamesAreTheThreeKnown) {
  const struct {
    const char* name;
    std::optional<Colormap> map;
  } cases[] = {{"grey", Colormap::Grey}, {"turbo", Colormap::Turbo}, {"viridis", Colormap::Viridis},
               {"gray", std::nullopt},   {"Turbo", std::nullopt},    {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ColormapNamed(c.name), c.map) << c.name;
}

int Luminance(const Rgb& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; }

TEST(DepthView, TablesHaveTheirMapsShapes) {
  const auto& grey = ColormapTable(Colormap::Grey);
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    EXPECT_EQ(grey[static_cast<std::size_t>(i)], (Rgb{level, level, level})) << i;
  }
  // Viridis: dark purple to yellow, lighter all the way (the reason it is used).
  const auto& viridis = ColormapTable(Colormap::Viridis);
  auto near = [](const Rgb& got, const Rgb& want) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[static_cast<std::size_t>(c)] - want[static_cast<std::size_t>(c)]) > 6) return false;
    return true;
  };
  EXPECT_TRUE(near(viridis[0], {68, 1, 84}));
  EXPECT_TRUE(near(viridis[128], {33, 145, 140}));
  EXPECT_TRUE(near(viridis[255], {253, 231, 37}));
  // (Entries one apart may swap by a rounding; eight apart never.)
  for (std::size_t i = 8; i < 256; ++i) EXPECT_GT(Luminance(viridis[i]), Luminance(viridis[i - 8])) << i;
  // Turbo: dark blue-violet, through green in the middle, to dark red.
  const auto& turbo = ColormapTable(Colormap::Turbo);
  EXPECT_GT(turbo[0][2], turbo[0][1]);
  EXPECT_GT(turbo[128][1], turbo[128][0]);
  EXPECT_GT(turbo[128][1], turbo[128][2]);
  EXPECT_GT(turbo[255][0], 3 * turbo[255][1]);
  EXPECT_GT(turbo[255][0], 3 * turbo[255][2]);
  EXPECT_GT(Luminance(turbo[128]), Luminance(turbo[0]));
  EXPECT_GT(Luminance(turbo[128]), Luminance(turbo[255]));
  // No depth can be mistaken for none.
  for (Colormap map : {Colormap::Grey, Colormap::Turbo, Colormap::Viridis})
    for (const Rgb& entry : ColormapTable(map)) EXPECT_NE(entry, UnknownColour(map));
}

class DepthViewPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<WorkingState>();
    state->FrameWidth = 5;
    state->FrameHeight = 9;
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 9; ++y) {
        state->Depth(x, y) = x + y;
        for (int c = 0; c < 3; ++c)
          state->RightFrame[WorkingState::FrameIndex(x, y, c)] =
              static_cast<std::int16_t>(10 * x + y + 100 * c);
      }
    state->Depth(2, 4) = -1;  // a pixel without depth inside the searched rows
  }
  static Rgb At(const RgbPicture& p, int column, int row) {
    const std::size_t i = (static_cast<std::size_t>(row) * p.width + column) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
  }
  std::unique_ptr<WorkingState> state;
};

TEST_F(DepthViewPictureTest, RowsTheSearchNeverWritesAreUnknownTopRowFirst) {
  for (int radius : {0, 1, 2, 3})
    for (Colormap map : {Colormap::Grey, Colormap::Turbo, Colormap::Viridis}) {
      const DepthRange range = SearchedDepths(*state, 12, radius);
      const RgbPicture p = DepthViewPicture(*state, range, map);
      ASSERT_EQ(p.width, 5);
      ASSERT_EQ(p.height, 9);
      for (int row = 0; row < 9; ++row)
        for (int x = 0; x < 5; ++x) {
          const int y = 8 - row;
          const bool searched = y >= radius && y <= 9 - radius - 2 && !(x == 2 && y == 4);
          const Rgb want = searched ? ColormapTable(map)[DepthLevel(x + y, 12)] : UnknownColour(map);
          EXPECT_EQ(At(p, x, row), want) << "radius " << radius << " x " << x << " row " << row;
        }
    }
}

TEST_F(DepthViewPictureTest, GreyDepthAndRightFrameSideBySide) {
  const DepthRange range = SearchedDepths(*state, 12, 1);
  const RgbPicture both = SideBySide(RightFramePicture(*state), GreyDepthPicture(*state, range));
  ASSERT_EQ(both.width, 10);
  ASSERT_EQ(both.height, 9);
  for (int row = 0; row < 9; ++row)
    for (int x = 0; x < 5; ++x) {
      const int y = 8 - row;
      // The frame holds blue, green, red; the picture red, green, blue.
      EXPECT_EQ(At(both, x, row),
                (Rgb{static_cast<std::uint8_t>(10 * x + y + 200), static_cast<std::uint8_t>(10 * x + y + 100),
                     static_cast<std::uint8_t>(10 * x + y)}));
      const std::uint8_t level = range.Known(*state, x, y) ? DepthLevel(x + y, 12) : 0;
      EXPECT_EQ(At(both, 5 + x, row), (Rgb{level, level, level})) << x << "," << y;
    }
}

// Only a measured depth is known once the confidence is given: 0 (none) and
// 1 (filled) are not, 2 and up are.
TEST_F(DepthViewPictureTest, ConfidenceKeepsOnlyMeasuredDepths) {
  std::vector<std::uint16_t> confidence(5 * 9, 2);
  confidence[0] = 0;          // x 0, y 8
  confidence[5 * 3 + 1] = 1;  // x 1, y 5
  confidence[5 * 6 + 4] = 65535;
  DepthRange range = SearchedDepths(*state, 12, 0);
  range.confidence = confidence.data();
  const RgbPicture p = DepthViewPicture(*state, range, Colormap::Turbo);
  for (int row = 0; row < 9; ++row)
    for (int x = 0; x < 5; ++x) {
      const int y = 8 - row;
      const bool known = y <= 7 && !(x == 2 && y == 4) && confidence[row * 5 + x] >= 2;
      EXPECT_EQ(At(p, x, row), known ? ColormapTable(Colormap::Turbo)[DepthLevel(x + y, 12)]
                                     : UnknownColour(Colormap::Turbo))
          << x << "," << y;
    }
}

// The surer half of the measured pixels keeps its colour, the least sure
// keeps a fifth, the rest by rank between them; unmeasured pixels take the
// given colour.
TEST(FadeByConfidence, DimsByRankAndPaintsTheUnmeasured) {
  RgbPicture picture{6, 1, std::vector<std::uint8_t>(18, 200)};
  const std::vector<std::uint16_t> confidence = {0, 1, 2, 900, 900, 60000};
  FadeByConfidence(picture, confidence, Rgb{255, 0, 255});
  // Of the four measured, one lies below 900 (a third of the way up: two
  // thirds of the fading undone) and three below 60000.
  const std::vector<std::uint8_t> want = {255, 0,   255, 255, 0,   255, 40,  40,  40,
                                          147, 147, 147, 147, 147, 147, 200, 200, 200};
  EXPECT_EQ(picture.rgb, want);
  // A confidence of another size than the picture leaves it alone.
  RgbPicture other{2, 1, std::vector<std::uint8_t>(6, 7)};
  FadeByConfidence(other, confidence, Rgb{0, 0, 0});
  EXPECT_EQ(other.rgb, std::vector<std::uint8_t>(6, 7));
}

}  // namespace
}  // namespace zorn::test
