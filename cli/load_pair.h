#pragma once
// The stereo pair, loaded as the window loads it: the left frame, then the
// right one, which also sets up a black depth picture and clears DepthMap.

#include <string>

#include "state/working_state.h"

namespace zorn::cli {

// Throws CliError (kInputRefused) naming the file and the reader's reason,
// and refuses a right frame of another size than the left one.
void LoadPair(WorkingState& state, const std::string& leftFile, const std::string& rightFile);

}  // namespace zorn::cli
