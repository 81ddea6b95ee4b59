/*
 * Converts between frame pixels and the scaled, scrolled view pictures: fit and zoom scales,
 * pointer and crosshair positions, and scroll offsets. Frame y counts from the bottom, and every
 * result is clamped into int range by TruncToInt.
 */
#include "frames/view_math.h"

#include <climits>

namespace zorn {

int TruncToInt(double value) {
  if (!(value > INT_MIN)) return INT_MIN;  // also catches NaN
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

// For example, a 1280-pixel frame gives a scale of about 0.5, which makes a 640-pixel picture.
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

int CentreScrollX(int aimX, float scale, int frameWidth, int pictureWidth, ViewCentre centre) {
  return TruncToInt(static_cast<double>(scale) * (aimX + 0.5 + frameWidth / 2) - pictureWidth / 2 -
                    centre.horizontal);
}

int CentreScrollY(int aimY, float scale, int frameHeight, int pictureHeight, ViewCentre centre) {
  return TruncToInt(static_cast<double>(scale) * (frameHeight + 1.5 - aimY + frameHeight / 2) -
                    pictureHeight / 2 - centre.vertical);
}

int CrosshairLeft(int aimX, float scale, int scrollX) {
  return TruncToInt((aimX - 0.5) * scale - scrollX - 8);
}

int CrosshairTop(int aimY, float scale, int frameHeight, int scrollY) {
  return TruncToInt((frameHeight + 0.5 - aimY) * scale - scrollY - 8);
}

float ZoomIn(float scale) {
  // Zooming in multiplies by 1.3 only below 12, and zooming out divides by 1.3 only above 0.24, so
  // one step out undoes one step in.
  return scale < 12.0f ? static_cast<float>(static_cast<double>(scale) * 1.3) : scale;
}

float ZoomOut(float scale) {
  return scale > 0.24f ? static_cast<float>(static_cast<double>(scale) * 0.7692307692307692) : scale;
}

}  // namespace zorn
