#include <gtest/gtest.h>

#include <string>

#include <climits>

#include "search/depth_search.h"
#include "search/match_row.h"
#include "support/fixtures.h"
#include "view/depth_render.h"

namespace zorn {
namespace {

TEST(SearchArea, DistanceIsExactForAnyOperands) {
  EXPECT_EQ(Distance(10 - 3, -2 - 0), 7);
  EXPECT_EQ(Distance(23 - 20, 1 + 3), 5);
  EXPECT_EQ(Distance(-4294967295LL, 0), 2147483647);  // held at the 32-bit limit
  EXPECT_EQ(Distance(46341, 0), 46341);
}

TEST(PlanSearch, AcceptsUpTo148AndRefusesTheRestWithItsMessage) {
  struct Case {
    Offset far, near;
    int radius;
    int length;
    std::string refusal;
  };
  EXPECT_EQ(kTooLongMessage, "Максимальное смещение превысило 149 точек");
  const char* kRadiusMessage = "Радиус окна должен быть от 0 до 20, а задан 21";
  const Case cases[] = {
      {{0, 0}, {104, 104}, 3, 147, ""},
      {{0, 0}, {105, 105}, 3, 148, ""},
      {{0, 0}, {148, 1}, 3, 148, ""},
      {{0, 0}, {149, 0}, 3, 149, kTooLongMessage},
      {{0, 0}, {106, 106}, 3, 149, kTooLongMessage},
      {{2, 0}, {10, 0}, 0, 8, ""},
      {{2, 0}, {10, 0}, 20, 8, ""},
      {{2, 0}, {10, 0}, 21, 8, kRadiusMessage},
      {{7, -3}, {7, -3}, 3, 0, kEmptyMessage},
      // Squares that overflow 32 bits, and differences that overflow too.
      {{0, 0}, {65536, 65536}, 3, 92681, kTooLongMessage},
      {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 3, INT_MAX, kTooLongMessage},
  };
  WorkingState state;
  for (const Case& c : cases) {
    test::SetArea(state, {c.far, c.near});
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, c.radius, 0));
    EXPECT_EQ(plan.length, c.length) << c.near.x << "," << c.near.y;
    EXPECT_EQ(plan.refusal, c.refusal) << c.near.x << "," << c.near.y;
  }
}

// Frames read at different sizes are never searched together; the length
// refusal, defined first, stays first.
TEST(PlanSearch, RefusesFramesOfDifferentSizesNamingBoth) {
  WorkingState state;
  test::SetArea(state, {{2, 0}, {10, 0}});
  test::PutFrame(state, true, test::NoisePicture(463, 370, 1));
  test::PutFrame(state, false, test::NoisePicture(450, 375, 2));
  EXPECT_EQ(PlanSearch(state, test::ParamsOf(state, 3, 0)).refusal,
            "Кадры разного размера: левый 463 × 370, правый 450 × 375. Загрузите пару кадров одного размера");
  test::SetArea(state, {{0, 0}, {149, 0}});
  EXPECT_EQ(PlanSearch(state, test::ParamsOf(state, 3, 0)).refusal, kTooLongMessage);
  test::SetArea(state, {{2, 0}, {10, 0}});
  test::PutFrame(state, false, test::NoisePicture(463, 370, 3));
  EXPECT_EQ(PlanSearch(state, test::ParamsOf(state, 3, 0)).refusal, "");
  // A depth map of another size loaded since: the frames no longer match the size in use.
  state.FrameWidth = 300;
  state.FrameHeight = 200;
  EXPECT_EQ(
      PlanSearch(state, test::ParamsOf(state, 3, 0)).refusal,
      "Размер карты глубины 300 × 200 не совпадает с размером кадров 463 × 370. Загрузите кадры заново");
}

TEST(DepthSearch, StoresDepthsAndLiveGreyWithTheStartContrast) {
  // far (2, 0), near (10, 0): D = 8, K = 31; depth 8 paints 248, depth 0 paints 0.
  WorkingState state;
  const auto left = test::NoisePicture(40, 12, 11);
  test::PutFrame(state, true, left);
  test::PutFrame(state, false, test::Shifted(left, 10, 0, 12));
  SetupDepthBitmap(state, 40, 12);
  state.FarX = 2;
  state.NearX = 10;
  SetSteps(state);
  const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 1, 0));
  EXPECT_EQ(plan.contrast, 31);
  DepthSearch search(state, plan, Engine::Literal, 1);
  search.SearchRow(5);
  search.Publish();
  EXPECT_EQ(state.Depth(5, 5), 8);
  EXPECT_EQ(state.DepthPixels[(12 - 1 - 5) * 40 + 5], 248u * 65793u);
}

