// Highway's shared library, as it is loaded, times the processor's clock
// for its benchmarking helper (hwy::Measure): some four milliseconds of
// every start of a program here, a fifth of `--help`, for a helper no
// program of ours calls.  The library reaches that timing through its own
// exported symbol, and a definition in the program comes first, so the
// call at load time lands here and costs nothing; only hwy::Measure would
// read the figure.
#include <hwy/nanobenchmark.h>

namespace hwy::platform {

uint64_t TimerResolution() { return 1; }

}  // namespace hwy::platform
