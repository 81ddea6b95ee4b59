#pragma once
// The arithmetic of the three picture views.  Scales are single-precision and
// stored as such; every expression that uses one is evaluated in double, and
// every conversion to an integer truncates toward zero.

#include <cstdint>

#include "state/sizes.h"

namespace zorn {

// Centring constants of a view, in screen pixels.
struct ViewCentre {
  int horizontal;
  int vertical;
};
inline constexpr ViewCentre kFrameViewCentre{240, 180};
inline constexpr ViewCentre kDepthViewCentre{368, 240};

// 640.001 rather than 640: with 640 the product below comes out at 639 for
// many widths (3, for one); with this every width 1 .. 2048 gives exactly 640.
float FitScale(int frameWidth);
int ScaledExtent(int frameExtent, float scale);

int PointerX(int x, float scale);
int PointerY(int y, float scale, int frameHeight);
// The depth readout's row uses its own constant, so it can be one row below
// the row PointerY names.
int DepthRowUnderPointer(int y, float scale, int frameHeight);

int CentreScrollX(int aimX, float scale, int frameWidth, int pictureWidth, ViewCentre centre);
int CentreScrollY(int aimY, float scale, int frameHeight, int pictureHeight, ViewCentre centre);
int CrosshairLeft(int aimX, float scale, int scrollX);
int CrosshairTop(int aimY, float scale, int frameHeight, int scrollY);

// The limits act before the step, so a scale can pass them by one step.
float ZoomIn(float scale);
float ZoomOut(float scale);

}  // namespace zorn
