/*
 * Repaints the depth picture in grey from the depth map, row by row, reporting each row before
 * painting it.
 */
#include "view/depth_render.h"

namespace zorn {

void RenderDepthRows(WorkingState& state, int brightness, int contrast, const RowPump& pump) {
  for (int y = 0; y < state.FrameHeight; ++y) {
    if (pump) pump(y);
    for (int x = 0; x < state.FrameWidth; ++x)
      PutDepthPixel(state, x, y, GreyWord(state.Depth(x, y), brightness, contrast));
  }
}

}  // namespace zorn
