#include "search/fast_engine.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "search/fast_kernel.h"
#include "search/fast_planes.h"
#include "search/search_area.h"
#include "search/search_threads.h"
#include "search/tbb_handoff.h"
#include "state/search_scratch.h"

namespace zorn {
namespace {

// Rows are worked out ahead in blocks, each kept well under the 100 ms that
// would make the window feel frozen; the first block is one row long, the
// later ones are sized from the rate measured so far.
constexpr double kBlockSeconds = 0.05;
constexpr int kMaxBlockRows = 64;
// The frames are stored column by column and the planes row by row; the
// copies go in tiles this many columns wide, whose pixels stay in cache from
// one row to the next.
constexpr int kTileColumns = 32;
// A block's columns go in more shares than there are threads, taken by
// whichever thread is free: a thread the machine gives less time to takes
// fewer of them.  Each share starts its windows afresh (2R columns), so none
// is made narrower than this many windows.
constexpr int kSharesPerThread = 4;
constexpr int kShareWindows = 16;

// The choices of a block of rows, firstRow .. endRow - 1, before the offset
// carried in from the left is resolved.
struct BlockChoices {
  int firstRow = 0;
  int endRow = 0;
  Offset* carriedInPart = nullptr;  // [row][x]: the last winner at or left of x within its share
  int* firstWinner = nullptr;       // [row][part]: the first pixel of the share that has a winner
  bool Holds(int y) const { return firstRow <= y && y < endRow; }
};

class FastRowSearch final : public RowSearch {
 public:
  FastRowSearch(WorkingState& state, const SearchPlan& plan, const FastSearchSplit& split);
  // Waits for the block worked out ahead: it writes into the scratch.
  ~FastRowSearch() noexcept override;
  void Row(int y, Offset* chosen) override;

 private:
  int WantedParts(int shares) const;
  void ChooseParts(int wanted);
  std::size_t GroupStride(int parts) const;
  std::size_t LeftRowsCount() const;
  std::size_t RightRowsCount() const;
  std::size_t PixelBytes() const;
  void PlaceBuffers();
  void ZeroLeftPadding();
  FrameColumns Tile(const FixedArray<std::int16_t>& frame, int tile, int firstRow, int lastRow) const;
  void Advance(int y);
  void StartAhead();
  void WaitAhead();
  void ComputeBlock(int firstRow, BlockChoices& block);
  void CopyPlanes(int lastRightRow, int lastLeftRow);
  void SweepPart(int part, BlockChoices& block);
  int PartStart(int part) const;
  void CarryWithinPart(int row, int part, BlockChoices& block);
  int NextBlockRows() const;
  Offset OffsetOf(int key) const;

