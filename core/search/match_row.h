#pragma once
// Window matching as it is defined: the reference every faster engine must
// reproduce byte for byte.

#include "search/search_area.h"
#include "state/working_state.h"

namespace zorn {

// The cost of one pixel pair: brightness changes count once, colour changes
// are measured against the green difference.
inline int PixelCost(const std::int16_t* right, const std::int16_t* left) {
  const int dB = right[0] - left[0];
  const int dG = right[1] - left[1];
  const int dR = right[2] - left[2];
  const auto abs = [](int v) { return v < 0 ? -v : v; };
  return abs(dG) + abs(dB - dG) + abs(dR - dG);
}

// Chooses the offset of every pixel of row y (R <= y <= H - R - 2) from the
// search area.  `carried` is the most recently chosen offset; it comes in
// from the previous row and goes out as the choice of the last pixel.
void MatchRow(WorkingState& state, int y, int radius, const SearchArea& area, Offset& carried,
              Offset* chosen);

}  // namespace zorn
