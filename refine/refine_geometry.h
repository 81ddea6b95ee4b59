#pragma once
// Where a candidate sits among the per-pixel costs: layers by vertical
// offset, entries within a layer by horizontal offset, smallest first
// whichever way the far and near offsets run.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "refine/refine_kernels.h"
#include "search/search_area.h"
#include "state/working_state.h"

namespace zorn::refine {

struct Geometry {
  int width = 0;
  int height = 0;
  int countX = 0;
  int countY = 0;
  int minX = 0;  // horizontal offset of entry 1 of a layer
  int minY = 0;  // vertical offset of layer 0
  int layerStride = 0;
  int entries = 0;                     // per pixel
  std::vector<std::uint16_t> padding;  // one layer: kUnreachable at padding entries

  Geometry(const WorkingState& state, const SearchArea& area, int lanes)
      : width(state.FrameWidth),
        height(state.FrameHeight),
        countX(area.countX),
        countY(area.countY),
        minX(std::min(area.farOffset.x, area.nearOffset.x)),
        minY(std::min(area.farOffset.y, area.nearOffset.y)),
        layerStride((countX + 2 + lanes - 1) / lanes * lanes),
        entries(layerStride * countY),
        padding(static_cast<std::size_t>(layerStride), kUnreachable) {
    std::fill(padding.begin() + 1, padding.begin() + 1 + countX, 0);
  }

  Offset OffsetOf(int entry) const { return {minX + entry % layerStride - 1, minY + entry / layerStride}; }
};

}  // namespace zorn::refine
