#include "refine/refined_search.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "refine/edge_snap.h"
#include "refine/refine_geometry.h"
#include "refine/refine_planes.h"
#include "refine/row_aggregation.h"
#include "refine/row_choice.h"
#include "refine/row_median.h"
#include "refine/segment_planes.h"
#include "refine/strip_aggregation.h"
#include "search/area_depths.h"
#include "search/search_threads.h"
#include "search/tbb_handoff.h"

namespace zorn {
namespace {

using refine::Geometry;
using refine::RowAggregation;
using refine::RowChoice;
using refine::StripAggregation;

// The aggregation rows of all threads together stay within this, whatever
// the area: a large two-dimensional area runs on fewer threads.
constexpr std::size_t kAggregationBudget = std::size_t{560} << 20;
// Strips are sized as if this many shares were at work at once, so that the
// strip height, and with it every result, never follows the thread count.
constexpr int kPlannedShares = 4;
// Rows whose depths are held back and stored into the column-major map together.
constexpr int kHeldRows = 16;
// Strips thinner than this would spend more on settling the paths from
// above than on the strip itself.
constexpr int kThinnestStrip = 16;
// The frame is cut into one of these many shares: counts that split evenly
// among 2, 3 or 4 threads.  Each share above the first pays a warm-up, so
// beyond two shares every share keeps kRowsPerShare, and no share is ever
// thinner than kLeastShareRows.
constexpr int kShareCounts[] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64};
constexpr int kLeastShareRows = 128;
constexpr int kRowsPerShare = 256;

// Everything the threads share: the chosen entries and fitted offsets of
// every row, and which rows are done.  Every row's entries are written
// before they are read (FreshArray: no page of them is cleared twice).
struct SharedRows {
  SharedRows(const Geometry& g, int height, bool withConfidence, bool withChecked)
      : pixels(static_cast<std::size_t>(g.width) * height),
        entry(refine::FreshArray<std::int32_t>(pixels)),
        fitted(refine::FreshArray<float>(pixels)),
        confidence(withConfidence ? refine::FreshArray<std::uint16_t>(pixels) : nullptr),
        checked(withChecked ? refine::FreshArray<std::uint8_t>(pixels) : nullptr),
        done(new std::atomic<bool>[static_cast<std::size_t>(height)]) {
    for (int y = 0; y < height; ++y) done[y].store(false, std::memory_order_relaxed);
  }
  std::size_t pixels;
  refine::Fresh<std::int32_t> entry;        // [y][x]
  refine::Fresh<float> fitted;              // [y][x]
  refine::Fresh<std::uint16_t> confidence;  // [y][x], when asked for
  refine::Fresh<std::uint8_t> checked;      // [y][x], with planes: passed the check from the left view
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable rowDone;
};

// A share of the rows, first .. last, worked out by one thread from row
// `start` (below `first` while the paths from below settle).  The shares
// decide every row of the frame: the depth map takes the searched ones, the
// fitted offsets all of them.  They depend on the frame and the parameters
// alone; whichever thread is free takes the next one nobody has taken.
struct Share {
  int start = 0;
  int first = 0;
  int last = 0;
  int next = 0;               // the first row not yet decided
  std::atomic<int> owner{0};  // 0 nobody yet, 1 a worker, 2 the calling thread
  std::unique_ptr<StripAggregation> aggregation;
  std::unique_ptr<RowChoice> choice;
};

constexpr int kWorker = 1;
constexpr int kCaller = 2;

// The area with `reach` more horizontal offsets at either end.
SearchArea Widened(SearchArea area, int reach) {
  const int outward = area.farOffset.x <= area.nearOffset.x ? reach : -reach;
  area.farOffset.x -= outward;
  area.nearOffset.x += outward;
  area.countX += 2 * reach;
  return area;
}

class Refiner {
 public:
  Refiner(WorkingState& state, const SearchPlan& plan, int threads, const RefineParams& params,
          bool withConfidence)
      : state_(state),
        plan_(plan),
        params_(params),
        threads_(SearchThreads(threads)),
        allowance_(threads_),
        geometry_(state, Widened(plan.area, params.reachBeyond), refine::KernelLanes()),
        planes_(state, threads_),
        rows_(geometry_, state.FrameHeight, withConfidence, params.planes),
        depths_(plan),
        held_(refine::FreshArray<std::int32_t>(static_cast<std::size_t>(kHeldRows) * geometry_.width)),
        medianEntry_(static_cast<std::size_t>(geometry_.width)),
        medianFitted_(static_cast<std::size_t>(geometry_.width)) {
    const std::size_t perShare = RowAggregation::Bytes(geometry_);
    const int byMemory = static_cast<int>(std::max<std::size_t>(1, kAggregationBudget / perShare));
    // Eight paths keep a strip of rows: thinner strips where rows are large,
    // five paths where not even a thin one fits.
    if (params.paths == 8) {
      const std::size_t share = kAggregationBudget / std::min(kPlannedShares, byMemory);
      for (int rows = params.stripRows; rows >= kThinnestStrip; rows /= 2)
        if (StripAggregation::Bytes(geometry_, rows, params.settleRows) <= share) {
          stripRows_ = rows;
          break;
        }
    }
    const std::size_t held = StripAggregation::Bytes(geometry_, stripRows_, params.settleRows);
    const int atOnce = static_cast<int>(std::max<std::size_t>(1, kAggregationBudget / held));
    threads_ = std::min(threads_, atOnce);
    if (!OnCallingThread()) arena_.initialize(threads_);
    CutShares(byMemory);
  }