TEST(DepthSearch, FirstPixelsWithoutAWinnerGetDepthZero) {
  WorkingState state;
  const auto frame = test::NoisePicture(16, 12, 13);
  test::PutFrame(state, true, frame);
  test::PutFrame(state, false, frame);
  SetupDepthBitmap(state, 16, 12);
  state.FarY = -40;  // no candidate row lies inside the frame
  state.NearY = -45;
  SetSteps(state);
  for (int x = 0; x < 16; ++x) state.Depth(x, 4) = 77;
  DepthSearch search(state, PlanSearch(state, test::ParamsOf(state, 1, 0)), Engine::Literal, 1);
  search.SearchRow(4);
  search.Publish();
  for (int x = 0; x < 16; ++x) EXPECT_EQ(state.Depth(x, 4), 0);
}

// Every searched row's depths and grey pixels, stored a band at a time, are
// those of the literal choices, whichever engine searched and however the
// area runs.
TEST(SearchRows, StoresTheDepthAndGreyOfEveryChoice) {
  const auto left = test::NoisePicture(60, 45, 17);
  for (const test::Area area : {test::Area{{9, 2}, {-3, -2}}, test::Area{{0, 0}, {7, 0}}}) {
    WorkingState state;
    test::PutFrame(state, true, left);
    test::PutFrame(state, false, test::Shifted(left, 4, 1, 18));
    test::SetArea(state, area);
    SetupDepthBitmap(state, 60, 45);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 2, 2));
    ASSERT_EQ(plan.refusal, "");
    std::vector<Offset> chosen(60);
    Offset carried{state.FarX, state.FarY};
    for (const Engine engine : {Engine::Literal, Engine::Fast}) {
      EXPECT_EQ(SearchRows(state, plan, engine, 2), plan.LastRow(state) - plan.FirstRow() + 1);
      carried = {state.FarX, state.FarY};
      for (int y = plan.FirstRow(); y <= plan.LastRow(state); ++y) {
        MatchRow(state, y, plan.radius, plan.area, carried, chosen.data());
        for (int x = 0; x < 60; ++x) {
          const int depth = Distance(chosen[x].x - state.FarX, chosen[x].y - state.FarY);
          ASSERT_EQ(state.Depth(x, y), depth) << x << ", " << y;
          ASSERT_EQ(state.DepthPixels[(45 - 1 - y) * 60 + x], GreyWord(depth, 2, plan.contrast));
        }
      }
    }
  }
}

TEST(GreyLevels, FollowBrightnessAndContrast) {
  struct Case {
    int depth, brightness, contrast;
    unsigned grey;
  };
  const Case cases[] = {
      {0, 0, 1, 0},      {37, 0, 1, 37},    {300, 0, 1, 255},       {20, 20, 10, 0},
      {30, 20, 10, 100}, {46, 20, 10, 255}, {-5, 0, 100, 0},        {10, 10, 12, 0},
      {20, 10, 12, 120}, {8, 0, 31, 248},   {INT_MAX, 0, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GreyWord(c.depth, c.brightness, c.contrast), c.grey * 65793u) << c.depth;
  EXPECT_EQ(GreyWord(255, 0, 1), 0x00FFFFFFu);
  EXPECT_EQ(GreyWord(1, 0, 1), 0x00010101u);
}

TEST(Rendering, PaintsTopDownAndNeverBeyondThePicture) {
  WorkingState state;
  state.Depth(0, 0) = 255;  // bottom-left
  state.Depth(0, 239) = 1;  // top-left
  RenderDepthRows(state, 0, 1);
  EXPECT_EQ(state.DepthPixels[239 * 320], 0x00FFFFFFu);
  EXPECT_EQ(state.DepthPixels[0], 0x00010101u);
  // A frame size larger than the picture (a left frame of another size was
  // loaded) paints only what fits, addressed with the frame's size: the top
  // row first, then as much of the rows below as the picture holds.
  state.FrameWidth = 2048;
  state.FrameHeight = 1536;
  state.Depth(5, 1535) = 7;
  state.Depth(1023, 1498) = 9;  // the picture's last pixel: 320 x 240 = 37 rows of 2048 and 1024 more
  RenderDepthRows(state, 0, 1);
  EXPECT_EQ(state.DepthPixels[5], GreyWord(7, 0, 1));
  EXPECT_EQ(state.DepthPixels[320 * 240 - 1], GreyWord(9, 0, 1));
}

}  // namespace
}  // namespace zorn
