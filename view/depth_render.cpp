/*
 * Paints each depth pixel as the grey word GreyWord gives, row by row over the whole frame, with
 * one brightness and contrast.
 */
#include "view/depth_render.h"

namespace zorn {

void RenderDepthRow(WorkingState& state, int y, int brightness, int contrast) {
  for (int x = 0; x < state.FrameWidth; ++x)
    PutDepthPixel(state, x, y, GreyWord(state.Depth(x, y), brightness, contrast));
}

void RenderDepthRows(WorkingState& state, int brightness, int contrast) {
  for (int y = 0; y < state.FrameHeight; ++y) RenderDepthRow(state, y, brightness, contrast);
}

}  // namespace zorn
