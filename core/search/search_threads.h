#pragma once
// How many threads a search works with, decided in one place for the window,
// the command line and the benchmarks.

#include <memory>
#include <thread>

namespace zorn {

// `requested` threads, or with 0 (or less) one for every core this process
// may run on.
int SearchThreads(int requested);

// Brings oneTBB and a worker up on a thread of its own while the caller goes
// on (loading the frames): a process's first search with more than one
// thread otherwise waits some milliseconds for oneTBB to start (its
// allocator loaded, its server looked for, the threads' affinity read) and
// then for its worker.  The searches' own arenas take that worker.  Nothing
// for one thread, which a refined search runs on alone, nor for more
// threads than cores.  The threads stay up until this is destroyed; results
// never depend on it.
class EarlyThreads {
 public:
  explicit EarlyThreads(int requested);
  ~EarlyThreads();
  EarlyThreads(const EarlyThreads&) = delete;
  EarlyThreads& operator=(const EarlyThreads&) = delete;

 private:
  struct Arena;  // oneTBB's, kept out of this header
  std::unique_ptr<Arena> arena_;
  std::thread starter_;
};

// oneTBB lets no more workers than the cores but one join its arenas, and
// says so in English on standard error when an arena asks for more.  A
// search asked for more threads than cores (the caller's choice, as
// --threads) holds one of these: oneTBB then runs as many as asked while it
// lives.  For as many threads as cores or fewer it changes nothing.
class ThreadAllowance {
 public:
  explicit ThreadAllowance(int threads);
  ~ThreadAllowance();
  ThreadAllowance(const ThreadAllowance&) = delete;
  ThreadAllowance& operator=(const ThreadAllowance&) = delete;

 private:
  struct Control;  // oneTBB's, kept out of this header
  std::unique_ptr<Control> control_;
};

}  // namespace zorn
