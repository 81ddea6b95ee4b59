#pragma once
// The offsets' estimate as a module a program loads at run time, when it is
// asked for: plain C++ on both sides, so that the program itself links
// neither OpenCV nor the many libraries behind it.

#include "offsets/offset_estimate.h"
#include "state/working_state.h"

namespace zorn {

class OffsetSupport {
 public:
  // EstimateOffsets, or with `align` AlignAndEstimate (offsets/estimate_offsets.h).
  virtual OffsetEstimate Estimate(WorkingState& state, bool align) const = 0;

 protected:
  ~OffsetSupport() = default;
};

// The module's one exported function, with C linkage; it answers only a
// program of its own version, whose classes have the same layout as its own.
inline constexpr char kOffsetSupportEntry[] = "zorn_offset_support";
using OffsetSupportEntry = const OffsetSupport* (*)(const char* version);

}  // namespace zorn
