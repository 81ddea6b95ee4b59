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
  // A block of a few small pages would leave most of a huge page empty.
  const bool huge = bytes >= kHugePage / 4;
  const std::size_t unit = huge ? kHugePage : 64;
  const std::size_t rounded = (bytes + unit - 1) / unit * unit;
  void* block = std::aligned_alloc(unit, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Where the kernel declines, the pages stay small and nothing else changes.
  if (huge) ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

}  // namespace zorn::refine
