#pragma once
// A frame turned into the rows the cost kernel reads: census bits of its
// grey picture and the colour planes of the defined pixel cost, row-major,
// rows counted from the bottom as the frames' are.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "refine/fresh_arrays.h"
#include "refine/refine_kernels.h"
#include "state/working_state.h"

namespace zorn::refine {

// Grey rows with the edge pixels repeated beyond either end, so that the
// census window of an edge pixel compares with its own edge; the census
// kernel reads whole vectors past the end.
class PaddedGrey {
 public:
  PaddedGrey(int width, int height);
  std::int16_t* Row(int y) { return grey_.get() + y * stride_ + kCensusHalfWidth; }
  const std::int16_t* Row(int y) const { return grey_.get() + y * stride_ + kCensusHalfWidth; }
  // Fills the ends of rows first .. end - 1 once their pixels are in.
  void RepeatEdges(int first, int end);

 private:
  int width_;
  std::size_t stride_;
  Fresh<std::int16_t> grey_;  // a FreshArray, as the planes are
};

class FramePlanes {
 public:
  // `left` picks the left frame, else the right one.
  FramePlanes(const WorkingState& state, bool left, int threads);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::uint16_t* Census(int plane, int y) const { return census_.get() + Start(plane, y); }
  const std::int16_t* Colour(int plane, int y) const { return colour_.get() + Start(plane, y); }
  // Grey of one pixel, which the adaptive large-jump penalty follows.
  const std::int16_t* GreyRow(int y) const { return grey_.get() + static_cast<std::size_t>(y) * width_; }

 private:
  friend struct FramePair;
  // Planes of the state's frame size, their margins cleared, to be filled.
  explicit FramePlanes(const WorkingState& state);
  // `loops(count, grain, body)` runs body(first, end) over 0 .. count - 1,
  // returning when every part has run.
  template <typename Loops>
  void Fill(const std::int16_t* frame, const Loops& loops);
  void ClearMargins();
  void SplitColumns(const std::int16_t* frame, int first, int end, PaddedGrey& padded);
  void CensusRows(const PaddedGrey& padded, int first, int end);
  std::size_t Start(int plane, int y) const {
    return (static_cast<std::size_t>(plane) * height_ + y) * stride_ + kMarginElements;
  }
  static constexpr int kMarginElements = 32;

  int width_;
  int height_;
  std::size_t stride_;
  // Every element is written before it is read (FreshArray).
  Fresh<std::uint16_t> census_;  // [plane][y][margin + x]
  Fresh<std::int16_t> colour_;   // [plane][y][margin + x]
  Fresh<std::int16_t> grey_;     // [y][x]
};

// Both frames' planes at once: on two threads or more each frame's loops
// run beside the other's instead of after them, with a join after each.
struct FramePair {
  FramePair(const WorkingState& state, int threads);
  FramePlanes left;
  FramePlanes right;
};

}  // namespace zorn::refine
