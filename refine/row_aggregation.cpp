#include "refine/row_aggregation.h"

#include <algorithm>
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
      cost_(MakeRow(g_, g_.width)),
      sum_(MakeRow(g_, g_.width).values),
      along_(MakeRow(g_, 2)),
      p2_(static_cast<std::size_t>(g_.width)),
      jumps_(params) {
  for (int path = 0; path < 3; ++path)
    for (int k = 0; k < 2; ++k) {
      upward_[path][k] = MakeRow(g_, g_.width);
      upwardMin_[path][k].assign(static_cast<std::size_t>(g_.width), 0);
    }
}

std::size_t RowAggregation::Bytes(const Geometry& g) {
  // cost, sum and three paths of two rows each.
  return 8 * (static_cast<std::size_t>(g.width) * g.entries + 2 * kGuard) * sizeof(std::uint16_t);
}

RowAggregation::Buffer RowAggregation::MakeRow(const Geometry& g, std::size_t pixels) {
  return {std::vector<std::uint16_t>(pixels * g.entries + 2 * kGuard, kUnreachable)};
}

void RowAggregation::FormCosts(int y, std::uint16_t* cost) {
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
    std::uint16_t* out = cost + static_cast<std::size_t>(layer) * g_.layerStride;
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
LargeJumps::LargeJumps(const RefineParams& params) {
  for (int step = 0; step < kSteps; ++step)
    penalty_[step] = params.p2Gamma <= 0
                         ? params.p2
                         : std::max(params.p1 + 1, params.p2 * params.p2Gamma / (params.p2Gamma + step));
}

void LargeJumps::Row(const FramePlanes& right, int y, int dy, int from, int p2, std::vector<int>& out) const {
  const int width = right.Width();
  const std::int16_t* grey = right.GreyRow(y);
  const std::int16_t* before = right.GreyRow(y + dy);
  for (int x = 0; x < width; ++x) {
    const int source = x + from;
    out[x] = source < 0 || source >= width ? p2 : penalty_[std::abs(grey[x] - before[source])];
  }
}

namespace {

PathRowInput PathFor(const Geometry& g, const RefineParams& params, const std::uint16_t* cost,
                     std::uint16_t* sum, const std::vector<int>& p2) {
  PathRowInput path;
  path.width = g.width;
  path.entries = static_cast<std::size_t>(g.entries);
  path.cost = cost;
  path.sum = sum;
  path.padding = g.padding.data();
  path.layerStride = g.layerStride;
  path.layers = g.countY;
  path.p1 = params.p1;
  path.p2 = p2.data();
  return path;
}

}  // namespace

void RowAggregation::Across(const Geometry& g, const FramePlanes& right, const RefineParams& params,
                            const LargeJumps& jumps, int y, int dy, bool fresh, int from,
                            const std::uint16_t* cost, std::uint16_t* sum, Buffer* rows,
                            std::vector<int>* mins, std::vector<int>& p2) {
  if (!fresh) jumps.Row(right, y, dy, from, params.p2, p2);
  PathRowInput path = PathFor(g, params, cost, sum, p2);
  path.upward = true;
  path.fresh = fresh;
  path.from = from;
  path.previousRow = rows[0].At(g, 0);
  path.previousMin = mins[0].data();
  path.currentRow = rows[1].At(g, 0);
  path.currentMin = mins[1].data();
  PathRow(path);
  std::swap(rows[0], rows[1]);
  std::swap(mins[0], mins[1]);
}

void RowAggregation::Row(int y, bool fresh, std::uint16_t* cost, std::uint16_t* sum) {
  if (!cost) cost = cost_.At(g_, 0);
  if (!sum) sum = sum_.data() + kGuard;
  FormCosts(y, cost);
  PathRowInput path = PathFor(g_, params_, cost, sum, p2_);
  // Along the row, from the left (it starts the sums) and from the right.
  path.currentRow = along_.At(g_, 0);
  for (int from : {-1, 1}) {
    jumps_.Row(right_, y, 0, from, params_.p2, p2_);
    path.from = from;
    path.startSum = from < 0;
    PathRow(path);
  }
  // From the row below: straight up, up from the left (x - 1), up from the right (x + 1).
  for (int k = 0; k < 3; ++k)
    Across(g_, right_, params_, jumps_, y, -1, fresh, k == 0 ? 0 : 2 * k - 3, cost, sum, upward_[k],
           upwardMin_[k], p2_);
}

RowAggregation::Downward::Downward(const Geometry& geometry, const FramePlanes& right,
                                   const RefineParams& params)
    : g_(geometry),
      right_(right),
      params_(params),
      p2_(static_cast<std::size_t>(geometry.width)),
      jumps_(params) {
  for (int path = 0; path < 3; ++path)
    for (int k = 0; k < 2; ++k) {
      paths_[path][k] = MakeRow(g_, g_.width);
      pathMin_[path][k].assign(static_cast<std::size_t>(g_.width), 0);
    }
}

void RowAggregation::Downward::Row(int y, bool fresh, const std::uint16_t* cost, std::uint16_t* sum) {
  for (int k = 0; k < 3; ++k)
    Across(g_, right_, params_, jumps_, y, 1, fresh, k == 0 ? 0 : 2 * k - 3, cost, sum, paths_[k],
           pathMin_[k], p2_);
}

}  // namespace zorn::refine
