#include "refine/row_aggregation.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zorn::refine {

// The area whose rows stand for a fraction of a pixel (RefineParams::rowCost):
// one row on either side of a middle one.
constexpr int kFewRows = 3;

RowAggregation::RowAggregation(const Geometry& geometry, const FramePlanes& left, const FramePlanes& right,
                               const RefineParams& params)
    : g_(geometry),
      left_(left),
      right_(right),
      params_(params),
      // An unmatchable candidate costs as much as a middling match, so that
      // the paths carry their neighbours' offsets through it.
      invalidCost_(params.censusWeight * 31 + params.colourCap),
      invalidLayer_(geometry.padding),
      alongP2_{std::vector<int>(static_cast<std::size_t>(g_.width)),
               std::vector<int>(static_cast<std::size_t>(g_.width))},
      jumps_(params),
      upward_(geometry, right, params, -1) {
  std::fill(invalidLayer_.begin() + 1, invalidLayer_.begin() + 1 + g_.countX,
            static_cast<std::uint16_t>(invalidCost_));
  block_ = MakeRows(g_, g_.width, {&cost_, &sum_});
  alongBlock_ = MakeRows(g_, 2, {&along_[0], &along_[1]});
}

std::size_t RowAggregation::Bytes(const Geometry& g) {
  // cost, sum and three paths of two rows each.
  return 8 * (static_cast<std::size_t>(g.width) * g.entries + 2 * kGuard) * sizeof(std::uint16_t);
}

Fresh<std::uint16_t> RowAggregation::MakeRows(const Geometry& g, std::size_t pixels,
                                              std::initializer_list<Buffer*> rows) {
  const std::size_t length = pixels * g.entries + 2 * kGuard;
  Fresh<std::uint16_t> block = FreshArray<std::uint16_t>(length * rows.size());
  std::fill_n(block.get(), length * rows.size(), kUnreachable);
  std::uint16_t* at = block.get();
  for (Buffer* row : rows) {
    row->values = at;
    at += length;
  }
  return block;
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
  in.padding = g_.padding.data();
  for (int k = 0; k < 4; ++k) in.rightCensus[k] = right_.Census(k, y);
  for (int k = 0; k < 3; ++k) in.rightColour[k] = right_.Colour(k, y);
  for (int layer = 0; layer < g_.countY; ++layer) {
    std::uint16_t* out = cost + static_cast<std::size_t>(layer) * g_.layerStride;
    const long long leftRow = static_cast<long long>(y) + g_.minY + layer;
    if (leftRow < 0 || leftRow >= g_.height) {
      for (int x = 0; x < g_.width; ++x)
        std::copy(invalidLayer_.begin(), invalidLayer_.end(), out + x * g_.entries);
      continue;
    }
    for (int k = 0; k < 4; ++k) in.leftCensus[k] = left_.Census(k, static_cast<int>(leftRow));
    for (int k = 0; k < 3; ++k) in.leftColour[k] = left_.Colour(k, static_cast<int>(leftRow));
    CostLayer(in, out, static_cast<std::size_t>(g_.entries));
    if (g_.countY == kFewRows) ChargeRow(out, params_.rowCost * std::abs(layer - (g_.countY - 1) / 2));
  }
}

// The layer's costs with `charge` more, for a row away from the middle one
// of an area of kFewRows rows; its padding stays unreachable.
void RowAggregation::ChargeRow(std::uint16_t* layer, int charge) const {
  if (charge <= 0) return;
  for (int x = 0; x < g_.width; ++x) {
    std::uint16_t* cost = layer + static_cast<std::size_t>(x) * g_.entries;
    for (int p = 1; p <= g_.countX; ++p)
      cost[p] = static_cast<std::uint16_t>(std::min(cost[p] + charge, kUnreachable - 1));
  }
}

// Across a step in brightness a jump in depth is likelier: the large-jump
// penalty shrinks with the grey step between the pixel and its predecessor.
LargeJumps::LargeJumps(const RefineParams& params)
    : numerator_(static_cast<float>(params.p2) * static_cast<float>(params.p2Gamma)),
      gamma_(params.p2Gamma),
      least_(params.p1 + 1) {
  for (int step = 0; step < kSteps; ++step)
    penalty_[step] = params.p2Gamma <= 0
                         ? params.p2
                         : std::max(params.p1 + 1, params.p2 * params.p2Gamma / (params.p2Gamma + step));
  // A float quotient of integers below 2^24 truncates to the integer one;
  // checked on every step all the same.
  byDivision_ = params.p2Gamma > 0 && params.p2 > 0 && params.p2 * std::int64_t{params.p2Gamma} < (1 << 24);
  for (int step = 0; step < kSteps && byDivision_; ++step)
    byDivision_ =
        std::max(least_, static_cast<int>(numerator_ / static_cast<float>(gamma_ + step))) == penalty_[step];
}

