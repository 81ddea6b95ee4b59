#pragma once
// The rectangle of offsets between the far and the near offset.

#include <cstdint>

#include "state/working_state.h"

namespace zorn {

struct Offset {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(Offset, Offset) = default;
};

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

}  // namespace zorn
