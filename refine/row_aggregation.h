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

// Across a step in brightness a jump in depth is likelier: the large-jump
// penalty shrinks with the grey step between a pixel and its predecessor,
// p2 * gamma / (gamma + step), never below p1 + 1.
class LargeJumps {
 public:
  explicit LargeJumps(const RefineParams& params);
  // out[x]: the large jump into pixel x of row y from x + from of row y + dy.
  void Row(const FramePlanes& right, int y, int dy, int from, int p2, std::vector<int>& out) const;

 private:
  static constexpr int kSteps = 256;
  int penalty_[kSteps];
};

class RowAggregation {
 public:
  // A row of candidates with readable guard entries before and after it.
  struct Buffer {
    std::vector<std::uint16_t> values;
    std::uint16_t* At(const Geometry& g, int x) {
      return values.data() + kGuard + static_cast<std::size_t>(x) * g.entries;
    }
  };

  RowAggregation(const Geometry& geometry, const FramePlanes& left, const FramePlanes& right,
                 const RefineParams& params);

  // Bytes a RowAggregation holds for this geometry.
  static std::size_t Bytes(const Geometry& geometry);

  // Aggregates row y; `fresh` starts the paths from below anew (the first
  // row of a share).  Its matching costs and aggregated costs go to `cost`
  // and `sum` (W x entries each, readable a guard beyond either end), or
  // when those are null stay here: Costs() and Sums().
  void Row(int y, bool fresh, std::uint16_t* cost = nullptr, std::uint16_t* sum = nullptr);
  const std::uint16_t* Sums() const { return sum_.data() + kGuard; }
  const std::uint16_t* Costs() const { return cost_.values.data() + kGuard; }

  // The three paths from the row above (straight, from the left, from the
  // right), for a pass down the rows: added to `sum`, `fresh` at the top.
  class Downward {
   public:
    Downward(const Geometry& geometry, const FramePlanes& right, const RefineParams& params);
    void Row(int y, bool fresh, const std::uint16_t* cost, std::uint16_t* sum);

   private:
    const Geometry& g_;
    const FramePlanes& right_;
    RefineParams params_;
    std::vector<int> p2_;
    LargeJumps jumps_;
    Buffer paths_[3][2];
    std::vector<int> pathMin_[3][2];
  };
  static constexpr std::size_t kGuard = 64;

 private:
  static Buffer MakeRow(const Geometry& g, std::size_t pixels);
  void FormCosts(int y, std::uint16_t* cost);
  // From the row before (below, or above for Downward): one of the paths.
  static void Across(const Geometry& g, const FramePlanes& right, const RefineParams& params,
                     const LargeJumps& jumps, int y, int dy, bool fresh, int from, const std::uint16_t* cost,
                     std::uint16_t* sum, Buffer* rows, std::vector<int>* mins, std::vector<int>& p2);

  const Geometry& g_;
  const FramePlanes& left_;
  const FramePlanes& right_;
  RefineParams params_;
  int invalidCost_;
  Buffer cost_;
  std::vector<std::uint16_t> sum_;
  Buffer along_;         // two pixels: the path along the row
  std::vector<int> p2_;  // the large jump into each pixel of the row
  LargeJumps jumps_;
  Buffer upward_[3][2];  // [straight, from the left, from the right][below, current]
  std::vector<int> upwardMin_[3][2];
};

}  // namespace zorn::refine
