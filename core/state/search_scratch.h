#pragma once
// The memory of the column cache, lent to one search at a time.  The literal
// matching reads it as CostCache, as it is defined; the fast engine carves
// typed buffers out of the same bytes, which the literal cache does not need
// while another engine runs.  Holding the lease is what makes that safe:
// a second search on the same state while one holds it is a programming
// error and throws instead of corrupting the first.

#include <cstddef>

#include "state/working_state.h"

namespace zorn {

class SearchScratch {
 public:
  explicit SearchScratch(WorkingState& state);
  ~SearchScratch();
  SearchScratch(const SearchScratch&) = delete;
  SearchScratch& operator=(const SearchScratch&) = delete;

  // `count` values of T, aligned to a cache line, after those taken before.
  // Throws std::length_error when the cache's bytes are exhausted.
  template <typename T>
  T* Take(std::size_t count) {
    return static_cast<T*>(TakeBytes(count * sizeof(T)));
  }

  static constexpr std::size_t kBytes = WorkingState::kCacheElements * sizeof(std::uint16_t);

 private:
  void* TakeBytes(std::size_t bytes);

  WorkingState& state_;
  std::byte* next_;
  std::byte* end_;
};

}  // namespace zorn