  int Run(const SearchPump& pump, std::vector<float>* offsetX, std::vector<std::uint16_t>* confidence) {
    const std::size_t pixels = static_cast<std::size_t>(geometry_.width) * geometry_.height;
    if (offsetX) offsetX->assign(pixels, std::numeric_limits<float>::infinity());
    confidence_ = confidence;
    if (confidence_) confidence_->assign(pixels, 0);
    int stored = 0;
    if (OnCallingThread()) {
      stored = Drive(pump, offsetX);
      Publish();
      return stored;
    }
    handOff_.Out();
    arena_.execute([&] {
      handOff_.In();
      const int workers = std::min<int>(threads_, static_cast<int>(shares_.size())) - 1;
      for (int w = 0; w < workers; ++w) {
        tbb::task_handle task = group_.defer([this] {
          TbbHandOff::TaskStarts();
          handOff_.In();
          Work();
          handOff_.Back();
        });
        TbbHandOff::TaskBuilt();
        group_.run(std::move(task));
      }
      stored = Drive(pump, offsetX);
      rows_.stop.store(true);
      group_.wait();
      handOff_.Joined();
      handOff_.Back();
    });
    handOff_.Joined();
    Publish();
    return stored;
  }

 private:
  // The calling thread's part: the rows in order, each stored once decided
  // by whichever thread; returns how many were stored.
  int Drive(const SearchPump& pump, std::vector<float>* offsetX) {
    const int first = plan_.FirstRow(), last = plan_.LastRow(state_);
    const std::function<void()> publish = [this] { Publish(); };
    int stored = 0;
    for (int y = first; y <= last; ++y) {
      if (pump) pump(y, publish);
      if (state_.CancelRequested) break;
      Ensure(y);
      if (!AfterEveryRow()) StoreRow(y, offsetX);
      ++stored;
    }
    const bool complete = stored == last - first + 1;
    // The planes and the edges need every row decided; a cancelled search
    // stores what it decided without them.
    if (AfterEveryRow()) {
      if (complete) RefineDecided();
      StoreRows(first, first + stored - 1, offsetX);
    }
    // The rows beyond the searched ones get their depths too, once the
    // search has gone all the way: their windows are clipped at the
    // frame's edge, the costs and paths are those of every other row.
    if (complete) {
      StoreRows(0, first - 1, offsetX);
      StoreRows(last + 1, geometry_.height - 1, offsetX);
    }
    return stored;
  }

