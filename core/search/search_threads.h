#pragma once
// How many threads a search works with, decided in one place for the window,
// the command line and the benchmarks.

namespace zorn {

// `requested` threads, or with 0 (or less) one for every core this process
// may run on.
int SearchThreads(int requested);

}  // namespace zorn
