#include "refine/row_aggregation.h"

#include <cstdlib>
#include <utility>

namespace zorn::refine {

RowAggregation::RowAggregation(const Geometry& geometry, const FramePlanes& left, const FramePlanes& right,
                               const RefineParams& params)
    : g_(geometry),
      left_(left),
      right_(right),
      params_(params),
      // An unmatchable candidate costs as much as a middling match, so that
      // the paths carry their neighbours' offsets through it.
      invalidCost_(params.censusWeight * 31 + params.colourCap),
      cost_(MakeRow(g_.width)),
      sum_(MakeRow(g_.width).values),
      along_(MakeRow(2)),
      p2_(static_cast<std::size_t>(g_.width)) {
  for (int path = 0; path < 3; ++path)
    for (int k = 0; k < 2; ++k) {
      upward_[path][k] = MakeRow(g_.width);
      upwardMin_[path][k].assign(static_cast<std::size_t>(g_.width), 0);
    }
}

std::size_t RowAggregation::Bytes(const Geometry& g) {
  // cost, sum and three paths of two rows each.
  return 8 * (static_cast<std::size_t>(g.width) * g.entries + 2 * kGuard) * sizeof(std::uint16_t);
}

RowAggregation::Buffer RowAggregation::MakeRow(std::size_t pixels) const {
  return {std::vector<std::uint16_t>(pixels * g_.entries + 2 * kGuard, kUnreachable)};
}

void RowAggregation::Costs(int y) {
  CostLayerInput in;
  in.width = g_.width;
  in.countX = g_.countX;
  in.layerStride = g_.layerStride;
  in.offsetMin = g_.minX;
  in.censusWeight = params_.censusWeight;
  in.colourCap = params_.colourCap;
  in.invalidCost = invalidCost_;
  for (int k = 0; k < 4; ++k) in.rightCensus[k] = right_.Census(k, y);
  for (int k = 0; k < 3; ++k) in.rightColour[k] = right_.Colour(k, y);
  for (int layer = 0; layer < g_.countY; ++layer) {
    std::uint16_t* out = cost_.At(g_, 0) + static_cast<std::size_t>(layer) * g_.layerStride;
    const long long leftRow = static_cast<long long>(y) + g_.minY + layer;
    if (leftRow < 0 || leftRow >= g_.height) {
      for (int x = 0; x < g_.width; ++x)
        std::fill_n(out + static_cast<std::size_t>(x) * g_.entries, g_.layerStride,
                    static_cast<std::uint16_t>(invalidCost_));
      continue;
    }
    for (int k = 0; k < 4; ++k) in.leftCensus[k] = left_.Census(k, static_cast<int>(leftRow));
    for (int k = 0; k < 3; ++k) in.leftColour[k] = left_.Colour(k, static_cast<int>(leftRow));
    CostLayer(in, out, static_cast<std::size_t>(g_.entries));
  }
}

// Across a step in brightness a jump in depth is likelier: the large-jump
// penalty shrinks with the grey step between the pixel and its predecessor.
int RowAggregation::LargeJump(int y, int x, int fromX, int fromY) const {
  if (params_.p2Gamma <= 0) return params_.p2;
  const int step = std::abs(right_.Grey(x, y) - right_.Grey(fromX, fromY));
  return std::max(params_.p1 + 1, params_.p2 * params_.p2Gamma / (params_.p2Gamma + step));
}

void RowAggregation::Row(int y, bool fresh) {
  Costs(y);
  PathRowInput path;
  path.width = g_.width;
  path.entries = static_cast<std::size_t>(g_.entries);
  path.cost = cost_.At(g_, 0);
  path.sum = sum_.data() + kGuard;
  path.padding = g_.padding.data();
  path.layerStride = g_.layerStride;
  path.layers = g_.countY;
  path.p1 = params_.p1;
  path.p2 = p2_.data();

  // Along the row, from the left (it starts the sums) and from the right.
  path.currentRow = along_.At(g_, 0);
  for (int from : {-1, 1}) {
    for (int x = 0; x < g_.width; ++x)
      p2_[x] = x + from < 0 || x + from >= g_.width ? params_.p2 : LargeJump(y, x, x + from, y);
    path.from = from;
    path.startSum = from < 0;
    PathRow(path);
  }
  // From the row below: straight up, up from the left (x - 1), up from the right (x + 1).
  path.startSum = false;
  path.upward = true;
  path.fresh = fresh;
  for (int k = 0; k < 3; ++k) {
    const int from = k == 0 ? 0 : (k == 1 ? -1 : 1);
    if (!fresh)
      for (int x = 0; x < g_.width; ++x)
        p2_[x] = x + from < 0 || x + from >= g_.width ? params_.p2 : LargeJump(y, x, x + from, y - 1);
    path.from = from;
    path.previousRow = upward_[k][0].At(g_, 0);
    path.previousMin = upwardMin_[k][0].data();
    path.currentRow = upward_[k][1].At(g_, 0);
    path.currentMin = upwardMin_[k][1].data();
    PathRow(path);
    std::swap(upward_[k][0], upward_[k][1]);
    std::swap(upwardMin_[k][0], upwardMin_[k][1]);
  }
}

}  // namespace zorn::refine
