#pragma once
// The fast depth engine: the same offsets as the literal MatchRow, from
// running sums in both directions, SIMD across candidates and all cores.

#include <memory>

#include "search/depth_search.h"

namespace zorn {

// Column costs are kept in 16 bits, exact while (2R + 1) x 1275 < 65536;
// every radius the window allows is within that.
inline constexpr int kFastEngineMaxRadius = kMaxRadius;
static_assert((2 * kFastEngineMaxRadius + 1) * kMaxPixelCost < 65536);

bool FastEngineHandles(const SearchPlan& plan);

// How the engine divides its work.  Zero leaves a choice to the engine; the
// offsets it finds are the same whatever is chosen.
struct FastSearchSplit {
  int threads = 0;    // SearchThreads(threads) work on each block
  int blockRows = 0;  // rows worked out ahead at a time; 0: sized from the rate so far
  int shares = 0;     // column shares of a block, taken by whichever thread is free
};

// The engine keeps its buffers in the search scratch (the column cache's
// memory), so a search allocates nothing; it holds the scratch while it lives.
std::unique_ptr<RowSearch> MakeFastRowSearch(WorkingState& state, const SearchPlan& plan,
                                             const FastSearchSplit& split);

}  // namespace zorn
