#include "search/depth_search.h"

#include "frames/view_math.h"
#include "view/depth_render.h"

namespace zorn {

int SearchLength(const WorkingState& state) {
  return Distance(std::int64_t{state.NearX} - state.FarX, std::int64_t{state.NearY} - state.FarY);
}

SearchVerdict JudgeSearchLength(int length) {
  if (length > kLongestSearch) return SearchVerdict::TooLong;
  if (length == 0) return SearchVerdict::Empty;
  return SearchVerdict::Accepted;
}

SearchPlan PlanSearch(int length, int brightness, int radius) {
  SearchPlan plan;
  plan.length = length;
  plan.contrast = 255 / length;
  plan.brightness = brightness;
  plan.radius = radius;
  return plan;
}

void StoreSearchedRow(WorkingState& state, const SearchPlan& plan, int y, const Offset* chosen) {
  for (int x = 0; x < state.FrameWidth; ++x) {
    const int depth =
        Distance(std::int64_t{chosen[x].x} - state.FarX, std::int64_t{chosen[x].y} - state.FarY);
    state.Depth(x, y) = depth;
    PutDepthPixel(state, x, y, GreyWord(depth, plan.brightness, plan.contrast));
  }
}

DepthSearch::DepthSearch(WorkingState& state, const SearchPlan& plan, Engine engine, int threads)
    : state_(state),
      plan_(plan),
      rows_(MakeRowSearch(state, plan, engine, threads)),
      chosen_(static_cast<std::size_t>(kMaxWidth)) {}

void DepthSearch::SearchRow(int y) {
  rows_->Row(y, chosen_.data());
  StoreSearchedRow(state_, plan_, y, chosen_.data());
}

}  // namespace zorn
