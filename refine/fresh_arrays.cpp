#include "refine/fresh_arrays.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorn::refine {

namespace {
constexpr std::size_t kHugePage = std::size_t{1} << 21;
}  // namespace

void* FreshBytes(std::size_t bytes) {
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Where the kernel declines, the pages stay small and nothing else changes.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

}  // namespace zorn::refine
