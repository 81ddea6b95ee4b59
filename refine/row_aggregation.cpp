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
      along_{MakeRow(1), MakeRow(1)} {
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
  PathStepInput step;
  step.padding = g_.padding.data();
  step.layerStride = g_.layerStride;
  step.layers = g_.countY;
  step.p1 = params_.p1;
  std::uint16_t* sums = sum_.data() + kGuard;
  const auto sumAt = [&](int x) { return sums + static_cast<std::size_t>(x) * g_.entries; };

  // Along the row, left to right (it starts the sums) and back.
  for (int pass = 0; pass < 2; ++pass) {
    int previousMin = 0;
    for (int i = 0; i < g_.width; ++i) {
      const int x = pass == 0 ? i : g_.width - 1 - i;
      const int from = pass == 0 ? x - 1 : x + 1;
      step.cost = cost_.At(g_, x);
      step.previous = i == 0 ? nullptr : along_[(i + 1) % 2].At(g_, 0);
      step.current = along_[i % 2].At(g_, 0);
      step.sum = sumAt(x);
      step.startSum = pass == 0;
      step.p2 = i == 0 ? params_.p2 : LargeJump(y, x, from, y);
      step.previousMin = previousMin;
      previousMin = PathStep(step);
    }
  }
  // From the row below: straight up, up and to the right (from x - 1), up and
  // to the left (from x + 1).
  step.startSum = false;
  for (int path = 0; path < 3; ++path) {
    const int dx = path == 0 ? 0 : (path == 1 ? -1 : 1);
    Buffer& before = upward_[path][0];
    Buffer& now = upward_[path][1];
    const std::vector<int>& beforeMin = upwardMin_[path][0];
    std::vector<int>& nowMin = upwardMin_[path][1];
    for (int x = 0; x < g_.width; ++x) {
      const int from = x + dx;
      const bool starts = fresh || from < 0 || from >= g_.width;
      step.cost = cost_.At(g_, x);
      step.previous = starts ? nullptr : before.At(g_, from);
      step.current = now.At(g_, x);
      step.sum = sumAt(x);
      step.p2 = starts ? params_.p2 : LargeJump(y, x, from, y - 1);
      step.previousMin = starts ? 0 : beforeMin[from];
      nowMin[x] = PathStep(step);
    }
    std::swap(upward_[path][0], upward_[path][1]);
    std::swap(upwardMin_[path][0], upwardMin_[path][1]);
  }
}

}  // namespace zorn::refine
