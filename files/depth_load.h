#pragma once
// Taking depth maps from files into the working state.

#include "files/bmp_reader.h"
#include "state/progress.h"
#include "state/working_state.h"

namespace zorn {

// Reads the depth samples of a valid 3Dbmp trailer into DepthMap, calling
// pump(y) before each row; returns the largest sample.
int ReadDepthSamples(WorkingState& state, BmpReader& reader, const RowPump& pump);

// Reads the blue byte of every pixel of an opened file into DepthMap;
// returns the largest.
int ReadBlueAsDepth(WorkingState& state, BmpReader& reader, const RowPump& pump);

// The contrast that spreads depths up to `largest` over the grey range, or
// nothing when every depth is 0.
inline int FittedContrast(int largest) { return largest > 0 ? 255 / largest : 0; }

}  // namespace zorn
