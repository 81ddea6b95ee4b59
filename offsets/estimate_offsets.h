#pragma once
// The far and the near offset of the loaded pair, found from features that
// both frames show, so the user need not aim the crosshairs by hand.

#include "offsets/offset_estimate.h"
#include "state/working_state.h"

namespace zorn {

// Reads the frames only: the state is left as it is.
OffsetEstimate EstimateOffsets(const WorkingState& state);

// When the matches show a rotation or a scale between the frames that no
// rectangle of offsets absorbs, warps the LEFT frame in place (the right
// frame, whose depth map it is, stays) so that vertical offsets vanish while
// horizontal parallax is kept, then estimates on the aligned pair.  Without
// such a rotation or scale it is EstimateOffsets; when nothing is found the
// state is left as it is.
OffsetEstimate AlignAndEstimate(WorkingState& state);

}  // namespace zorn