void LargeJumps::Row(const FramePlanes& right, int y, int dy, int from, int p2, std::vector<int>& out) const {
  Row(right.GreyRow(y), right.GreyRow(y + dy), right.Width(), from, p2, out.data());
}

void LargeJumps::Row(const std::int16_t* grey, const std::int16_t* before, int width, int from, int p2,
                     int* out) const {
  // Pixels whose predecessor lies inside the row: first .. end - 1.
  const int first = std::clamp(-from, 0, width), end = std::clamp(width - from, first, width);
  std::fill(out, out + first, p2);
  std::fill(out + end, out + width, p2);
  if (byDivision_) {
    for (int x = first; x < end; ++x)
      out[x] = std::max(
          least_,
          static_cast<int>(numerator_ / static_cast<float>(gamma_ + std::abs(grey[x] - before[x + from]))));
  } else {
    for (int x = first; x < end; ++x) out[x] = penalty_[std::abs(grey[x] - before[x + from])];
  }
}

RowAggregation::Across::Across(const Geometry& geometry, const FramePlanes& right, const RefineParams& params,
                               int dy)
    : g_(geometry), right_(right), params_(params), dy_(dy), jumps_(params) {
  block_ = MakeRows(g_, g_.width,
                    {&rows_[0][0], &rows_[0][1], &rows_[1][0], &rows_[1][1], &rows_[2][0], &rows_[2][1]});
  for (int path = 0; path < 3; ++path) {
    for (int k = 0; k < 2; ++k) mins_[path][k].assign(static_cast<std::size_t>(g_.width), 0);
    p2_[path].assign(static_cast<std::size_t>(g_.width), params.p2);
  }
}

void RowAggregation::Across::Prepare(int y, bool fresh, RowPathsInput& in) {
  in.fresh = fresh;
  for (int k = 0; k < 3; ++k) {
    if (!fresh) jumps_.Row(right_, y, dy_, kAcrossFrom[k], params_.p2, p2_[k]);
    in.previousRow[k] = rows_[k][0].At(g_, 0);
    in.previousMin[k] = mins_[k][0].data();
    in.currentRow[k] = rows_[k][1].At(g_, 0);
    in.currentMin[k] = mins_[k][1].data();
    in.acrossP2[k] = p2_[k].data();
  }
}

void RowAggregation::Across::Advance() {
  for (int k = 0; k < 3; ++k) {
    std::swap(rows_[k][0], rows_[k][1]);
    std::swap(mins_[k][0], mins_[k][1]);
  }
}

namespace {

RowPathsInput PathsFor(const Geometry& g, const RefineParams& params, const std::uint16_t* cost,
                       const std::uint16_t* sumFrom, std::uint16_t* sum) {
  RowPathsInput in;
  in.width = g.width;
  in.entries = static_cast<std::size_t>(g.entries);
  in.cost = cost;
  in.sumFrom = sumFrom;
  in.sum = sum;
  in.layerStride = g.layerStride;
  in.layers = g.countY;
  in.p1 = params.p1;
  return in;
}

}  // namespace

void RowAggregation::Row(int y, bool fresh, std::uint16_t* cost, std::uint16_t* sum) {
  if (!cost) cost = cost_.At(g_, 0);
  if (!sum) sum = sum_.At(g_, 0);
  FormCosts(y, cost);
  // The sums start from nothing.
  RowPathsInput in = PathsFor(g_, params_, cost, nullptr, sum);
  // Along the row, from the left and from the right.
  in.along = true;
  for (int side = 0; side < 2; ++side) {
    jumps_.Row(right_, y, 0, side == 0 ? -1 : 1, params_.p2, alongP2_[side]);
    in.alongScratch[side] = along_[side].At(g_, 0);
    in.alongP2[side] = alongP2_[side].data();
  }
  // From the row below.
  upward_.Prepare(y, fresh, in);
  RowPaths(in);
  upward_.Advance();
}

RowAggregation::Downward::Downward(const Geometry& geometry, const FramePlanes& right,
                                   const RefineParams& params)
    : g_(geometry), params_(params), paths_(geometry, right, params, 1) {}

void RowAggregation::Downward::Row(int y, bool fresh, const std::uint16_t* cost, const std::uint16_t* sumFrom,
                                   std::uint16_t* sum) {
  RowPathsInput in = PathsFor(g_, params_, cost, sumFrom, sum);
  paths_.Prepare(y, fresh, in);
  RowPaths(in);
  paths_.Advance();
}

}  // namespace zorn::refine
