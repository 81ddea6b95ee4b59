#pragma once
// Depths to grey: nearer is lighter.

#include <cstdint>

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

void RenderDepthRow(WorkingState& state, int y, int brightness, int contrast);
// Repaints every pixel of the frame in use.
void RenderDepthRows(WorkingState& state, int brightness, int contrast);

}  // namespace zorn
