#include "search/fast_engine.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <stdexcept>

#include "search/fast_kernel.h"
#include "search/fast_planes.h"
#include "search/search_area.h"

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

constexpr std::size_t kScratchBytes = WorkingState::kCacheElements * sizeof(std::uint16_t);

// Carves the engine's buffers out of CostCache: the literal engine's column
// cache is not needed while this engine runs.
class Scratch {
 public:
  explicit Scratch(WorkingState& state)
      : next_(reinterpret_cast<std::byte*>(state.CostCache.get())), end_(next_ + kScratchBytes) {}

  template <typename T>
  T* Take(std::size_t count) {
    constexpr std::size_t kAlign = 64;
    const std::size_t bytes = (count * sizeof(T) + kAlign - 1) / kAlign * kAlign;
    if (bytes > Left()) throw std::length_error("fast engine scratch exceeds CostCache");
    T* taken = reinterpret_cast<T*>(next_);
    next_ += bytes;
    return taken;
  }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - next_); }

 private:
  std::byte* next_;
  std::byte* end_;
};

class FastRowSearch final : public RowSearch {
 public:
  FastRowSearch(WorkingState& state, const SearchPlan& plan, int threads);
  void Row(int y, Offset* chosen) override;

 private:
  void ChooseParts();
  std::size_t GroupStride(int parts) const;
  std::size_t RightRowsCount() const;
  void PlaceBuffers(Scratch& scratch);
  void PlaceLeftFrame();
  void ZeroLeftPadding(int y);
  FrameColumns Tile(const FixedArray<std::int16_t>& frame, int tile, int firstRow, int lastRow) const;
  void ComputeBlock(int firstRow);
  void SweepBlock(int lastRightRow);
  void SweepPart(int part);
  int PartStart(int part) const;
  void CarryWithinPart(int row, int part);
  int NextBlockRows() const;
  Offset OffsetOf(int key) const;

  WorkingState& state_;
  SweepInput input_;
  int lastRow_;
  int lanes_;
  int groups_;
  int threads_;
  int parts_;
  int bound_;
  int maxBlockRows_ = 1;
  std::size_t groupStride_;  // column costs of one group in one share
  std::int16_t* leftPlanes_ = nullptr;
  std::int32_t* rightRows_ = nullptr;
  ColumnState* columnState_ = nullptr;  // [part][group][column][lane]
  std::int32_t* bestCost_ = nullptr;    // [row][x]
  std::int32_t* bestKey_ = nullptr;     // [row][x]
  // The offset of the last winner at or left of each pixel within its share
  // of the row, and the first pixel of each share that has a winner.
  Offset* carriedInPart_ = nullptr;  // [row][x]
  int* firstWinner_ = nullptr;       // [row][part]
  int blockFirst_ = 0;
  int blockEnd_ = 0;
  int heldRow_ = INT_MIN;  // the row the column states were last brought to
  double secondsPerRow_ = 0.0;
  Offset carried_;
};

FastRowSearch::FastRowSearch(WorkingState& state, const SearchPlan& plan, int threads)
    : state_(state),
      lastRow_(plan.LastRow(state)),
      lanes_(SweepLanes(plan.radius)),
      threads_(threads > 0 ? threads : omp_get_num_procs()),
      carried_{state.FarX, state.FarY} {
  const int side = 2 * plan.radius + 1;
  input_.width = state.FrameWidth;
  input_.height = state.FrameHeight;
  input_.radius = plan.radius;
  input_.penalty = side * 768;
  input_.farX = state.FarX;
  input_.farY = state.FarY;
  input_.stepX = state.StepX;
  input_.stepY = state.StepY;
  input_.countX = CandidateCount(state.FarX, state.NearX);
  input_.countY = CandidateCount(state.FarY, state.NearY);
  bound_ = side * input_.penalty;
  groups_ = GroupCount(input_.countX, input_.countY, lanes_);
  ChooseParts();
  Scratch scratch(state);
  PlaceBuffers(scratch);
  PlaceLeftFrame();
}

