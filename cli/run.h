#pragma once
// One run of zorn-cli: load the pair, search, write the files.

#include "cli/options.h"

namespace zorn::cli {

// Returns the exit code; every refusal has been written to stderr.
int Run(const CliOptions& options);

}  // namespace zorn::cli
