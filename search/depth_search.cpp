#include "search/depth_search.h"

#include "view/depth_render.h"

namespace zorn {

int SearchLength(const WorkingState& state) {
  return Distance(std::int64_t{state.NearX} - state.FarX, std::int64_t{state.NearY} - state.FarY);
}

namespace {

std::string SizeText(FrameExtent size) {
  return std::to_string(size.width) + " × " + std::to_string(size.height);
}

// A search compares the right frame with the left one pixel for pixel: a left
// frame of another size would be read beyond its own picture.
std::string Refusal(const WorkingState& state, int length, int radius) {
  if (length > kLongestSearch) return kTooLongMessage;
  if (state.LeftSize != state.RightSize)
    return "Кадры разного размера: левый " + SizeText(state.LeftSize) + ", правый " +
           SizeText(state.RightSize) + ". Загрузите пару кадров одного размера";
  // A depth map loaded at another size sets the size in use; the frames keep
  // theirs, and searching them at the map's size reads beyond their pictures.
  if (state.RightSize != FrameExtent{state.FrameWidth, state.FrameHeight})
    return "Размер карты глубины " + SizeText({state.FrameWidth, state.FrameHeight}) +
           " не совпадает с размером кадров " + SizeText(state.RightSize) + ". Загрузите кадры заново";
  if (length == 0) return kEmptyMessage;
  if (radius < kMinRadius || radius > kMaxRadius)
    return "Радиус окна должен быть от " + std::to_string(kMinRadius) + " до " + std::to_string(kMaxRadius) +
           ", а задан " + std::to_string(radius);
  return {};
}

}  // namespace

SearchPlan PlanSearch(const WorkingState& state, int brightness, int radius) {
  SearchPlan plan;
  plan.length = SearchLength(state);
  plan.brightness = brightness;
  plan.radius = radius;
  plan.refusal = Refusal(state, plan.length, radius);
  if (plan.refusal.empty()) plan.contrast = 255 / plan.length;
  return plan;
}

int SearchRows(WorkingState& state, const SearchPlan& plan, Engine engine, int threads, const RowPump& pump) {
  state.CancelRequested = false;
  DepthSearch search(state, plan, engine, threads);
  int searched = 0;
  for (int y = plan.FirstRow(); y <= plan.LastRow(state); ++y, ++searched) {
    if (pump) pump(y);
    if (state.CancelRequested) break;
    search.SearchRow(y);
  }
  return searched;
}

// Neighbouring pixels mostly choose the same offset, so a depth and its grey
// are formed once for each run of equal choices.
void StoreSearchedRow(WorkingState& state, const SearchPlan& plan, int y, const Offset* chosen) {
  int depth = 0;
  std::uint32_t grey = 0;
  for (int x = 0; x < state.FrameWidth; ++x) {
    if (x == 0 || !(chosen[x] == chosen[x - 1])) {
      depth = Distance(std::int64_t{chosen[x].x} - state.FarX, std::int64_t{chosen[x].y} - state.FarY);
      grey = GreyWord(depth, plan.brightness, plan.contrast);
    }
    state.Depth(x, y) = depth;
    PutDepthPixel(state, x, y, grey);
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
