#pragma once
// The stereo pair, loaded as the window loads it: the left frame, then the
// right one, which also sets up a black depth picture and clears DepthMap.
// The frames come from two files of any format, or from one file that
// holds both: an MPO, a JPS, or any picture split in halves.  The loading
// itself is LoadPairFiles (files/pair_files.h), which the Python module
// shares; here the photograph decoders come from zorn-cli's module.

#include <string>
#include <vector>

#include "cli/options.h"
#include "state/working_state.h"

namespace zorn::cli {

// Throws CliError (kInputRefused) naming the file and the reason: a file
// refused by its reader, a photograph too large under --no-fit, frames of
// two sizes, a pair where a frame was expected or a frame where a pair was.
// Returns a notice for every photograph scaled down to fit.
std::vector<std::string> LoadPair(WorkingState& state, const CliOptions& options);

}  // namespace zorn::cli