// One share of the columns per thread, unless the running column costs of
// that many shares (each repeats 2R columns) would crowd the other buffers
// out of CostCache: then as many shares as fit.
void FastRowSearch::ChooseParts() {
  const std::size_t bestBytes = 2 * sizeof(std::int32_t) + sizeof(Offset);
  const std::size_t others =
      static_cast<std::size_t>(input_.height) * 3 * kLeftStride * sizeof(std::int16_t) +
      RightRowsCount() * sizeof(std::int32_t) +
      static_cast<std::size_t>(input_.width) * kMaxBlockRows * bestBytes;
  for (parts_ = threads_; parts_ > 1; --parts_) {
    groupStride_ = GroupStride(parts_);
    const std::size_t columns =
        static_cast<std::size_t>(parts_) * groups_ * groupStride_ * sizeof(ColumnState);
    if (columns + others <= kScratchBytes) return;
  }
  groupStride_ = GroupStride(parts_);
}

std::size_t FastRowSearch::GroupStride(int parts) const {
  const int widestPart = (input_.width + parts - 1) / parts;
  return static_cast<std::size_t>(widestPart + 2 * input_.radius) * lanes_;
}

std::size_t FastRowSearch::RightRowsCount() const {
  return static_cast<std::size_t>(kMaxBlockRows + 2 * input_.radius + 1) * 3 * kRightStride;
}

void FastRowSearch::PlaceBuffers(Scratch& scratch) {
  const std::size_t width = static_cast<std::size_t>(input_.width);
  columnState_ = scratch.Take<ColumnState>(static_cast<std::size_t>(parts_) * groups_ * groupStride_);
  leftPlanes_ = scratch.Take<std::int16_t>(static_cast<std::size_t>(input_.height) * 3 * kLeftStride);
  input_.left = leftPlanes_ + kSweepPadding;
  rightRows_ = scratch.Take<std::int32_t>(RightRowsCount());
  input_.right = rightRows_;
  // Whatever is left holds the best of each block; should it come short,
  // the blocks get shorter rather than the search failing.
  const std::size_t rowBytes = width * (2 * sizeof(std::int32_t) + sizeof(Offset)) + parts_ * sizeof(int);
  const std::size_t slack = 4 * 64;  // alignment of the four buffers below
  const std::size_t fit = scratch.Left() > slack ? (scratch.Left() - slack) / rowBytes : 0;
  if (fit < 1) throw std::length_error("fast engine: too many threads for CostCache");
  maxBlockRows_ = static_cast<int>(std::min<std::size_t>(kMaxBlockRows, fit));
  const std::size_t pixels = static_cast<std::size_t>(maxBlockRows_) * width;
  bestCost_ = scratch.Take<std::int32_t>(pixels);
  bestKey_ = scratch.Take<std::int32_t>(pixels);
  carriedInPart_ = scratch.Take<Offset>(pixels);
  firstWinner_ = scratch.Take<int>(static_cast<std::size_t>(maxBlockRows_) * parts_);
}

// The left frame becomes rows of planes, so that the left pixels of
// consecutive horizontal offsets sit next to each other, one per lane.
void FastRowSearch::PlaceLeftFrame() {
  const int tiles = (input_.width + kTileColumns - 1) / kTileColumns;
#pragma omp parallel num_threads(threads_)
  {
#pragma omp for schedule(static)
    for (int y = 0; y < input_.height; ++y) ZeroLeftPadding(y);
#pragma omp for schedule(static)
    for (int tile = 0; tile < tiles; ++tile)
      CopyLeftPlanes(Tile(state_.LeftFrame, tile, 0, input_.height - 1), leftPlanes_ + kSweepPadding);
  }
}

// Lanes past the frame's edges read the padding: it must hold numbers, but
// which ones never matters.
void FastRowSearch::ZeroLeftPadding(int y) {
  std::int16_t* planes = leftPlanes_ + static_cast<std::ptrdiff_t>(y) * 3 * kLeftStride;
  for (int p = 0; p < 3; ++p, planes += kLeftStride) {
    std::fill_n(planes, kSweepPadding, std::int16_t{0});
    std::fill_n(planes + kSweepPadding + input_.width, kSweepPadding, std::int16_t{0});
  }
}

