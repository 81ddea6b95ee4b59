#pragma once
// The window's side of the two depth loaders, reduced to what reaches the
// working state: the right frame's picture is made, and the contrast is kept
// the way the scroll bar keeps it.  Every input starts from the window's
// start-up frame size and depth picture.

#include "files/depth_load.h"
#include "frames/frame_store.h"
#include "view/depth_render.h"

namespace zorn::fuzz {

class WindowHooks final : public DepthLoadHooks {
 public:
  // The loaders set the depth picture up again for a file of any other
  // size, so only a file of the start-up size needs the start-up picture.
  WindowHooks(WorkingState& state, const BmpReader& file) : state_(state) {
    state.FrameWidth = kStartupWidth;
    state.FrameHeight = kStartupHeight;
    if (file.Width() == kStartupWidth && file.Height() == kStartupHeight)
      SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  }
  void Begin(int) override {}
  void Progress(int) override {}
  void PictureTaken(bool) override { FramePicture(state_, Side::Right); }
  int DepthTaken(int, bool, int fittedContrast) override {
    if (fittedContrast != 0) contrast_ = fittedContrast;
    return contrast_;
  }

 private:
  WorkingState& state_;
  int contrast_ = kMinContrast;  // the scroll bar's start-up position
};

}  // namespace zorn::fuzz
