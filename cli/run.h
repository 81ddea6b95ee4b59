#pragma once
// One run of zorn-cli: load the pair, search, write the files.

#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/summary.h"
#include "state/working_state.h"

namespace zorn::cli {

// What a run says on the way that is not an error (a photograph scaled down to fit).
using NoticeSink = std::function<void(const std::string& notice)>;

// One pair from loading to the written files, in a state that may have held
// another pair before: whatever the state held, the files are the same.
// Throws CliError with the single run's exit code.
SearchSummary RunPair(WorkingState& state, const CliOptions& options, bool showProgress,
                      const NoticeSink& notice);

// Returns the exit code; every refusal has been written to stderr.  A run
// that succeeds ends the process itself once its files and messages are
// out (in the sanitizer builds it returns kDone).
int Run(const CliOptions& options);

}  // namespace zorn::cli
