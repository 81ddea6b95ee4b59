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
  explicit WindowHooks(WorkingState& state) : state_(state) {
    state.FrameWidth = kStartupWidth;
    state.FrameHeight = kStartupHeight;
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
