#pragma once
// Semi-global aggregation one row at a time, five paths: along the row both
// ways, and from the row below straight and on both diagonals.  Only the
// path costs of the row below are kept, so memory grows with one row of
// candidates, never with the height of the frame.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "refine/fresh_arrays.h"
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
  // The same of two grey rows of `width` pixels (0..255): into pixel x of
  // `grey` from x + from of `before`, p2 where that lies outside the row.
  void Row(const std::int16_t* grey, const std::int16_t* before, int width, int from, int p2, int* out) const;

 private:
  static constexpr int kSteps = 256;
  int penalty_[kSteps];
  // The penalty worked out in floats, in a loop the compiler turns into
  // vector code, where that gives every entry of penalty_ (a table lookup
  // does not vectorise): p2 * gamma (exact in a float), gamma, p1 + 1.
  bool byDivision_ = false;
  float numerator_ = 0.0f;
  int gamma_ = 0;
  int least_ = 0;
};

class RowAggregation {
 public:
  // A row of candidates with readable guard entries before and after it.
  struct Buffer {
    std::uint16_t* values = nullptr;
    std::uint16_t* At(const Geometry& g, int x) const {
      return values + kGuard + static_cast<std::size_t>(x) * g.entries;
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
  const std::uint16_t* Sums() const { return sum_.At(g_, 0); }
  const std::uint16_t* Costs() const { return cost_.At(g_, 0); }

  // The three paths from the row before (below, or above for a pass down
  // the rows): straight, from x - 1 and from x + 1.
  class Across {
   public:
    Across(const Geometry& geometry, const FramePlanes& right, const RefineParams& params, int dy);
    // Their part of `in` for row y, and the large jumps into its pixels.
    void Prepare(int y, bool fresh, RowPathsInput& in);
    // Row y's path costs become the row before's.
    void Advance();

   private:
    const Geometry& g_;
    const FramePlanes& right_;
    RefineParams params_;
    int dy_;
    LargeJumps jumps_;
    Fresh<std::uint16_t> block_;
    Buffer rows_[3][2];  // [path][before, current], in block_
    std::vector<int> mins_[3][2];
    std::vector<int> p2_[3];
  };

  // The three paths from the row above, for a pass down the rows, `fresh`
  // at the top: added to `sumFrom`, into `sum` (null: rows where the paths
  // only settle).
  class Downward {
   public:
    Downward(const Geometry& geometry, const FramePlanes& right, const RefineParams& params);
    void Row(int y, bool fresh, const std::uint16_t* cost, const std::uint16_t* sumFrom, std::uint16_t* sum);

   private:
    const Geometry& g_;
    RefineParams params_;
    Across paths_;
  };
  static constexpr std::size_t kGuard = 64;

 private:
  // Rows of `pixels` each, every entry unreachable, in one block (first
  // touched in huge pages where rows are large).
  static Fresh<std::uint16_t> MakeRows(const Geometry& g, std::size_t pixels,
                                       std::initializer_list<Buffer*> rows);
  void FormCosts(int y, std::uint16_t* cost);
  void ChargeRow(std::uint16_t* layer, int charge) const;

  const Geometry& g_;
  const FramePlanes& left_;
  const FramePlanes& right_;
  RefineParams params_;
  int invalidCost_;
  std::vector<std::uint16_t> invalidLayer_;  // a layer's costs where the left row lies outside the frame
  Fresh<std::uint16_t> block_, alongBlock_;
  Buffer cost_, sum_;  // in block_
  Buffer along_[2];  // in alongBlock_, two pixels each: the paths along the row, from the left and the right
  std::vector<int> alongP2_[2];  // the large jump into each pixel of the row along it
  LargeJumps jumps_;
  Across upward_;
};

}  // namespace zorn::refine
