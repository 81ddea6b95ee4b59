#pragma once
// Semi-global aggregation one row at a time, five paths: along the row both
// ways, and from the row below straight and on both diagonals.  Only the
// path costs of the row below are kept, so memory grows with one row of
// candidates, never with the height of the frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "refine/refine_geometry.h"
#include "refine/refine_planes.h"
#include "refine/refined_search.h"

namespace zorn::refine {

class RowAggregation {
 public:
  RowAggregation(const Geometry& geometry, const FramePlanes& left, const FramePlanes& right,
                 const RefineParams& params);

  // Bytes a RowAggregation holds for this geometry.
  static std::size_t Bytes(const Geometry& geometry);

  // Aggregates row y; `fresh` starts the paths from below anew (the first
  // row of a share).  Sums() then holds the row's aggregated costs.
  void Row(int y, bool fresh);
  const std::uint16_t* Sums() const { return sum_.data() + kGuard; }

 private:
  // A row of candidates with readable guard entries before and after it.
  static constexpr std::size_t kGuard = 64;
  struct Buffer {
    std::vector<std::uint16_t> values;
    std::uint16_t* At(const Geometry& g, int x) {
      return values.data() + kGuard + static_cast<std::size_t>(x) * g.entries;
    }
  };
  Buffer MakeRow(std::size_t pixels) const;
  void Costs(int y);
  int LargeJump(int y, int x, int fromX, int fromY) const;

  const Geometry& g_;
  const FramePlanes& left_;
  const FramePlanes& right_;
  RefineParams params_;
  int invalidCost_;
  Buffer cost_;
  std::vector<std::uint16_t> sum_;
  Buffer along_;         // two pixels: the path along the row
  std::vector<int> p2_;  // the large jump into each pixel of the row
  Buffer upward_[3][2];  // [straight, from the left, from the right][below, current]
  std::vector<int> upwardMin_[3][2];
};

}  // namespace zorn::refine
