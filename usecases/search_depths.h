#pragma once
// The one place that decides which search fills the depth map and which
// offsets are known: the window, zorn-cli and the Python module all ask
// here, so a choice of search means the same in each and their files agree.

#include <cstdint>
#include <optional>
#include <vector>

#include "search/depth_search.h"
#include "state/working_state.h"
#include "view/depth_view.h"

namespace zorn {

struct DepthOptions {
  Engine engine = Engine::Fast;  // the defined search's engine; the refined one has its own
  int threads = 0;               // 0: every core
  bool refine = false;           // the refined search instead of the defined one
  // The refined search's pixels that fail its check from the left view, and
  // those the left frame cannot see at all: filled from the background, or
  // left without depth (+inf in the offsets, which the depth range reads).
  bool fill = true;
  // The refined search's planes over segments of the right frame, and its
  // jumps moved to the picture's edges: better depth on slanted and smooth
  // surfaces and at object edges, three to four times the time.
  bool planes = false;
};

// Searches the plan's rows with the chosen search, with SearchRows' contract
// (pump before each row, a cancel stops before the next one, the number of
// rows stored is returned).  `offsetX`, when given, receives the horizontal
// offset chosen at every right-frame pixel, W x H, top row first: whole
// numbers from the defined search, fractions from the refined one, and +inf
// in every row whose depth the search did not store: the defined search's
// border rows, and whatever a cancel left out.  A refined search that ran
// to the end stores every row of the frame.
// `confidence`, when given, receives the refined search's confidence of each
// pixel (RefineRows); the defined search has none and leaves it empty.
int SearchDepths(WorkingState& state, const SearchPlan& plan, const DepthOptions& options,
                 const SearchPump& pump = {}, std::vector<float>* offsetX = nullptr,
                 std::vector<std::uint16_t>* confidence = nullptr);

// The rows that a finished search left without depth are those of its
// border radius: R + 1 at the top and R at the bottom for the defined
// search, none for the refined one (nor for a depth map loaded from a file).
std::optional<int> BorderRadius(const SearchPlan& plan, const DepthOptions& options);

// The depths spread over `length`, known in every row but the border's and,
// when the search's offsets are given, wherever they are +inf; when its
// confidence is given, only where it measured the depth.  Arrays of another
// size than the frame's (a frame loaded since) are not used.
DepthRange DepthsFound(const WorkingState& state, int length, std::optional<int> borderRadius,
                       const std::vector<float>* offsetX = nullptr,
                       const std::vector<std::uint16_t>* confidence = nullptr);

}  // namespace zorn
