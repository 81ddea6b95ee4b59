#include "search/search_threads.h"

#include <sched.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <exception>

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

struct EarlyThreads::Arena {
  explicit Arena(int threads) : arena(threads) {}
  tbb::task_arena arena;
};

EarlyThreads::EarlyThreads(int requested) {
  const int threads = SearchThreads(requested);
  // More threads than cores: oneTBB, started here first, would warn on
  // standard error as the searches' arenas ask for more workers than it
  // allows; such runs start it as before.
  if (threads <= 1 || threads > SearchThreads(0)) return;
  // Whatever fails here (memory, a thread), the search starts oneTBB itself,
  // as it always did, and meets the same trouble where it is reported.
  try {
    arena_ = std::make_unique<Arena>(threads);
    // A task of nothing, handed to the arena, is what asks for a worker.
    starter_ = std::thread([arena = &arena_->arena] {
      try {
        arena->initialize();
        arena->enqueue([] {});
      } catch (const std::exception&) {
        // Left to the search.
      }
    });
  } catch (const std::exception&) {
    // Left to the search.
  }
}

EarlyThreads::~EarlyThreads() {
  if (starter_.joinable()) starter_.join();
}

struct ThreadAllowance::Control {
  explicit Control(int threads)
      : control(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads)) {}
  tbb::global_control control;
};

ThreadAllowance::ThreadAllowance(int threads) {
  if (threads > SearchThreads(0)) control_ = std::make_unique<Control>(threads);
}

ThreadAllowance::~ThreadAllowance() = default;

}  // namespace zorn
