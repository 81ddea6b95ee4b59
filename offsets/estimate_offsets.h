#pragma once
// The far and the near offset of the loaded pair, found from features that
// both frames show, so the user need not aim the crosshairs by hand.

#include <string>

#include "search/search_area.h"
#include "state/working_state.h"

namespace zorn {

// One feature seen in both frames, in the crosshairs' own numbers: X from 1
// at the left column, Y from 1 at the bottom row.  The left aim minus the
// right aim is the feature's offset, as when the user aims by hand.
struct MatchPoint {
  int leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

struct OffsetEstimate {
  bool found = false;
  Offset farOffset, nearOffset;
  int matches = 0;  // consistent matches the area rests on
  // The features at the far and the near end, for the crosshairs.
  MatchPoint farMatch, nearMatch;
  // In Russian: what was found, or why nothing was (with the number of matches).
  std::string notice;
  // The matches spread wider than the longest search; the area is the
  // widest allowed one around most of them.
  bool clipped = false;
  // AlignAndEstimate warped the left frame.
  bool aligned = false;
};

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
