// The offsets' estimate packed as a module for zorn-cli.

#include <cstring>

#include "offsets/estimate_offsets.h"
#include "offsets/huge_page_mats.h"
#include "offsets/offset_support.h"

namespace zorn {
namespace {

class Estimator final : public OffsetSupport {
 public:
  OffsetEstimate Estimate(WorkingState& state, bool align) const override {
    // Switches OpenCV's allocator before the estimate makes its first array; only the first call
    // in the process changes anything.
    CutLargeMatsFromHugePages();
    return align ? AlignAndEstimate(state) : EstimateOffsets(state);
  }
};

}  // namespace
}  // namespace zorn

extern "C" __attribute__((visibility("default"))) const zorn::OffsetSupport* zorn_offset_support(
    const char* version) {
  static const zorn::Estimator estimator;
  // Any other version string gets null, because the classes may be laid out differently; `version`
  // must not be null.
  return std::strcmp(version, ZORN_VERSION) == 0 ? &estimator : nullptr;
}