FrameColumns FastRowSearch::Tile(const FixedArray<std::int16_t>& frame, int tile, int firstRow,
                                 int lastRow) const {
  const int first = tile * kTileColumns;
  return {frame.get(), first, std::min(first + kTileColumns, input_.width), firstRow, lastRow};
}

int FastRowSearch::NextBlockRows() const {
  if (secondsPerRow_ <= 0.0) return 1;
  const double rows = kBlockSeconds / secondsPerRow_;
  return rows >= maxBlockRows_ ? maxBlockRows_ : std::max(1, static_cast<int>(rows));
}

void FastRowSearch::ComputeBlock(int firstRow) {
  const auto start = std::chrono::steady_clock::now();
  const int endRow = std::min(firstRow + NextBlockRows(), lastRow_ + 1);
  input_.firstRow = firstRow;
  input_.endRow = endRow;
  input_.continuing = heldRow_ == firstRow - 1;
  // The right rows the block reads: R + 1 below its first row, R above its last.
  input_.firstRightRow = std::max(0, firstRow - input_.radius - 1);
  SweepBlock(std::min(input_.height - 1, endRow - 1 + input_.radius));
  heldRow_ = endRow - 1;
  blockFirst_ = firstRow;
  blockEnd_ = endRow;
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  secondsPerRow_ = spent.count() / (endRow - firstRow);
}

// The threads share the block by columns: each pixel is judged by one
// thread only, so no thread's result needs merging with another's.
void FastRowSearch::SweepBlock(int lastRightRow) {
  const int tiles = (input_.width + kTileColumns - 1) / kTileColumns;
#pragma omp parallel num_threads(threads_)
  {
#pragma omp for schedule(static)
    for (int tile = 0; tile < tiles; ++tile)
      CopyRightPlanes(Tile(state_.RightFrame, tile, input_.firstRightRow, lastRightRow), rightRows_,
                      input_.radius);
#pragma omp for schedule(dynamic, 1)
    for (int part = 0; part < parts_; ++part) SweepPart(part);
  }
}

// Every group over one share of the block, then the share's choices.
void FastRowSearch::SweepPart(int part) {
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
  for (int row = 0; row < rows; ++row) CarryWithinPart(row, part);
}

int FastRowSearch::PartStart(int part) const {
  return static_cast<int>(static_cast<long long>(input_.width) * part / parts_);
}

// Most of the carrying is done here, in parallel: within its share of a row
// each pixel takes the last winner at or left of it.  A cost still at the
// bound means no candidate won.
void FastRowSearch::CarryWithinPart(int row, int part) {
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
    carriedInPart_[start + x] = carried;
  }
  firstWinner_[row * parts_ + part] = firstWinner;
}

Offset FastRowSearch::OffsetOf(int key) const {
  const int ix = key >> kScanKeyShift;
  const int iy = key & ((1 << kScanKeyShift) - 1);
  return {input_.farX + ix * input_.stepX, input_.farY + iy * input_.stepY};
}

// The carried offset is resolved here in the order the literal scan meets
// the pixels: it runs into each share of the row up to the share's first
// winner, and comes out as the share's last pixel.
void FastRowSearch::Row(int y, Offset* chosen) {
  if (y < blockFirst_ || y >= blockEnd_) ComputeBlock(y);
  const int row = y - blockFirst_;
  const Offset* carriedInPart = carriedInPart_ + static_cast<std::ptrdiff_t>(row) * input_.width;
  for (int part = 0; part < parts_; ++part) {
    const int first = PartStart(part);
    const int end = PartStart(part + 1);
    const int firstWinner = firstWinner_[row * parts_ + part];
    std::fill(chosen + first, chosen + firstWinner, carried_);
    std::copy(carriedInPart + firstWinner, carriedInPart + end, chosen + firstWinner);
    if (firstWinner < end) carried_ = carriedInPart[end - 1];
  }
}

}  // namespace

bool FastEngineHandles(const SearchPlan& plan) {
  return 0 <= plan.radius && plan.radius <= kFastEngineMaxRadius;
}

std::unique_ptr<RowSearch> MakeFastRowSearch(WorkingState& state, const SearchPlan& plan, int threads) {
  return std::make_unique<FastRowSearch>(state, plan, threads);
}

}  // namespace zorn
