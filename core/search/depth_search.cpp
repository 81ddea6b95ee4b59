/*
 * Plans a depth search of the frame pair and runs it row by row. PlanSearch gathers the area,
 * length and radius, and writes a refusal when the search cannot run. SearchRows builds a
 * DepthSearch and calls the pump before each row. It stops early when CancelRequested is set.
 * DepthSearch takes each row's chosen offsets from a RowSearch, turns them into depths and
 * optional grey pixels, and holds the depths of up to kHeldRows rows. Publish then copies the held
 * rows into the column-ordered depth map.
 */
#include "search/depth_search.h"

#include <limits>

#include "search/area_depths.h"
#include "state/sizes.h"

namespace zorn {

int SearchLength(Offset farOffset, Offset nearOffset) {
  // Both differences are widened to 64 bits before subtracting, so even opposite extreme offsets
  // cannot overflow.
  return Distance(std::int64_t{nearOffset.x} - farOffset.x, std::int64_t{nearOffset.y} - farOffset.y);
}

namespace {

std::string SizeText(FrameExtent size) { return zorn::SizeText(size.width, size.height); }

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
  // An empty area is checked only after the size checks, so a size mismatch is the message given
  // even when the length is zero.
  if (length == 0) return kEmptyMessage;
  if (radius < kMinRadius || radius > kMaxRadius)
    return "Радиус окна должен быть от " + std::to_string(kMinRadius) + " до " + std::to_string(kMaxRadius) +
           ", а задан " + std::to_string(radius);
  return {};
}

}  // namespace

SearchPlan PlanSearch(const WorkingState& state, const SearchParams& params) {
  SearchPlan plan;
  plan.area = AreaBetween(params.farOffset, params.nearOffset);
  plan.length = SearchLength(params.farOffset, params.nearOffset);
  plan.brightness = params.brightness;
  plan.livePicture = params.livePicture;
  plan.radius = params.radius;
  plan.refusal = Refusal(state, plan.length, params.radius);
  // This runs only with an empty refusal, so the length is nonzero here; D = 10 gives K = 25.
  if (plan.refusal.empty()) plan.contrast = 255 / plan.length;
  return plan;
}

int SearchRows(WorkingState& state, const SearchPlan& plan, Engine engine, int threads,
               const SearchPump& pump, std::vector<float>* offsetX) {
  state.CancelRequested = false;
  if (offsetX)
    offsetX->assign(static_cast<std::size_t>(state.FrameWidth) * state.FrameHeight,
                    std::numeric_limits<float>::infinity());
  DepthSearch search(state, plan, engine, threads, offsetX);
  const std::function<void()> publish = [&search] { search.Publish(); };
  int searched = 0;
  for (int y = plan.FirstRow(); y <= plan.LastRow(state); ++y, ++searched) {
    if (pump) pump(y, publish);
    // The break comes before the increment, so a row stopped by a cancel is not counted in the
    // result.
    if (state.CancelRequested) break;
    search.SearchRow(y);
  }
  return searched;
}

namespace {

// Rows whose depths are held back at most: a band of them goes into the
// columns of the map as short runs.
constexpr int kHeldRows = 16;

}  // namespace

DepthSearch::DepthSearch(WorkingState& state, const SearchPlan& plan, Engine engine, int threads,
                         std::vector<float>* offsetX)
    : state_(state),
      rows_(MakeRowSearch(state, plan, engine, threads)),
      depths_(std::make_unique<AreaDepths>(plan)),
      chosen_(static_cast<std::size_t>(kMaxWidth)),
      offsetX_(offsetX),
      livePicture_(plan.livePicture),
      held_(static_cast<std::size_t>(kHeldRows) * state.FrameWidth) {}

// Publishing here stores rows searched before a cancel or an exception.
DepthSearch::~DepthSearch() { Publish(); }

void DepthSearch::SearchRow(int y) {
  // Held rows must be consecutive to be copied as one run per column. With rows 5..7 held, asking
  // for row 9 publishes them first.
  if (heldCount_ == kHeldRows || (heldCount_ > 0 && y != heldFirst_ + heldCount_)) Publish();
  rows_->Row(y, chosen_.data());
  HoldRow(y);
}

void DepthSearch::HoldRow(int y) {
  if (heldCount_ == 0) heldFirst_ = y;
  std::int32_t* depths = held_.data() + static_cast<std::size_t>(heldCount_++) * state_.FrameWidth;
  for (int x = 0; x < state_.FrameWidth; ++x) {
    const ChoiceDepth choice = depths_->Of(chosen_[x]);
    depths[x] = choice.depth;
    if (livePicture_) PutDepthPixel(state_, x, y, choice.grey);
  }
  if (offsetX_) {
    // y counts from the bottom but offsetX is stored top row first: with H = 100, row 0 lands in
    // stored row 99.
    float* row = offsetX_->data() + static_cast<std::size_t>(state_.FrameHeight - 1 - y) * state_.FrameWidth;
    for (int x = 0; x < state_.FrameWidth; ++x) row[x] = static_cast<float>(chosen_[x].x);
  }
}

void DepthSearch::Publish() {
  if (heldCount_ == 0) return;
  const std::size_t width = state_.FrameWidth;
  for (int x = 0; x < state_.FrameWidth; ++x) {
    // This relies on successive rows of one column lying next to each other, so r steps through
    // the band.
    std::int32_t* column = &state_.Depth(x, heldFirst_);
    for (int r = 0; r < heldCount_; ++r) column[r] = held_[r * width + x];
  }
  // Resetting the count makes a second Publish, as from the destructor, do nothing.
  heldCount_ = 0;
}

}  // namespace zorn
