/*
 * Hands out the column cache's bytes to the lease holder by advancing a cursor; construction
 * claims the lease, destruction releases it.
 */
#include "state/search_scratch.h"

#include <stdexcept>

namespace zorn {

SearchScratch::SearchScratch(WorkingState& state)
    : state_(state), next_(reinterpret_cast<std::byte*>(state.CostCache.get())), end_(next_ + kBytes) {
  if (state.ScratchLent) throw std::logic_error("the column cache is lent to another search");
  state.ScratchLent = true;
}

SearchScratch::~SearchScratch() { state_.ScratchLent = false; }

void* SearchScratch::TakeBytes(std::size_t bytes) {
  constexpr std::size_t kAlign = 64;
  // E.g. a request for 100 bytes takes 128, so each block stays 64-byte aligned.
  const std::size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
  if (rounded > static_cast<std::size_t>(end_ - next_))
    throw std::length_error("search scratch exceeds the column cache");
  void* taken = next_;
  next_ += rounded;
  return taken;
}

}  // namespace zorn
