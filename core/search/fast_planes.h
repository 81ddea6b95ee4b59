#pragma once
// The fast engine reads each frame as rows of three planes: green, blue -
// green and red - green.  The frames are stored column by column, so turning
// them into rows is a transposition; it gathers a vector of columns at a time
// (Highway, dispatched at run time).

#include <cstdint>

namespace zorn {

// A frame stored column by column, as WorkingState keeps LeftFrame and RightFrame.
struct FrameColumns {
  const std::int16_t* bgr = nullptr;
  int firstColumn = 0;
  int endColumn = 0;
  int firstRow = 0;
  int lastRow = 0;
};

// Columns firstColumn .. endColumn - 1 of rows firstRow .. lastRow.  Plane p
// of row y is written at planes + (y - firstRow) * 3 * kLeftStride + p * kLeftStride + x.
void CopyLeftPlanes(const FrameColumns& frame, std::int16_t* planes);
// The same as RightWord(value, radius), with kRightStride.
void CopyRightPlanes(const FrameColumns& frame, std::int32_t* planes, int radius);

}  // namespace zorn
