#pragma once
// The depth map at full precision: a 16-bit greyscale PNG of the frame's
// size whose every pixel is the raw depth, top row first, as tools that turn
// depths into point clouds read it.  The 8-bit pictures lose this.

#include <string>

#include "state/working_state.h"

namespace zorn {

// Written through Qt's PNG writer into an atomic file: an earlier file of
// that name stays as it was unless the new one is complete.  Throws
// SaveError naming the file.
void WriteDepthPng16(const WorkingState& state, const std::string& path);

}  // namespace zorn
