#pragma once
// oneTBB hands work to its threads and joins them inside its library, which
// ThreadSanitizer does not see into: without these marks every buffer a
// dispatching thread fills before a parallel loop, or reads after it, looks
// raced.  They tell the sanitizer of exactly those hand-offs and no others
// (two loop bodies never synchronise through them, so a race between the
// threads of one loop is still found); in other builds they are nothing.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zorn {

class TbbHandOff {
 public:
  // The dispatching thread, before the work is handed out.
  void Out() { Release(&out_); }
  // Whichever thread runs a piece of the work, before it starts.
  void In() { Acquire(&out_); }
  // That thread, when its piece is done.
  void Back() { Release(&back_); }
  // The dispatching thread, once the work is joined.
  void Joined() { Acquire(&back_); }
  // A task object of oneTBB: built by one thread, run by another.  Its run
  // cannot read a capture before it is seen to follow the building, so the
  // token is one for the whole program: TaskBuilt after building it,
  // TaskStarts as the task's very first statement.
  static void TaskBuilt() { Release(&taskToken_); }
  static void TaskStarts() { Acquire(&taskToken_); }

 private:
#if defined(__SANITIZE_THREAD__)
  static void Release(void* token) { __tsan_release(token); }
  static void Acquire(void* token) { __tsan_acquire(token); }
#else
  static void Release(void*) {}
  static void Acquire(void*) {}
#endif
  char out_ = 0;
  char back_ = 0;
  static inline char taskToken_ = 0;
};

// `body(first, end)` over pieces of 0..count, at least `grain` long, shared
// among the threads of the arena it runs in; every piece is seen to follow
// the caller, and the caller to follow every piece.
template <typename Body>
void MarkedParallelFor(int count, int grain, const Body& body) {
  TbbHandOff handOff;
  handOff.Out();
  tbb::parallel_for(tbb::blocked_range<int>(0, count, grain), [&](const tbb::blocked_range<int>& piece) {
    handOff.In();
    body(piece.begin(), piece.end());
    handOff.Back();
  });
  handOff.Joined();
}

}  // namespace zorn
