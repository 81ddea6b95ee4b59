#pragma once
// What an estimate of the far and the near offset finds: plain values, for
// the library's callers and for a program that reaches the library through
// its module (offsets/offset_support.h).

#include <algorithm>
#include <cstdio>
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
  // How far (pixels) the matches' own vertical offsets spread where that
  // widened the area's rows; 0 where it did not.
  double rowSpread = 0;
};

// A number as the notices write it: `decimals` places after a decimal comma.
inline std::string RussianDecimal(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

// What the widened rows are owed to, in Russian, or nothing.
inline std::string RowsWidenedText(const OffsetEstimate& estimate) {
  if (estimate.rowSpread <= 0) return {};
  return "вертикальные смещения совпадений расходятся на " + RussianDecimal(estimate.rowSpread, 2) +
         " точки, больше половины точки: область охватывает строки от " +
         std::to_string(std::min(estimate.farOffset.y, estimate.nearOffset.y)) + " до " +
         std::to_string(std::max(estimate.farOffset.y, estimate.nearOffset.y));
}

}  // namespace zorn
