#pragma once
// The one place that decides which search fills the depth map and which
// offsets are known: the window, zorn-cli and the Python module all ask
// here, so a choice of search means the same in each and their files agree.

#include <vector>

#include "search/depth_search.h"
#include "state/working_state.h"

namespace zorn {

struct DepthOptions {
  Engine engine = Engine::Fast;  // the defined search's engine; the refined one has its own
  int threads = 0;               // 0: every core
  bool refine = false;           // the refined search instead of the defined one
};

// Searches the plan's rows with the chosen search, with SearchRows' contract
// (pump before each row, a cancel stops before the next one, the number of
// rows stored is returned).  `offsetX`, when given, receives the horizontal
// offset chosen at every right-frame pixel, W x H, top row first: whole
// numbers from the defined search, fractions from the refined one, and +inf
// in every row whose depth the search did not store.  The refined search
// fits the rows beyond the searched ones too, but a depth map has none
// there, and the offsets say what the depth map says.
int SearchDepths(WorkingState& state, const SearchPlan& plan, const DepthOptions& options,
                 const SearchPump& pump = {}, std::vector<float>* offsetX = nullptr);

}  // namespace zorn
