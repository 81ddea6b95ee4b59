#pragma once
// Object edges: semi-global matching lets a near object's offsets spill a
// few pixels over the far side of its edge, along the row, where the
// window still sees the object.  Near every jump of the offsets along a
// row, each offset is taken again as the median of its neighbourhood
// weighted by how like its own colour each neighbour's is in the right
// frame, so that the jump moves to the picture's edge; only where that
// moves it by more than a pixel, so that smooth and slanted surfaces keep
// their fractions.

#include <cstdint>
#include <span>
#include <vector>

#include "refine/refine_planes.h"

namespace zorn::refine {

struct EdgeParams {
  int radius = 7;             // the neighbourhood: (2 radius + 1) squared pixels
  double colourScale = 10.0;  // a colour this far away (sum over the channels) weighs 1/e
  int reach = 3;              // columns either side of a jump that are looked at again
  float jump = 1.5f;          // a step between neighbours along the row larger than this
  float least = 1.0f;         // the smallest change that is taken
};

// `fitted` is [y][x] (y from the bottom), W x H; an offset that is not
// finite is neither changed nor used.  Each offset changed is marked in
// `moved`.  Deterministic whatever the number of threads.
void SnapToEdges(const FramePlanes& right, std::span<float> fitted, std::vector<std::uint8_t>& moved,
                 const EdgeParams& params = {});

}  // namespace zorn::refine
