#pragma once
// What an estimate of the far and the near offset finds: plain values, for
// the library's callers and for a program that reaches the library through
// its module (offsets/offset_support.h).

#include <string>

#include "search/search_area.h"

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

}  // namespace zorn
