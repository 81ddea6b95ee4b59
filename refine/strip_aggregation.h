#pragma once
// One thread's share of rows aggregated in strips.  Eight paths: the five
// from below and along the row run up the rows once, keeping the matching
// and aggregated costs of a strip; the three from above then run down the
// strip, starting a few rows above it so that they have settled when they
// reach it.  Five paths (too little memory for a strip) decide each row as
// soon as it is aggregated.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "refine/fresh_arrays.h"
#include "refine/row_aggregation.h"

namespace zorn::refine {

class StripAggregation {
 public:
  using Decide = std::function<void(int y, const std::uint16_t* sums)>;

  // Rows start .. last are aggregated, first .. last decided; `stripRows` 0
  // takes five paths.
  StripAggregation(const Geometry& geometry, const FramePlanes& left, const FramePlanes& right,
                   const RefineParams& params, int start, int first, int last, int stripRows);

  // Starts over on rows start .. last, first .. last decided: nothing from
  // the rows before is read again.
  void Restart(int start, int first, int last);

  // Bytes held for a strip of `stripRows` (0: five paths).
  static std::size_t Bytes(const Geometry& geometry, int stripRows, int settleRows);

  // Works on until row y (first <= y <= last) has been decided, deciding
  // every row up to it (within a strip from the top down).
  void Through(int y, const Decide& decide);

 private:
  std::uint16_t* RingRow(const Fresh<std::uint16_t>& ring, int y);

  const Geometry& g_;
  RefineParams params_;
  int start_, first_, last_, stripRows_;
  RowAggregation forward_;
  std::unique_ptr<RowAggregation::Downward> downward_;
  int ringRows_ = 0;
  std::size_t rowLength_ = 0;
  // The rings: every row is written before it is read (FreshArray).
  Fresh<std::uint16_t> ringCost_, ringSum_;
  Fresh<std::uint16_t> total_;
  int nextForward_;
  int nextDecided_;
};

}  // namespace zorn::refine
