#include "refine/refine_planes.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <functional>

#include "refine/refine_kernels.h"
#include "search/search_threads.h"
#include "search/tbb_handoff.h"

namespace zorn::refine {

static_assert(kPlaneMargin <= 32, "the planes keep 32 elements beyond either end");

namespace {
// Rows of the planes filled at a time from a block of the frame's columns.
constexpr int kBandRows = 32;

// Loops run on the calling thread alone: one thread never starts oneTBB.
void InTurn(int count, int, const std::function<void(int, int)>& body) { body(0, count); }

// Loops shared among the threads of the arena it runs in.  Each loop's
// bodies mark their start and end, so the next loop (and the caller) is seen
// to follow every one of them.
void SharedLoops(int count, int grain, const std::function<void(int, int)>& body) {
  MarkedParallelFor(count, grain, body);
}

// `work()` in an arena of `threads`, seen to follow the caller and to be
// followed by it.
template <typename Work>
void InArena(int threads, const Work& work) {
  const ThreadAllowance allowance(threads);
  tbb::task_arena arena(threads);
  TbbHandOff handOff;
  handOff.Out();
  arena.execute([&] {
    handOff.In();
    work();
    handOff.Back();
  });
  handOff.Joined();
}

const std::int16_t* FrameOf(const WorkingState& state, bool left) {
  return left ? state.LeftFrame.get() : state.RightFrame.get();
}

}  // namespace

FramePlanes::FramePlanes(const WorkingState& state)
    : width_(state.FrameWidth),
      height_(state.FrameHeight),
      stride_(static_cast<std::size_t>(width_) + 2 * kMarginElements),
      census_(FreshArray<std::uint16_t>(4 * height_ * stride_)),
      colour_(FreshArray<std::int16_t>(3 * height_ * stride_)),
      grey_(FreshArray<std::int16_t>(static_cast<std::size_t>(width_) * height_)) {
  ClearMargins();
}

template <typename Loops>
void FramePlanes::Fill(const std::int16_t* frame, const Loops& loops) {
  PaddedGrey padded(width_, height_);
  loops(width_, 64, [&](int first, int end) { SplitColumns(frame, first, end, padded); });
  loops(height_, 16, [&](int first, int end) { padded.RepeatEdges(first, end); });
  loops(height_, 16, [&](int first, int end) { CensusRows(padded, first, end); });
}

FramePlanes::FramePlanes(const WorkingState& state, bool left, int threads) : FramePlanes(state) {
  if (threads <= 1)
    Fill(FrameOf(state, left), InTurn);
  else
    InArena(threads, [&] { Fill(FrameOf(state, left), SharedLoops); });
}

FramePair::FramePair(const WorkingState& state, int threads) : left(state), right(state) {
  if (threads <= 1) {
    left.Fill(FrameOf(state, true), InTurn);
    right.Fill(FrameOf(state, false), InTurn);
    return;
  }
  // A loop of two rather than parallel_invoke, whose joining the thread
  // sanitizer cannot see into.
  InArena(threads, [&] {
    MarkedParallelFor(2, 1, [&](int first, int end) {
      for (int side = first; side != end; ++side)
        (side == 0 ? left : right).Fill(FrameOf(state, side == 0), SharedLoops);
    });
  });
}

// The margins of the planes are read only for candidates outside the frame,
// whose costs are replaced; they are cleared all the same, so that nothing
// uninitialised is ever read.
void FramePlanes::ClearMargins() {
  const auto clear = [this](auto* planes, int count) {
    for (int plane = 0; plane < count; ++plane)
      for (int y = 0; y < height_; ++y) {
        auto* row = planes + Start(plane, y);
        std::fill_n(row - kMarginElements, kMarginElements, 0);
        std::fill_n(row + width_, kMarginElements, 0);
      }
  };
  clear(census_.get(), 4);
  clear(colour_.get(), 3);
}

// The colour planes and the grey of columns first .. end - 1, in bands of
// rows, so that the rows of the planes being written stay in the cache while
// the frame's columns are read down.
void FramePlanes::SplitColumns(const std::int16_t* frame, int first, int end, PaddedGrey& padded) {
  const std::size_t plane = height_ * stride_;
  for (int band = 0; band < height_; band += kBandRows)
    for (int x = first; x < end; ++x)
      for (int y = band; y < std::min(height_, band + kBandRows); ++y) {
        const std::int16_t* pixel = frame + WorkingState::FrameIndex(x, y, 0);
        const int blue = pixel[0], green = pixel[1], red = pixel[2];
        const std::size_t at = Start(0, y) + x;
        colour_[at] = static_cast<std::int16_t>(green);
        colour_[plane + at] = static_cast<std::int16_t>(blue - green);
        colour_[2 * plane + at] = static_cast<std::int16_t>(red - green);
        const auto grey = static_cast<std::int16_t>((blue + 2 * green + red + 2) / 4);
        grey_[static_cast<std::size_t>(y) * width_ + x] = grey;
        padded.Row(y)[x] = grey;
      }
}

// Census bits of rows first .. end - 1; the window's rows beyond the frame
// repeat its edge rows.
void FramePlanes::CensusRows(const PaddedGrey& padded, int first, int end) {
  const std::int16_t* window[2 * kCensusHalfHeight + 1];
  std::uint16_t* planes[4];
  for (int y = first; y < end; ++y) {
    for (int dy = -kCensusHalfHeight; dy <= kCensusHalfHeight; ++dy)
      window[dy + kCensusHalfHeight] = padded.Row(std::clamp(y + dy, 0, height_ - 1));
    for (int plane = 0; plane < 4; ++plane) planes[plane] = census_.get() + Start(plane, y);
    CensusRow(window, width_, planes);
  }
}

PaddedGrey::PaddedGrey(int width, int height)
    : width_(width),
      stride_(static_cast<std::size_t>(width) + 2 * kCensusHalfWidth + kPlaneMargin),
      grey_(FreshArray<std::int16_t>(stride_ * height)) {}

void PaddedGrey::RepeatEdges(int first, int end) {
  for (int y = first; y < end; ++y) {
    std::int16_t* row = Row(y);
    std::fill(row - kCensusHalfWidth, row, row[0]);
    std::fill(row + width_, row - kCensusHalfWidth + stride_, row[width_ - 1]);
  }
}

}  // namespace zorn::refine
