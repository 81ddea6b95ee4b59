#pragma once
// The rectangle of offsets between the far and the near offset, and the
// window that is matched at every pixel.

#include <cstdint>

#include "state/working_state.h"

namespace zorn {

struct Offset {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(Offset, Offset) = default;
};

// What a window column adds when its pair leaves the frame: more per pixel
// than any colour difference can cost.
inline constexpr int ColumnPenalty(int radius) { return (2 * radius + 1) * kPenaltyPerPixel; }
// The cost of a window whose every column pays the penalty: a candidate must
// cost strictly less to be chosen.
inline constexpr int WindowBound(int radius) { return (2 * radius + 1) * ColumnPenalty(radius); }

// The direction in which an axis runs from the far value to the near one;
// +1 when they are equal.
inline std::int32_t StepFor(std::int32_t farValue, std::int32_t nearValue) {
  return nearValue < farValue ? -1 : 1;
}

inline void SetSteps(WorkingState& state) {
  state.StepX = StepFor(state.FarX, state.NearX);
  state.StepY = StepFor(state.FarY, state.NearY);
}

// Number of candidates on one axis: both ends included.
inline int CandidateCount(std::int32_t farValue, std::int32_t nearValue) {
  const std::int64_t span = static_cast<std::int64_t>(nearValue) - farValue;
  return static_cast<int>((span < 0 ? -span : span) + 1);
}

// The rectangle of candidates, walked from the far offset towards the near
// one: candidate (ix, iy) is far + (ix, iy) steps.
struct SearchArea {
  Offset farOffset;
  Offset nearOffset;
  Offset step{1, 1};
  int countX = 1;
  int countY = 1;
  Offset Candidate(int ix, int iy) const { return {farOffset.x + ix * step.x, farOffset.y + iy * step.y}; }
};

inline SearchArea AreaBetween(Offset farOffset, Offset nearOffset) {
  return {farOffset,
          nearOffset,
          {StepFor(farOffset.x, nearOffset.x), StepFor(farOffset.y, nearOffset.y)},
          CandidateCount(farOffset.x, nearOffset.x),
          CandidateCount(farOffset.y, nearOffset.y)};
}

// Integer part of the distance of (dx, dy) from the origin, with the sum of
// squares formed exactly, whatever the size of the operands.
int Distance(std::int64_t dx, std::int64_t dy);

}  // namespace zorn