  // The shares: as many as kShareCounts allows, one alone when memory lets
  // only one be at work at once.  The first share starts at
  // row 0, the others pay a warm-up: shares above the first are made a
  // little shorter.
  void CutShares(int byMemory) {
    const int rows = geometry_.height;
    int count = 1;
    if (byMemory > 1)
      for (int c : kShareCounts)
        if (rows / c >= kLeastShareRows && c <= std::max(2, rows / kRowsPerShare)) count = c;
    const int each = (rows + (count - 1) * params_.warmupRows) / count;
    int from = 0;
    for (int s = 0; s < count; ++s) {
      auto share = std::make_unique<Share>();
      share->first = from;
      share->next = from;
      share->last =
          s + 1 == count ? rows - 1 : std::min(rows - 1, from + each - (s == 0 ? 0 : params_.warmupRows) - 1);
      share->start = s == 0 ? 0 : std::max(0, from - params_.warmupRows);
      from = share->last + 1;
      shares_.push_back(std::move(share));
    }
  }

  // Works the share on until row y is decided; every row decided is marked
  // done, and with its last row the share's aggregation is left for the next.
  void Aggregate(Share& share, int y) {
    if (!share.aggregation) TakeAggregation(share);
    share.aggregation->Through(y, [&](int row, const std::uint16_t* sums) {
      const std::size_t at = static_cast<std::size_t>(row) * geometry_.width;
      share.choice->Choose(sums, rows_.entry.get() + at, rows_.fitted.get() + at,
                           rows_.confidence ? rows_.confidence.get() + at : nullptr,
                           rows_.checked ? rows_.checked.get() + at : nullptr);
      // A strip is decided from its top down: the share is through it only at its top.
      share.next = std::max(share.next, row + 1);
      std::lock_guard lock(rows_.mutex);
      rows_.done[row].store(true, std::memory_order_release);
      rows_.rowDone.notify_all();
    });
    if (share.next > share.last) {
      std::lock_guard lock(spareMutex_);
      spare_.push_back({std::move(share.aggregation), std::move(share.choice)});
    }
  }

  // The aggregation a finished share left, else a new one: its memory is
  // first touched once a search, not once a share.
  void TakeAggregation(Share& share) {
    {
      std::lock_guard lock(spareMutex_);
      if (!spare_.empty()) {
        share.aggregation = std::move(spare_.back().aggregation);
        share.choice = std::move(spare_.back().choice);
        spare_.pop_back();
      }
    }
    if (share.aggregation) {
      share.aggregation->Restart(share.start, share.first, share.last);
      return;
    }
    share.aggregation = std::make_unique<StripAggregation>(geometry_, planes_.left, planes_.right, params_,
                                                           share.start, share.first, share.last, stripRows_);
    share.choice = std::make_unique<RowChoice>(geometry_, plan_.area.farOffset, params_.checkLeft,
                                               params_.reachBeyond, params_.fill);
  }

  bool Finished(const Share& share) const { return share.next > share.last; }

  // The first share nobody has taken, now `who`'s.
  Share* Take(int who) {
    for (auto& share : shares_) {
      int nobody = 0;
      if (share->owner.load(std::memory_order_relaxed) == 0 &&
          share->owner.compare_exchange_strong(nobody, who))
        return share.get();
    }
    return nullptr;
  }

  // A worker: one share after another, whole, until none is left.
  void Work() {
    while (Share* share = Take(kWorker))
      while (!Finished(*share) && !rows_.stop.load(std::memory_order_relaxed)) Aggregate(*share, share->next);
  }

