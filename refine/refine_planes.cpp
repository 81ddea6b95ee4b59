#include "refine/refine_planes.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

#include "refine/refine_kernels.h"
#include "search/tbb_handoff.h"

namespace zorn::refine {

static_assert(kPlaneMargin <= 32, "the planes keep 32 elements beyond either end");

namespace {
// Rows of the planes filled at a time from a block of the frame's columns.
constexpr int kBandRows = 32;
}  // namespace

FramePlanes::FramePlanes(const WorkingState& state, bool left, int threads)
    : width_(state.FrameWidth),
      height_(state.FrameHeight),
      stride_(static_cast<std::size_t>(width_) + 2 * kMarginElements),
      census_(std::make_unique_for_overwrite<std::uint16_t[]>(4 * height_ * stride_)),
      colour_(std::make_unique_for_overwrite<std::int16_t[]>(3 * height_ * stride_)),
      grey_(std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(width_) * height_)) {
  const std::int16_t* frame = left ? state.LeftFrame.get() : state.RightFrame.get();
  // Grey rows with the edge pixels repeated beyond either end, so that the
  // census window of an edge pixel compares with its own edge; the census
  // kernel reads whole vectors past the end.
  const int pad = kCensusHalfWidth;
  const std::size_t greyStride = static_cast<std::size_t>(width_) + 2 * pad + kPlaneMargin;
  const auto padded = std::make_unique_for_overwrite<std::int16_t[]>(greyStride * height_);
  // The margins of the planes are read only for candidates outside the
  // frame, whose costs are replaced; they are cleared all the same, so
  // that nothing uninitialised is ever read.
  for (int plane = 0; plane < 4 + 3; ++plane)
    for (int y = 0; y < height_; ++y) {
      const std::size_t row = (static_cast<std::size_t>(plane % 4) * height_ + y) * stride_;
      auto clear = [&](auto* base) {
        std::fill_n(base + row, kMarginElements, 0);
        std::fill_n(base + row + kMarginElements + width_, kMarginElements, 0);
      };
      if (plane < 4)
        clear(census_.get());
      else
        clear(colour_.get());
    }
  tbb::task_arena arena(std::max(1, threads));
  TbbHandOff handOff;
  // Each loop's bodies mark their start and end, so the next loop (and the
  // caller) is seen to follow every one of them.
  const auto each = [&handOff](auto body) {
    return [&handOff, body](const tbb::blocked_range<int>& range) {
      handOff.In();
      body(range);
      handOff.Back();
    };
  };
  handOff.Out();
  arena.execute([&] {
    handOff.In();
    tbb::parallel_for(
        tbb::blocked_range<int>(0, width_, 64), each([&](const tbb::blocked_range<int>& columns) {
          // Bands of rows, so that the rows of the planes being written stay in
          // the cache while the frame's columns are read down.
          for (int band = 0; band < height_; band += kBandRows)
            for (int x = columns.begin(); x < columns.end(); ++x)
              for (int y = band; y < std::min(height_, band + kBandRows); ++y) {
                const std::int16_t* pixel = frame + WorkingState::FrameIndex(x, y, 0);
                const int blue = pixel[0], green = pixel[1], red = pixel[2];
                const std::size_t at = static_cast<std::size_t>(y) * stride_ + kMarginElements + x;
                colour_[at] = static_cast<std::int16_t>(green);
                colour_[height_ * stride_ + at] = static_cast<std::int16_t>(blue - green);
                colour_[2 * height_ * stride_ + at] = static_cast<std::int16_t>(red - green);
                const auto grey = static_cast<std::int16_t>((blue + 2 * green + red + 2) / 4);
                grey_[static_cast<std::size_t>(y) * width_ + x] = grey;
                padded[y * greyStride + pad + x] = grey;
              }
        }));
    handOff.Joined();
    handOff.Out();
    tbb::parallel_for(tbb::blocked_range<int>(0, height_, 16), each([&](const tbb::blocked_range<int>& rows) {
                        for (int y = rows.begin(); y < rows.end(); ++y) {
                          std::int16_t* row = padded.get() + y * greyStride;
                          std::fill(row, row + pad, row[pad]);
                          std::fill(row + pad + width_, row + greyStride, row[pad + width_ - 1]);
                        }
                      }));
    handOff.Joined();
    handOff.Out();
    tbb::parallel_for(tbb::blocked_range<int>(0, height_, 16), each([&](const tbb::blocked_range<int>& rows) {
                        const std::int16_t* window[2 * kCensusHalfHeight + 1];
                        std::uint16_t* planes[4];
                        for (int y = rows.begin(); y < rows.end(); ++y) {
                          for (int dy = -kCensusHalfHeight; dy <= kCensusHalfHeight; ++dy) {
                            const int source = std::clamp(y + dy, 0, height_ - 1);
                            window[dy + kCensusHalfHeight] = padded.get() + source * greyStride + pad;
                          }
                          for (int plane = 0; plane < 4; ++plane)
                            planes[plane] = census_.get() + Start(plane, y);
                          CensusRow(window, width_, planes);
                        }
                      }));
    handOff.Joined();
    handOff.Back();
  });
  handOff.Joined();
}

}  // namespace zorn::refine
