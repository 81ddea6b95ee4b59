#include "search/search_threads.h"

#include <sched.h>

#include <thread>

namespace zorn {

// The cores the process may run on, not those the machine has: under
// taskset or a container's CPU set more threads would only queue.
int SearchThreads(int requested) {
  if (requested > 0) return requested;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace zorn
