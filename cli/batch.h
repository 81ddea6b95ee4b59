#pragma once
// zorn-cli --batch: many pairs in one process, each job slot with one working
// state that it keeps from pair to pair, each file as a single run writes it.

#include "cli/options.h"

namespace zorn::cli {

// Returns 0 when every taken line was done or skipped, kBatchIncomplete when
// any was refused or failed, kBadArguments for a bad manifest.
int RunBatch(const BatchOptions& batch);

}  // namespace zorn::cli
