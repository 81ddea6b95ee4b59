#pragma once
// Depths to grey: nearer is lighter.

#include <cstdint>

#include "state/progress.h"
#include "state/working_state.h"

namespace zorn {

// Grey level of depth d: (d - B) raised to 0, times K, lowered to 255; the
// pixel word carries it in blue, green and red, 0 in the top byte.
inline std::uint32_t GreyWord(std::int32_t depth, int brightness, int contrast) {
  std::int64_t g = static_cast<std::int64_t>(depth) - brightness;
  if (g < 0) g = 0;
  g *= contrast;
  if (g > 255) g = 255;
  return static_cast<std::uint32_t>(g) * 65793u;
}

// The range of the contrast K that the user sets.
inline constexpr int kMinContrast = 1;
inline constexpr int kMaxContrast = 100;

// The contrast that spreads depths up to `largest` over the grey range, held
// within the user's range, or 0 when every depth is 0 and there is nothing
// to fit.
inline int FittedContrast(int largest) {
  if (largest <= 0) return 0;
  const int contrast = 255 / largest;
  return contrast > kMaxContrast ? kMaxContrast : contrast;
}

// Repaints every pixel of the frame in use, pump(y) (when given) before row y.
void RenderDepthRows(WorkingState& state, int brightness, int contrast, const RowPump& pump = {});

}  // namespace zorn