  // Row y worked out: here when its share is nobody else's; else, while a
  // worker decides it, the calling thread goes on with a share ahead that
  // nobody has taken, a strip at a time so that the pump is never kept
  // waiting for long, rather than sit idle.
  void Ensure(int y) {
    if (rows_.done[y].load(std::memory_order_acquire)) return;
    Share& share = ShareOf(y);
    int nobody = 0;
    if (share.owner.load() == kCaller || share.owner.compare_exchange_strong(nobody, kCaller)) {
      Aggregate(share, y);
      return;
    }
    while (!rows_.done[y].load(std::memory_order_acquire)) {
      if (!ahead_ || Finished(*ahead_)) ahead_ = Take(kCaller);
      if (ahead_) {
        Aggregate(*ahead_, ahead_->next);
        continue;
      }
      std::unique_lock lock(rows_.mutex);
      rows_.rowDone.wait(lock, [&] { return rows_.done[y].load(std::memory_order_acquire); });
    }
  }

  Share& ShareOf(int y) {
    for (auto& share : shares_)
      if (y <= share->last) return *share;
    return *shares_.back();
  }

  // The row's choices as they are stored: through the median when it is on.
  void FitRow(int y, std::vector<float>* offsetX) {
    const std::size_t width = geometry_.width;
    rowEntry_ = rows_.entry.get() + y * width;
    rowFitted_ = rows_.fitted.get() + y * width;
    if (params_.median) {
      const int below = std::max(0, y - 1), above = std::min(geometry_.height - 1, y + 1);
      // The median reads the rows on either side too: each must be decided,
      // by whichever thread, before it is read.
      for (int row = below; row <= above; ++row) Ensure(row);
      refine::MedianRow(rows_.fitted.get() + below * width, rows_.entry.get() + below * width,
                        above - below + 1, geometry_.width, medianFitted_.data(), medianEntry_.data());
      rowEntry_ = medianEntry_.data();
      rowFitted_ = medianFitted_.data();
    }
    if (offsetX)
      std::copy(rowFitted_, rowFitted_ + width, offsetX->data() + (geometry_.height - 1 - y) * width);
    if (confidence_) StoreConfidence(y);
  }

  // A pixel the median moved by more than a pixel disagreed with its
  // neighbours: its own evidence counts for a quarter.
  void StoreConfidence(int y) {
    const std::size_t width = geometry_.width;
    const std::uint16_t* own = rows_.confidence.get() + y * width;
    const float* fitted = rows_.fitted.get() + y * width;
    std::uint16_t* out = confidence_->data() + (geometry_.height - 1 - y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (std::isinf(rowFitted_[x])) {
        out[x] = 0;
      } else if (own[x] == 0 || std::fabs(rowFitted_[x] - fitted[x]) > 1.0f) {
        out[x] = refine::Quartered(own[x]);
      } else {
        out[x] = own[x];
      }
    }
  }

  void StoreRow(int y, std::vector<float>* offsetX) {
    FitRow(y, offsetX);
    const std::size_t width = geometry_.width;
    const std::int32_t* rowEntry = rowEntry_;
    if (heldCount_ == kHeldRows) Publish();
    if (heldCount_ == 0) heldFirst_ = y;
    std::int32_t* depths = held_.get() + static_cast<std::size_t>(heldCount_++) * width;
    for (int x = 0; x < geometry_.width; ++x) {
      const ChoiceDepth choice = depths_.Of(geometry_.OffsetOf(rowEntry[x]));
      depths[x] = choice.depth;
      if (plan_.livePicture) PutDepthPixel(state_, x, y, choice.grey);
    }
  }

  bool AfterEveryRow() const { return params_.planes || params_.edges; }

  // One thread needs no arena: a single run on one thread never starts
  // oneTBB.  The planes and the edges take the arena's threads for their
  // own loops, so that they keep to the thread count.
  bool OnCallingThread() const { return threads_ == 1 && !AfterEveryRow(); }

