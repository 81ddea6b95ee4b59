#pragma once
// From a row's aggregated costs to one offset per pixel: the least cost,
// checked against the left view's own choice from the same costs, pixels
// that fail filled from their background side, and the horizontal offset
// fitted to a fraction of a pixel.

#include <cstdint>
#include <vector>

#include "refine/refine_geometry.h"

namespace zorn::refine {

class RowChoice {
 public:
  // The geometry's first and last `reach` horizontal offsets lie outside
  // the area: choices there are moved to its nearest end.  Pixels that fail
  // the check take the background's entry; their fitted offset too when
  // `fill`, else +inf: no depth was measured there.
  RowChoice(const Geometry& geometry, Offset farOffset, bool checkLeft, int reach = 0, bool fill = true);

  // entry[x] and fitted[x] (the horizontal offset) for every pixel of the row.
  void Choose(const std::uint16_t* sums, std::int32_t* entry, float* fitted);

 private:
  void FillFromBackground(std::int32_t* entry, float* fitted);

  const Geometry& g_;
  Offset far_;
  bool checkLeft_;
  int reach_;
  bool fill_;
  std::vector<std::uint32_t> keys_;  // the left view's best, by left column - minX + 1
  std::vector<std::uint8_t> valid_;
};

// A parabola through the costs of the best entry and its two horizontal
// neighbours: how far its lowest point lies from the best entry, within half
// a pixel; 0 where a neighbour is padding or the costs do not curve up.
float ParabolaShift(int before, int best, int after);

}  // namespace zorn::refine
