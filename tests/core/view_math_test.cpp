/*
 * Checks the view's scale arithmetic: fitting any width up to 2048 into 640 drawn pixels, the
 * pointer readouts, centring and the crosshair, and the zoom steps.
 */
#include <gtest/gtest.h>

#include "frames/view_math.h"

namespace zorn {
namespace {

TEST(ViewMath, EveryWidthFitsExactly640) {
  for (int w = 1; w <= 2048; ++w) ASSERT_EQ(ScaledExtent(w, FitScale(w)), 640) << w;
  struct Case {
    int w, h, pictureHeight;
  };
  for (Case c : {Case{320, 240, 480}, Case{1280, 720, 360}, Case{2048, 1536, 480}, Case{2048, 1, 0}})
    EXPECT_EQ(ScaledExtent(c.h, FitScale(c.w)), c.pictureHeight) << c.w;
  // The fit scale lies a little above 640 / width, so that truncated extents reach 640 exactly.
  EXPECT_FLOAT_EQ(FitScale(320), 2.0000031f);
}

TEST(ViewMath, PointerReadouts) {
  const float s = FitScale(640);  // 1.0000015497
  struct Case {
    int x, y, X, Y;
  };
  // Y readouts count from the bottom: the top drawn row 0 reads 480 and the bottom row 479 reads
  // 1.
  for (Case c : {Case{0, 0, 1, 480}, Case{0, 479, 1, 1}, Case{2, 1, 2, 479}, Case{639, 479, 639, 1}}) {
    EXPECT_EQ(PointerX(c.x, s), c.X) << c.x << "," << c.y;
    EXPECT_EQ(PointerY(c.y, s, 480), c.Y) << c.x << "," << c.y;
  }
}

TEST(ViewMath, DepthRowUsesItsOwnConstant) {
  const float zoomed = ZoomIn(FitScale(640));
  EXPECT_EQ(PointerY(9, zoomed, 480), 474);
  // At a zoomed scale, the depth row under the pointer differs from the Y readout, by two or one
  // rows here.
  EXPECT_EQ(DepthRowUnderPointer(9, zoomed, 480), 472);
  EXPECT_EQ(PointerY(8, zoomed, 480), 474);
  EXPECT_EQ(DepthRowUnderPointer(8, zoomed, 480), 473);
  // In the bottom drawn row the value lies just below 0 and truncates to 0.
  EXPECT_EQ(DepthRowUnderPointer(479, FitScale(640), 480), 0);
}

TEST(ViewMath, CentringAndCrosshair) {
  const float s = FitScale(640);
  EXPECT_EQ(CentreScrollX(1, s, 640, 640, kFrameViewCentre), -238);
  EXPECT_EQ(CentreScrollY(480, s, 480, 480, kFrameViewCentre), -178);
  EXPECT_EQ(CentreScrollX(320, s, 640, 640, kFrameViewCentre), 80);
  EXPECT_EQ(CentreScrollY(240, s, 480, 480, kFrameViewCentre), 61);
  EXPECT_EQ(CrosshairLeft(1, s, 0), -7);
  EXPECT_EQ(CrosshairTop(480, s, 480, 0), -7);
}

TEST(ViewMath, ZoomStopsAtItsLimits) {
  float s = FitScale(640);
  s = ZoomIn(s);
  EXPECT_FLOAT_EQ(s, 1.300002f);
  EXPECT_EQ(ScaledExtent(640, s), 832);
  EXPECT_EQ(ScaledExtent(480, s), 624);
  // Twelve more steps of about 1.3 would pass 30, yet the scale stays near 13.79: zooming in stops
  // at that limit.
  for (int i = 0; i < 12; ++i) s = ZoomIn(s);
  EXPECT_FLOAT_EQ(s, 13.785871f);
  EXPECT_EQ(ScaledExtent(640, s), 8822);
  EXPECT_EQ(ScaledExtent(480, s), 6617);

  float wide = FitScale(2048);
  EXPECT_FLOAT_EQ(wide, 0.3125005f);
  wide = ZoomOut(wide);
  EXPECT_NEAR(wide, 0.240385, 5e-7);
  wide = ZoomOut(wide);
  EXPECT_NEAR(wide, 0.184912, 5e-7);
  // After two steps out, the scale has reached its lower limit and does not change.
  EXPECT_EQ(ZoomOut(wide), wide);
}

}  // namespace
}  // namespace zorn
