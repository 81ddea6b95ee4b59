#pragma once
// Taking frames into the working state, and the depth map that goes with a
// new right frame.

#include <cstdint>
#include <vector>

#include "frames/frame_source.h"
#include "state/progress.h"
#include "state/working_state.h"

namespace zorn {

enum class Side { Left = 1, Right = 2 };

// Takes a frame from an opened source: its size becomes the frame size and
// its rows go into the frame, pump(y) before row y.
void TakeFrame(WorkingState& state, FrameSource& source, Side which, const RowPump& pump);

// Reads FrameHeight rows of an opened source into one frame, bottom row
// first, a band of rows at a time, calling pump(y) for each row of a band
// before the band is read; the frame size becomes that frame's own
// (LeftSize or RightSize).
void ReadFrameRows(WorkingState& state, FrameSource& source, Side which, const RowPump& pump);

// Sets up a black depth picture of the frame size and clears DepthMap,
// pump(y) before row y.
void ClearDepthMap(WorkingState& state, const RowPump& pump);

// The frame as an opaque top-down picture, one 0x00RRGGBB word per pixel.
std::vector<std::uint32_t> FramePicture(const WorkingState& state, Side which);

}  // namespace zorn
