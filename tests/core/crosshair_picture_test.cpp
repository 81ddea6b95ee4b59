/*
 * Checks the crosshair picture from CrosshairPicture in three ways: chosen pixels hold the
 * expected one of three colours, each colour's count matches, and the picture mirrors onto itself
 * across its centre row and column.
 */
#include "frames/crosshair_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorn {
namespace {

RgbTriple At(const CrosshairPixels& pixels, int x, int y) {
  // Pixels are stored row by row, so with a size of 17, pixel (3, 4) is entry 4 * 17 + 3 = 71.
  return pixels[static_cast<std::size_t>(y * kCrosshairSize + x)];
}

long CountOf(const CrosshairPixels& pixels, RgbTriple colour) {
  return std::count(pixels.begin(), pixels.end(), colour);
}

TEST(CrosshairPicture, HasEachKindOfPixelWhereTheMarkerNeedsIt) {
  const CrosshairPixels pixels = CrosshairPicture();
  struct Case {
    int x, y;
    RgbTriple colour;
  };
  const Case cases[] = {
      {0, 16, kCrosshairSeeThrough},  // bottom-left: the see-through colour itself
      {0, 0, kCrosshairSeeThrough},  {8, 7, kCrosshairSeeThrough},  {3, 4, kCrosshairNearBlack},
      {1, 1, kCrosshairWhite},       {3, 3, kCrosshairWhite},       {13, 2, kCrosshairWhite},
      {15, 15, kCrosshairWhite},     {11, 5, kCrosshairWhite},      {9, 9, kCrosshairWhite},
      {8, 8, kCrosshairNearBlack},   {2, 2, kCrosshairNearBlack},   {14, 14, kCrosshairNearBlack},
      {10, 6, kCrosshairNearBlack},  {4, 1, kCrosshairNearBlack},   {4, 4, kCrosshairNearBlack},
      {12, 15, kCrosshairNearBlack}, {15, 12, kCrosshairNearBlack}, {1, 12, kCrosshairNearBlack},
      {12, 0, kCrosshairSeeThrough}, {5, 4, kCrosshairSeeThrough},
  };
  for (const Case& c : cases) {
    const RgbTriple got = At(pixels, c.x, c.y);
    // Only the red channel is printed, as a number, to show which colour was found instead.
    EXPECT_EQ(got, c.colour) << "pixel (" << c.x << ", " << c.y << ") is " << int(got.red);
  }
}

TEST(CrosshairPicture, CountsOfWhiteNearBlackAndSeeThrough) {
  const CrosshairPixels pixels = CrosshairPicture();
  EXPECT_EQ(CountOf(pixels, kCrosshairWhite), 4 * 8 + 8);
  EXPECT_EQ(CountOf(pixels, kCrosshairNearBlack), 4 + 1 + 4 + 4 * 7);
  // The see-through count is what remains of the 289 pixels after 40 white and 37 near-black, so
  // these three colours cover every pixel.
  EXPECT_EQ(CountOf(pixels, kCrosshairSeeThrough), 17 * 17 - 40 - 37);
}

TEST(CrosshairPicture, IsSymmetricAboutBothAxesThroughTheCentre) {
  const CrosshairPixels pixels = CrosshairPicture();
  for (int y = 0; y < kCrosshairSize; ++y)
    for (int x = 0; x < kCrosshairSize; ++x) {
      // On a 17-pixel side the centre is 8, so x mirrors to 16 - x; for example, 3 pairs with 13.
      EXPECT_EQ(At(pixels, x, y), At(pixels, 16 - x, y)) << x << ", " << y;
      EXPECT_EQ(At(pixels, x, y), At(pixels, x, 16 - y)) << x << ", " << y;
    }
}

}  // namespace
}  // namespace zorn
