/*
 * Builds the 17 x 17 crosshair on a see-through ground. Four 3 x 3 white squares with near-black
 * middles sit in the corners, each with a near-black shadow on its two sides toward the centre.
 * White and near-black dots are then placed around the middle, the near-black ones last.
 */
#include "frames/crosshair_picture.h"

namespace zorn {
namespace {

struct Point {
  int x;
  int y;
};

// Corner squares and, for each, the corner pointing at the centre.
constexpr Point kSquareCentres[] = {{2, 2}, {14, 2}, {2, 14}, {14, 14}};
constexpr Point kWhiteDots[] = {{5, 5}, {11, 5}, {7, 7}, {9, 7}, {7, 9}, {9, 9}, {5, 11}, {11, 11}};
constexpr Point kNearBlackDots[] = {{8, 8}, {6, 6}, {10, 6}, {6, 10}, {10, 10}};

void Put(CrosshairPixels& pixels, int x, int y, RgbTriple colour) {
  pixels[static_cast<std::size_t>(y) * kCrosshairSize + static_cast<std::size_t>(x)] = colour;
}

void PutSquare(CrosshairPixels& pixels, Point centre) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      Put(pixels, centre.x + dx, centre.y + dy, dx == 0 && dy == 0 ? kCrosshairNearBlack : kCrosshairWhite);
}

// The seven-pixel shadow on the two sides of a square that face the centre.
void PutInnerEdge(CrosshairPixels& pixels, Point centre) {
  // Each step is +1 for a square left of or above the centre and -1 otherwise, so the edges face
  // inward.
  const int towardX = centre.x < kCrosshairCentre ? 1 : -1;
  const int towardY = centre.y < kCrosshairCentre ? 1 : -1;
  const int edgeX = centre.x + 2 * towardX;
  const int edgeY = centre.y + 2 * towardY;
  // For the square at (2, 2), the column x = 4 gets y = 1 .. 4 and the row y = 4 gets x = 1 .. 3:
  // four pixels and three make the seven.
  for (int d = -1; d <= 2; ++d) Put(pixels, edgeX, centre.y + d * towardY, kCrosshairNearBlack);
  for (int d = -1; d <= 1; ++d) Put(pixels, centre.x + d, edgeY, kCrosshairNearBlack);
}

}  // namespace

CrosshairPixels CrosshairPicture() {
  CrosshairPixels pixels;
  pixels.fill(kCrosshairSeeThrough);
  for (const Point centre : kSquareCentres) {
    PutSquare(pixels, centre);
    PutInnerEdge(pixels, centre);
  }
  for (const Point dot : kWhiteDots) Put(pixels, dot.x, dot.y, kCrosshairWhite);
  for (const Point dot : kNearBlackDots) Put(pixels, dot.x, dot.y, kCrosshairNearBlack);
  return pixels;
}

}  // namespace zorn
