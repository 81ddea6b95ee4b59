#pragma once
// Frames and depth maps between numpy arrays and the working state, with no
// Python in sight: the module checks the arrays and hands their memory here
// as plain views, so that this runs with the interpreter's lock released.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frames/frame_source.h"
#include "frames/frame_store.h"
#include "state/working_state.h"

namespace zorn::python {

// A picture H x W x 3 of bytes, top row first, with any strides in bytes
// (negative ones too): a numpy array's memory as it lies.
struct PictureView {
  const std::uint8_t* data = nullptr;
  int height = 0, width = 0;
  std::ptrdiff_t rowStride = 0, columnStride = 0, channelStride = 0;
  bool bgr = false;  // channels blue, green, red (OpenCV), else red, green, blue
};

// Hands a picture to TakeFrame row by row, bottom row first, as the files do:
// the frames are the one copy.
class ArraySource final : public FrameSource {
 public:
  explicit ArraySource(const PictureView& view) : view_(view) {}
  int Width() const override { return view_.width; }
  int Height() const override { return view_.height; }
  void ReadRow(std::uint8_t* bgr) override;

 private:
  PictureView view_;
  int row_ = 0;
};

// Takes both frames as a pair of files is taken: the frame size becomes
// theirs, and the depth picture and DepthMap are cleared.
void TakePair(WorkingState& state, const PictureView& left, const PictureView& right);

// Takes the right frame alone (for the 3Dbmp), or none, at the given size.
void TakeRight(WorkingState& state, const PictureView* right, int width, int height);

// A frame as H x W x 3 bytes, top row first, in the view's channel order.
void CopyFrame(const WorkingState& state, Side which, bool bgr, std::uint8_t* out);

// DepthMap as H x W 32-bit depths, top row first.
void CopyDepths(const WorkingState& state, std::int32_t* out);

// Puts H x W depths (top row first, contiguous) into DepthMap.
void PutDepths(WorkingState& state, const std::int32_t* depths);

}  // namespace zorn::python
