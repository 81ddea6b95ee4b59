/*
 * Maps between frame pixels and screen pixels of the picture views. Pointer positions convert back
 * to frame pixels with y flipped, so the top of the picture is row frameHeight. Scroll and
 * crosshair positions place the aimed pixel at a view's centre, and each zoom step multiplies the
 * scale by 1.3 or its inverse.
 */
#include "frames/view_math.h"

#include <climits>

namespace zorn {

// For a width of 1000 the scale is 0.640001, and ScaledExtent gives TruncToInt(640.001) = 640.
float FitScale(int frameWidth) { return static_cast<float>(640.001 / frameWidth); }

int ScaledExtent(int frameExtent, float scale) {
  return TruncToInt(static_cast<double>(frameExtent) * scale);
}

int PointerX(int x, float scale) { return TruncToInt(x / static_cast<double>(scale)) + 1; }

int PointerY(int y, float scale, int frameHeight) {
  return TruncToInt(frameHeight + 0.999 - y / static_cast<double>(scale));
}

int DepthRowUnderPointer(int y, float scale, int frameHeight) {
  return TruncToInt(frameHeight - 0.111 - y / static_cast<double>(scale));
}

// The halves are whole numbers: an odd extent loses its half pixel before
// the scale applies.
int CentreScrollX(int aimX, float scale, int frameWidth, int pictureWidth, ViewCentre centre) {
  const int halfFrame = frameWidth / 2;
  const int halfPicture = pictureWidth / 2;
  return TruncToInt(static_cast<double>(scale) * (aimX + 0.5 + halfFrame) - halfPicture - centre.horizontal);
}

int CentreScrollY(int aimY, float scale, int frameHeight, int pictureHeight, ViewCentre centre) {
  const int halfFrame = frameHeight / 2;
  const int halfPicture = pictureHeight / 2;
  return TruncToInt(static_cast<double>(scale) * (frameHeight + 1.5 - aimY + halfFrame) - halfPicture -
                    centre.vertical);
}

int CrosshairLeft(int aimX, float scale, int scrollX) {
  return TruncToInt((aimX - 0.5) * scale - scrollX - 8);
}

int CrosshairTop(int aimY, float scale, int frameHeight, int scrollY) {
  return TruncToInt((frameHeight + 0.5 - aimY) * scale - scrollY - 8);
}

float ZoomIn(float scale) {
  return scale < 12.0f ? static_cast<float>(static_cast<double>(scale) * 1.3) : scale;
}

float ZoomOut(float scale) {
  // 0.7692307692307692 is 1 / 1.3, so ZoomOut undoes ZoomIn up to rounding.
  return scale > 0.24f ? static_cast<float>(static_cast<double>(scale) * 0.7692307692307692) : scale;
}

}  // namespace zorn
