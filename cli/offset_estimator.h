#pragma once
// zorn-cli's estimate of the far and the near offset: a module loaded only
// for --auto, so that every other run maps no OpenCV library.

#include <string>

#include "offsets/offset_support.h"

namespace zorn::cli {

struct OffsetEstimator {
  const OffsetSupport* support = nullptr;  // none when the module cannot be used
  std::string failure;                     // why not, naming the module's file
};

// Loads the module on the first call; every later call gives the same answer.
const OffsetEstimator& LoadOffsetEstimator();

}  // namespace zorn::cli
