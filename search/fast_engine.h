#pragma once
// The fast depth engine: the same offsets as the literal MatchRow, from
// running sums in both directions, SIMD across candidates and all cores.

#include <memory>

#include "search/depth_search.h"

namespace zorn {

// Column costs are kept in 16 bits, exact while (2R + 1) x 1275 < 65536;
// every radius the window allows is within that.
inline constexpr int kFastEngineMaxRadius = 20;

bool FastEngineHandles(const SearchPlan& plan);

// The engine keeps its buffers in the working state's CostCache, so a search
// allocates nothing; the cache must not be used by another search meanwhile.
// threads <= 0 means every core.
std::unique_ptr<RowSearch> MakeFastRowSearch(WorkingState& state, const SearchPlan& plan, int threads);

}  // namespace zorn
