/*
 * Aggregates one thread's rows and hands each decided row's summed costs to a callback. The
 * forward aggregation runs up the rows once; with strips, it stores each row's matching and
 * aggregated costs in two rings. A downward pass then starts at the strip's top plus its settle
 * rows and runs back down to the strip's bottom, adding into a total that is decided row by row.
 * Restart resets only the row counters.
 */
#include "refine/strip_aggregation.h"

#include <algorithm>

namespace zorn::refine {

StripAggregation::StripAggregation(const Geometry& geometry, const FramePlanes& left,
                                   const FramePlanes& right, const RefineParams& params, int start, int first,
                                   int last, int stripRows)
    : g_(geometry),
      params_(params),
      start_(start),
      first_(first),
      last_(last),
      stripRows_(stripRows),
      forward_(geometry, left, right, params),
      nextForward_(start),
      nextDecided_(first) {
  // Without strips no rings are allocated, and Through decides each row from the forward sums
  // alone.
  if (stripRows_ <= 0) return;
  downward_ = std::make_unique<RowAggregation::Downward>(geometry, right, params);
  // The ring holds a strip and its settle rows, bottom .. settleTop, which never span more than
  // ringRows_ rows, so no two live rows share a slot.
  ringRows_ = stripRows_ + params.settleRows;
  rowLength_ = static_cast<std::size_t>(g_.width) * g_.entries + 2 * RowAggregation::kGuard;
  ringCost_ = FreshArray<std::uint16_t>(rowLength_ * ringRows_);
  ringSum_ = FreshArray<std::uint16_t>(rowLength_ * ringRows_);
  // Only the guards around each row are read before being written.
  for (int r = 0; r < ringRows_; ++r)
    for (auto* ring : {ringCost_.get(), ringSum_.get()}) {
      std::uint16_t* row = ring + static_cast<std::size_t>(r) * rowLength_;
      std::fill_n(row, RowAggregation::kGuard, kUnreachable);
      std::fill_n(row + rowLength_ - RowAggregation::kGuard, RowAggregation::kGuard, kUnreachable);
    }
  total_ = FreshArray<std::uint16_t>(rowLength_);
  std::fill_n(total_.get(), rowLength_, kUnreachable);
}

void StripAggregation::Restart(int start, int first, int last) {
  start_ = start;
  first_ = first;
  last_ = last;
  nextForward_ = start;
  nextDecided_ = first;
}

std::size_t StripAggregation::Bytes(const Geometry& g, int stripRows, int settleRows) {
  const std::size_t row = static_cast<std::size_t>(g.width) * g.entries * sizeof(std::uint16_t);
  if (stripRows <= 0) return RowAggregation::Bytes(g);
  // The forward rows, the downward paths, the two rings and a total, with
  // a row to spare that keeps the strip heights, and with them the results,
  // as they were when a scratch row was kept too.
  return RowAggregation::Bytes(g) + (6 + 2 * static_cast<std::size_t>(stripRows + settleRows) + 2) * row;
}

std::uint16_t* StripAggregation::RingRow(const Fresh<std::uint16_t>& ring, int y) {
  return ring.get() + static_cast<std::size_t>(y % ringRows_) * rowLength_ + RowAggregation::kGuard;
}

void StripAggregation::Through(int y, const Decide& decide) {
  if (stripRows_ <= 0) {
    while (nextDecided_ <= y) {
      const int row = nextForward_++;
      forward_.Row(row, row == start_);
      // Rows below first are only aggregated, which warms the paths up before any row is decided.
      if (row >= first_) decide(nextDecided_++, forward_.Sums());
    }
    return;
  }
  std::uint16_t* total = total_.get() + RowAggregation::kGuard;
  while (nextDecided_ <= y) {
    const int bottom = nextDecided_;
    const int top = std::min(last_, bottom + stripRows_ - 1);
    // For example, with stripRows 8 and settleRows 4 from bottom 0, top is 7 and settleTop 11; the
    // next strip starts at 8, and rows 8 .. 11 are not forwarded again.
    const int settleTop = std::min(g_.height - 1, top + params_.settleRows);
    for (; nextForward_ <= settleTop; ++nextForward_)
      forward_.Row(nextForward_, nextForward_ == start_, RingRow(ringCost_, nextForward_),
                   RingRow(ringSum_, nextForward_));
    for (int row = settleTop; row >= bottom; --row) {
      if (row > top) {
        // Above the strip the downward paths only settle: nothing is summed or decided there.
        downward_->Row(row, row == settleTop, RingRow(ringCost_, row), nullptr, nullptr);
        continue;
      }
      downward_->Row(row, row == settleTop, RingRow(ringCost_, row), RingRow(ringSum_, row), total);
      // Rows are decided from the strip's top down, as the downward paths reach them.
      decide(row, total);
    }
    nextDecided_ = top + 1;
  }
}

}  // namespace zorn::refine