  WorkingState& state_;
  SearchScratch scratch_;  // every buffer below lies in it
  SweepInput input_;
  int lastRow_;
  int lanes_;
  int groups_;
  int threads_;
  int parts_ = 1;
  int bound_;
  int lowestY_;  // the vertical offsets of the area, lowest and highest
  int highestY_;
  int fixedBlockRows_;           // 0: sized from the rate
  std::size_t groupStride_ = 0;  // column costs of one group in one share
  std::int16_t* leftRows_ = nullptr;
  std::int32_t* rightRows_ = nullptr;
  ColumnState* columnState_ = nullptr;  // [part][group][column][lane]
  std::int32_t* bestCost_ = nullptr;    // [row][x]
  std::int32_t* bestKey_ = nullptr;     // [row][x]
  // The block whose rows are asked for, and the next one, worked out ahead
  // by the threads while this thread stores the rows of the first.
  BlockChoices blocks_[2];
  int current_ = 0;
  bool ahead_ = false;     // the other block is being worked out
  int heldRow_ = INT_MIN;  // the row the column states were last brought to
  double secondsPerRow_ = 0.0;
  Offset carried_;
  ThreadAllowance allowance_;
  tbb::task_arena arena_;
  tbb::task_group aheadGroup_;
  TbbHandOff blockHandOff_;  // the parallel loops of a block
  TbbHandOff aheadHandOff_;  // the block worked out ahead
};

FastRowSearch::FastRowSearch(WorkingState& state, const SearchPlan& plan, const FastSearchSplit& split)
    : state_(state),
      scratch_(state),
      lastRow_(plan.LastRow(state)),
      lanes_(SweepLanes(plan.radius)),
      threads_(SearchThreads(split.threads)),
      lowestY_(std::min(plan.area.farOffset.y, plan.area.nearOffset.y)),
      highestY_(std::max(plan.area.farOffset.y, plan.area.nearOffset.y)),
      fixedBlockRows_(std::clamp(split.blockRows, 0, kMaxBlockRows)),
      carried_(plan.area.farOffset),
      allowance_(threads_),
      arena_(threads_) {
  input_.width = state.FrameWidth;
  input_.height = state.FrameHeight;
  input_.radius = plan.radius;
  input_.penalty = ColumnPenalty(plan.radius);
  input_.farX = plan.area.farOffset.x;
  input_.farY = plan.area.farOffset.y;
  input_.stepX = plan.area.step.x;
  input_.stepY = plan.area.step.y;
  input_.countX = plan.area.countX;
  input_.countY = plan.area.countY;
  bound_ = WindowBound(plan.radius);
  groups_ = GroupCount(input_.countX, input_.countY, lanes_);
  ChooseParts(WantedParts(split.shares));
  PlaceBuffers();
  ZeroLeftPadding();
}

int FastRowSearch::WantedParts(int shares) const {
  if (shares <= 0) {
    const int windows = input_.width / (kShareWindows * (2 * input_.radius + 1));
    shares = threads_ == 1 ? 1 : std::clamp(windows, threads_, kSharesPerThread * threads_);
  }
  return std::clamp(shares, 1, input_.width);
}

// As many shares as wanted, unless the running column costs of that many
// shares (each repeats 2R columns) would crowd the other buffers out of
// the scratch: then as many as fit.
void FastRowSearch::ChooseParts(int wanted) {
  const std::size_t others = LeftRowsCount() * sizeof(std::int16_t) +
                             RightRowsCount() * sizeof(std::int32_t) +
                             static_cast<std::size_t>(input_.width) * kMaxBlockRows * PixelBytes();
  for (parts_ = wanted; parts_ > 1; --parts_) {
    groupStride_ = GroupStride(parts_);
    const std::size_t columns =
        static_cast<std::size_t>(parts_) * groups_ * groupStride_ * sizeof(ColumnState);
    if (columns + others <= SearchScratch::kBytes) return;
  }
  groupStride_ = GroupStride(parts_);
}

std::size_t FastRowSearch::GroupStride(int parts) const {
  const int widestPart = (input_.width + parts - 1) / parts;
  return static_cast<std::size_t>(widestPart + 2 * input_.radius) * lanes_;
}

// The left rows a block reads: its right rows displaced by every vertical
// offset of the area, never more than the frame has.
std::size_t FastRowSearch::LeftRowsCount() const {
  const int rows = std::min(input_.height, kMaxBlockRows + 2 * input_.radius + 1 + highestY_ - lowestY_);
  return static_cast<std::size_t>(rows) * 3 * kLeftStride;
}

std::size_t FastRowSearch::RightRowsCount() const {
  return static_cast<std::size_t>(kMaxBlockRows + 2 * input_.radius + 1) * 3 * kRightStride;
}

// The best cost and key of the block being worked out, and the choices of two.
std::size_t FastRowSearch::PixelBytes() const { return 2 * sizeof(std::int32_t) + 2 * sizeof(Offset); }

void FastRowSearch::PlaceBuffers() {
  const std::size_t pixels = static_cast<std::size_t>(kMaxBlockRows) * input_.width;
  columnState_ = scratch_.Take<ColumnState>(static_cast<std::size_t>(parts_) * groups_ * groupStride_);
  leftRows_ = scratch_.Take<std::int16_t>(LeftRowsCount());
  input_.left = leftRows_ + kSweepPadding;
  rightRows_ = scratch_.Take<std::int32_t>(RightRowsCount());
  input_.right = rightRows_;
  bestCost_ = scratch_.Take<std::int32_t>(pixels);
  bestKey_ = scratch_.Take<std::int32_t>(pixels);
  for (BlockChoices& block : blocks_) {
    block.carriedInPart = scratch_.Take<Offset>(pixels);
    block.firstWinner = scratch_.Take<int>(static_cast<std::size_t>(kMaxBlockRows) * parts_);
  }
}

// Lanes past the frame's edges read the padding: it must hold numbers, but
// which ones never matters.  The copies never write it.
void FastRowSearch::ZeroLeftPadding() {
  for (std::int16_t* plane = leftRows_; plane < leftRows_ + LeftRowsCount(); plane += kLeftStride) {
    std::fill_n(plane, kSweepPadding, std::int16_t{0});
    std::fill_n(plane + kSweepPadding + input_.width, kSweepPadding, std::int16_t{0});
  }
}

FrameColumns FastRowSearch::Tile(const FixedArray<std::int16_t>& frame, int tile, int firstRow,
                                 int lastRow) const {
  const int first = tile * kTileColumns;
  return {frame.get(), first, std::min(first + kTileColumns, input_.width), firstRow, lastRow};
}

int FastRowSearch::NextBlockRows() const {
  if (fixedBlockRows_ > 0) return fixedBlockRows_;
  if (secondsPerRow_ <= 0.0) return 1;
  const double rows = kBlockSeconds / secondsPerRow_;
  return rows >= kMaxBlockRows ? kMaxBlockRows : std::max(1, static_cast<int>(rows));
}

// The threads share the block by columns: each pixel is judged by one
// thread only, so no thread's result needs merging with another's.  Waiting
// threads sleep instead of spinning, so a busy machine gets its cores back.
void FastRowSearch::ComputeBlock(int firstRow, BlockChoices& block) {
  const auto start = std::chrono::steady_clock::now();
  const int endRow = std::min(firstRow + NextBlockRows(), lastRow_ + 1);
  input_.firstRow = firstRow;
  input_.endRow = endRow;
  input_.continuing = heldRow_ == firstRow - 1;
  // The right rows the block reads: R + 1 below its first row, R above its
  // last; and the left rows they meet.
  input_.firstRightRow = std::max(0, firstRow - input_.radius - 1);
  const int lastRightRow = std::min(input_.height - 1, endRow - 1 + input_.radius);
  input_.firstLeftRow = std::max(0, input_.firstRightRow + lowestY_);
  const int lastLeftRow = std::min(input_.height - 1, lastRightRow + highestY_);
  blockHandOff_.Out();
  try {
    arena_.execute([&] {
      blockHandOff_.In();
      CopyPlanes(lastRightRow, lastLeftRow);
      blockHandOff_.Out();
      tbb::parallel_for(
          tbb::blocked_range<int>(0, parts_, 1),
          [this, &block](const tbb::blocked_range<int>& parts) {
            blockHandOff_.In();
            for (int part = parts.begin(); part < parts.end(); ++part) SweepPart(part, block);
            blockHandOff_.Back();
          },
          tbb::simple_partitioner());
      blockHandOff_.Joined();
      blockHandOff_.Back();
    });
  } catch (const std::runtime_error&) {
    blockHandOff_.Joined();
    // oneTBB says so when it cannot start a worker thread, and under a
    // memory limit that is where the memory runs out: the callers tell the
    // user so for std::bad_alloc, instead of ending on an unknown error.
    throw std::bad_alloc();
  }
  blockHandOff_.Joined();
  heldRow_ = endRow - 1;
  block.firstRow = firstRow;
  block.endRow = endRow;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  secondsPerRow_ = spent.count() / (endRow - firstRow);
}

// Only the rows this block reads, so a search pays for the part of the
// frame its area reaches, a block at a time.
void FastRowSearch::CopyPlanes(int lastRightRow, int lastLeftRow) {
  const int tiles = (input_.width + kTileColumns - 1) / kTileColumns;
  MarkedParallelFor(tiles, 1, [&](int first, int end) {
    for (int tile = first; tile != end; ++tile) {
      CopyRightPlanes(Tile(state_.RightFrame, tile, input_.firstRightRow, lastRightRow), rightRows_,
                      input_.radius);
      if (input_.firstLeftRow <= lastLeftRow)
        CopyLeftPlanes(Tile(state_.LeftFrame, tile, input_.firstLeftRow, lastLeftRow),
                       leftRows_ + kSweepPadding);
    }
  });
}

// Every group over one share of the block, then the share's choices.
void FastRowSearch::SweepPart(int part, BlockChoices& block) {
  const int first = PartStart(part);
  const int end = PartStart(part + 1);
  const int rows = input_.endRow - input_.firstRow;
  const std::ptrdiff_t width = input_.width;
  for (int row = 0; row < rows; ++row) {
    std::fill(bestCost_ + row * width + first, bestCost_ + row * width + end, bound_);
    std::fill(bestKey_ + row * width + first, bestKey_ + row * width + end, -1);
  }
  ColumnState* columns = columnState_ + static_cast<std::ptrdiff_t>(part) * groups_ * groupStride_;
  for (int group = 0; group < groups_; ++group, columns += groupStride_)
    SweepGroup(input_, group, {first, end, columns}, {bestCost_, bestKey_});
  for (int row = 0; row < rows; ++row) CarryWithinPart(row, part, block);
}

int FastRowSearch::PartStart(int part) const {
  return static_cast<int>(static_cast<long long>(input_.width) * part / parts_);
}

// Most of the carrying is done here, in parallel: within its share of a row
// each pixel takes the last winner at or left of it.  A cost still at the
// bound means no candidate won.
void FastRowSearch::CarryWithinPart(int row, int part, BlockChoices& block) {
  const int first = PartStart(part);
  const int end = PartStart(part + 1);
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(row) * input_.width;
  int firstWinner = end;
  Offset carried;
  for (int x = first; x < end; ++x) {
    if (bestCost_[start + x] < bound_) {
      carried = OffsetOf(bestKey_[start + x]);
      firstWinner = std::min(firstWinner, x);
    }
    block.carriedInPart[start + x] = carried;
  }
  block.firstWinner[row * parts_ + part] = firstWinner;
}

Offset FastRowSearch::OffsetOf(int key) const {
  const int ix = key >> kScanKeyShift;
  const int iy = key & ((1 << kScanKeyShift) - 1);
  return {input_.farX + ix * input_.stepX, input_.farY + iy * input_.stepY};
}

FastRowSearch::~FastRowSearch() noexcept {
  try {
    WaitAhead();
  } catch (...) {
    // A block nobody asks for any more: whatever went wrong there is moot.
  }
}

// Rows are asked for in increasing order, so the block after the one asked
// for is worked out meanwhile; a row outside both (rows skipped) starts
// afresh.
void FastRowSearch::Advance(int y) {
  WaitAhead();
  BlockChoices& next = blocks_[1 - current_];
  if (!next.Holds(y)) ComputeBlock(y, next);
  current_ = 1 - current_;
  if (blocks_[current_].endRow <= lastRow_) StartAhead();
}

void FastRowSearch::StartAhead() {
  const int first = blocks_[current_].endRow;
  BlockChoices& ahead = blocks_[1 - current_];
  ahead_ = true;
  tbb::task_handle task = aheadGroup_.defer([this, first, &ahead] {
    TbbHandOff::TaskStarts();
    aheadHandOff_.In();
    try {
      ComputeBlock(first, ahead);
    } catch (...) {
      aheadHandOff_.Back();
      throw;
    }
    aheadHandOff_.Back();
  });
  TbbHandOff::TaskBuilt();
  aheadHandOff_.Out();
  arena_.enqueue(std::move(task));
}

void FastRowSearch::WaitAhead() {
  if (!ahead_) return;
  ahead_ = false;
  arena_.execute([this] { aheadGroup_.wait(); });
  aheadHandOff_.Joined();
}

// The carried offset is resolved here in the order the literal scan meets
// the pixels: it runs into each share of the row up to the share's first
// winner, and comes out as the share's last pixel.
void FastRowSearch::Row(int y, Offset* chosen) {
  if (!blocks_[current_].Holds(y)) Advance(y);
  const BlockChoices& block = blocks_[current_];
  const int row = y - block.firstRow;
  const Offset* carriedInPart = block.carriedInPart + static_cast<std::ptrdiff_t>(row) * input_.width;
  for (int part = 0; part < parts_; ++part) {
    const int first = PartStart(part);
    const int end = PartStart(part + 1);
    const int firstWinner = block.firstWinner[row * parts_ + part];
    std::fill(chosen + first, chosen + firstWinner, carried_);
    std::copy(carriedInPart + firstWinner, carriedInPart + end, chosen + firstWinner);
    if (firstWinner < end) carried_ = carriedInPart[end - 1];
  }
}

}  // namespace

bool FastEngineHandles(const SearchPlan& plan) {
  return 0 <= plan.radius && plan.radius <= kFastEngineMaxRadius;
}

std::unique_ptr<RowSearch> MakeFastRowSearch(WorkingState& state, const SearchPlan& plan,
                                             const FastSearchSplit& split) {
  return std::make_unique<FastRowSearch>(state, plan, split);
}

}  // namespace zorn
