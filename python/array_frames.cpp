/*
 * Moves pixels between numpy-style views and the working state's frames. The views are top row
 * first with any strides; the frames are filled bottom row first, blue first, and read back column
 * by column. ArraySource feeds TakeFrame bottom row first by counting its calls. CopyFrame,
 * CopyDepths and PutDepths flip each row index as h − 1 − y. TakePair and TakeRight set the state
 * up as loading files would.
 */
#include "python/array_frames.h"

#include <algorithm>

namespace zorn::python {

// row_ counts calls, so the calls for a view of height 4 read its rows 3, 2, 1, 0. Negative
// strides work because the arithmetic is in ptrdiff_t.
void ArraySource::ReadRow(std::uint8_t* bgr) {
  const int top = view_.height - 1 - row_++;
  const std::uint8_t* pixel = view_.data + top * view_.rowStride;
  // The frames keep blue first: an RGB picture is read backwards.
  const std::ptrdiff_t c = view_.channelStride;
  // Green always sits one channel stride in; only blue and red swap with the view's order.
  const std::ptrdiff_t blue = view_.bgr ? 0 : 2 * c, red = view_.bgr ? 2 * c : 0;
  for (int x = 0; x < view_.width; ++x, pixel += view_.columnStride, bgr += 3) {
    bgr[0] = pixel[blue];
    bgr[1] = pixel[c];
    bgr[2] = pixel[red];
  }
}

// Left before right, and the old depth map is cleared after both are taken.
void TakePair(WorkingState& state, const PictureView& left, const PictureView& right) {
  ArraySource leftSource(left), rightSource(right);
  TakeFrame(state, leftSource, Side::Left, {});
  TakeFrame(state, rightSource, Side::Right, {});
  ClearDepthMap(state, {});
}

// The size is set before TakeFrame. With a null right, only the size changes.
void TakeRight(WorkingState& state, const PictureView* right, int width, int height) {
  state.FrameWidth = width;
  state.FrameHeight = height;
  if (right) {
    ArraySource source(*right);
    TakeFrame(state, source, Side::Right, {});
  }
  state.LeftSize = state.RightSize = {width, height};
}

// Stored values are int16 and are clamped to bytes: −4 becomes 0 and 300 becomes 255. Frame
// channels are blue first, so RGB output writes them reversed.
void CopyFrame(const WorkingState& state, Side which, bool bgr, std::uint8_t* out) {
  const std::int16_t* frame = which == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
  const int w = state.FrameWidth, h = state.FrameHeight;
  // Column by column: the frames keep columns, so the reads run straight on.
  for (int x = 0; x < w; ++x) {
    const std::int16_t* pixel = frame + WorkingState::FrameIndex(x, 0, 0);
    for (int y = 0; y < h; ++y, pixel += 3) {
      std::uint8_t* to = out + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3;
      for (int c = 0; c < 3; ++c)
        to[bgr ? c : 2 - c] = static_cast<std::uint8_t>(std::clamp<int>(pixel[c], 0, 255));
    }
  }
}

// With h = 3, the frame's bottom row (y = 0) becomes output row 2.
void CopyDepths(const WorkingState& state, std::int32_t* out) {
  const int w = state.FrameWidth, h = state.FrameHeight;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) out[static_cast<std::size_t>(h - 1 - y) * w + x] = state.Depth(x, y);
}

// depths must be h × w int32 values in C order, the layout Depths() guarantees.
void PutDepths(WorkingState& state, const std::int32_t* depths) {
  const int w = state.FrameWidth, h = state.FrameHeight;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) state.Depth(x, y) = depths[static_cast<std::size_t>(h - 1 - y) * w + x];
}

}  // namespace zorn::python
