#pragma once
// The steps the two depth loaders of the window share, for their fuzz targets.

#include "files/bmp_reader.h"
#include "state/working_state.h"

namespace zorn::fuzz {

// Every input starts from the window's start-up frame size and depth picture.
inline void StartAtStartupSize(WorkingState& state) {
  state.FrameWidth = 320;
  state.FrameHeight = 240;
  SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
}

// Takes the file's size as the frame size; true when it differs from the old one.
inline bool TakeFileSize(WorkingState& state, const BmpReader& reader) {
  const bool changed = reader.Width() != state.FrameWidth || reader.Height() != state.FrameHeight;
  state.FrameWidth = reader.Width();
  state.FrameHeight = reader.Height();
  return changed;
}

}  // namespace zorn::fuzz
