#pragma once
// Moving rows between BMP files and the working state.

#include <cstdint>
#include <vector>

#include "files/bmp_reader.h"
#include "state/progress.h"
#include "state/working_state.h"

namespace zorn {

enum class Side { Left = 1, Right = 2 };

// Reads FrameHeight rows of an opened file into one frame, bottom row first,
// calling pump(y) before each row.
void ReadFrameRows(WorkingState& state, BmpReader& reader, Side which, const RowPump& pump);

// Clears depth rows first .. first + count - 1 and their pixels in the depth picture.
void ClearDepthRows(WorkingState& state, int first, int count);

// The frame as an opaque top-down picture, one 0x00RRGGBB word per pixel.
std::vector<std::uint32_t> FramePicture(const WorkingState& state, Side which);

}  // namespace zorn
