#include "refine/search_depths.h"

#include <limits>

#include "refine/refined_search.h"

namespace zorn {

int SearchDepths(WorkingState& state, const SearchPlan& plan, const DepthOptions& options,
                 const SearchPump& pump, std::vector<float>* offsetX) {
  if (options.refine) {
    // RefineRows leaves the values alone when it has no row to search.
    if (offsetX)
      offsetX->assign(static_cast<std::size_t>(state.FrameWidth) * state.FrameHeight,
                      std::numeric_limits<float>::infinity());
    return RefineRows(state, plan, options.threads, pump, offsetX);
  }
  return SearchRows(state, plan, options.engine, options.threads, pump, offsetX);
}

}  // namespace zorn