  // Every row decided, then the stages that need them all: each segment's
  // plane given to its stray offsets, then the offsets near jumps moved to
  // the picture's edges.
  void RefineDecided() {
    for (int y = 0; y < geometry_.height; ++y) Ensure(y);
    std::vector<std::uint8_t> changed;
    if (params_.planes) {
      const float low = static_cast<float>(std::min(plan_.area.farOffset.x, plan_.area.nearOffset.x));
      const float high = static_cast<float>(std::max(plan_.area.farOffset.x, plan_.area.nearOffset.x));
      refine::FitSegmentPlanes(planes_.right, {rows_.fitted.get(), rows_.pixels},
                               {rows_.checked.get(), rows_.pixels}, low, high, changed);
      FollowChangedOffsets(changed);
    }
    if (params_.edges) {
      refine::SnapToEdges(planes_.right, {rows_.fitted.get(), rows_.pixels}, changed);
      FollowChangedOffsets(changed);
    }
  }

  // The entries that go with the changed offsets, and a quarter of their
  // confidence.
  void FollowChangedOffsets(const std::vector<std::uint8_t>& changed) {
    const int stride = geometry_.layerStride;
    for (std::size_t at = 0; at < changed.size(); ++at) {
      if (!changed[at]) continue;
      const int layer = rows_.entry[at] / stride;
      rows_.entry[at] = layer * stride + static_cast<int>(std::lround(rows_.fitted[at])) - geometry_.minX + 1;
      if (rows_.confidence) rows_.confidence[at] = refine::Quartered(rows_.confidence[at]);
    }
  }

  void StoreRows(int from, int to, std::vector<float>* offsetX) {
    Publish();
    for (int y = from; y <= to; ++y) {
      Ensure(y);
      StoreRow(y, offsetX);
    }
  }

  void Publish() {
    for (int x = 0; x < geometry_.width; ++x) {
      std::int32_t* column = &state_.Depth(x, heldFirst_);
      for (int r = 0; r < heldCount_; ++r)
        column[r] = held_[r * static_cast<std::size_t>(geometry_.width) + x];
    }
    heldCount_ = 0;
  }

  WorkingState& state_;
  const SearchPlan& plan_;
  RefineParams params_;
  int threads_;
  ThreadAllowance allowance_;
  tbb::task_arena arena_;
  tbb::task_group group_;
  TbbHandOff handOff_;  // the shares' workers
  Geometry geometry_;
  refine::FramePair planes_;
  SharedRows rows_;
  AreaDepths depths_;
  std::vector<std::unique_ptr<Share>> shares_;
  struct Spare {
    std::unique_ptr<StripAggregation> aggregation;
    std::unique_ptr<RowChoice> choice;
  };
  std::mutex spareMutex_;
  std::vector<Spare> spare_;          // left by finished shares
  Share* ahead_ = nullptr;            // the share the calling thread works on while it waits
  int stripRows_ = 0;                 // 0: five paths
  refine::Fresh<std::int32_t> held_;  // [row - heldFirst_][x], rows below heldCount_ written
  int heldFirst_ = 0;
  int heldCount_ = 0;
  std::vector<std::int32_t> medianEntry_;
  std::vector<float> medianFitted_;
  const std::int32_t* rowEntry_ = nullptr;
  const float* rowFitted_ = nullptr;
  std::vector<std::uint16_t>* confidence_ = nullptr;  // W x H, top row first, when asked for
};

}  // namespace

int RefineRows(WorkingState& state, const SearchPlan& plan, int threads, const SearchPump& pump,
               std::vector<float>* offsetX, const RefineParams& params,
               std::vector<std::uint16_t>* confidence) {
  state.CancelRequested = false;
  if (!plan.refusal.empty() || plan.LastRow(state) < plan.FirstRow()) return 0;
  Refiner refiner(state, plan, threads, params, confidence != nullptr);
  return refiner.Run(pump, offsetX, confidence);
}

}  // namespace zorn
