/*
 * Runs the defined or the refined search, as DepthOptions chooses, and makes the offset array read
 * +inf in every row the search did not store. It then builds a DepthRange from the search's border
 * rows and from the offset and confidence arrays. DepthsFound uses those arrays only when they
 * hold exactly W × H values, so arrays from an earlier frame size are ignored.
 */
#include "usecases/search_depths.h"

#include <algorithm>
#include <limits>

#include "refine/fresh_arrays.h"
#include "refine/refined_search.h"

namespace zorn {
namespace {

// Unknown everywhere but in the rows [first, first + rows) of bottom-up y.
void ForgetUnstoredRows(const WorkingState& state, int first, int rows, std::vector<float>& offsetX) {
  // The array is top row first while `first` counts bottom-up. With height 5, first 1 and rows 2,
  // y 1 and 2 (array rows 3 and 2) are kept, and array rows 4, 1 and 0 become +inf.
  const std::size_t width = state.FrameWidth;
  // Resizing first makes a shorter array from the defined search W × H; only the new elements
  // start at +inf.
  offsetX.resize(width * state.FrameHeight, std::numeric_limits<float>::infinity());
  for (int y = 0; y < state.FrameHeight; ++y)
    if (y < first || y >= first + rows)
      std::fill_n(offsetX.begin() + static_cast<std::ptrdiff_t>((state.FrameHeight - 1 - y) * width), width,
                  std::numeric_limits<float>::infinity());
}

}  // namespace

int SearchDepths(WorkingState& state, const SearchPlan& plan, const DepthOptions& options,
                 const SearchPump& pump, std::vector<float>* offsetX,
                 std::vector<std::uint16_t>* confidence) {
  // Cleared first so that the defined search leaves it empty, and DepthsFound's size check then
  // skips it.
  if (confidence) confidence->clear();
  int rows = 0;
  if (options.refine) {
    // RefineRows leaves the values alone when it has no row to search.
    if (offsetX) {
      const std::size_t pixels = static_cast<std::size_t>(state.FrameWidth) * state.FrameHeight;
      // The vector is emptied before the reservation so that it gets a fresh buffer, whose address
      // is handed to AdviseHugePages. The following assign stays within capacity and keeps that
      // buffer.
      if (offsetX->capacity() < pixels) {
        // A large frame's offsets in huge pages, as the search's own arrays.
        offsetX->clear();
        offsetX->reserve(pixels);
        refine::AdviseHugePages(offsetX->data(), pixels * sizeof(float));
      }
      // +inf everywhere, so any row RefineRows never reaches reads as unknown.
      offsetX->assign(pixels, std::numeric_limits<float>::infinity());
    }
    RefineParams params;
    params.fill = options.fill;
    params.planes = options.planes;
    // Edges follow the same switch as planes; DepthOptions.planes covers both.
    params.edges = options.planes;
    rows = RefineRows(state, plan, options.threads, pump, offsetX, params, confidence);
  } else {
    rows = SearchRows(state, plan, options.engine, options.threads, pump, offsetX);
  }
  // Only a refined search that stored every plan row keeps the whole array. With plan rows 2 to 9,
  // it must return 8; any other result forgets the unstored rows.
  if (offsetX && !(options.refine && rows == plan.LastRow(state) - plan.FirstRow() + 1))
    ForgetUnstoredRows(state, plan.FirstRow(), rows, *offsetX);
  return rows;
}

std::optional<int> BorderRadius(const SearchPlan& plan, const DepthOptions& options) {
  // The refined search leaves no border rows, so no radius makes DepthsFound count every row.
  if (options.refine) return std::nullopt;
  return plan.radius;
}

DepthRange DepthsFound(const WorkingState& state, int length, std::optional<int> borderRadius,
                       const std::vector<float>* offsetX, const std::vector<std::uint16_t>* confidence) {
  DepthRange range = borderRadius ? SearchedDepths(state, length, *borderRadius)
                                  : DepthRange{length, 0, state.FrameHeight - 1};
  const std::size_t pixels = static_cast<std::size_t>(state.FrameWidth) * state.FrameHeight;
  // Arrays of another size than the current frame are left out of the range.
  if (offsetX && offsetX->size() == pixels) range.offsetX = offsetX->data();
  if (confidence && confidence->size() == pixels) range.confidence = confidence->data();
  return range;
}

}  // namespace zorn
