#include "refine/fresh_arrays.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorn::refine {

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
}  // namespace

FreshBlock FreshBytes(std::size_t bytes) {
  // A block of a few small pages would leave most of a huge page empty.
  if (bytes < kHugePage / 4) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return {block, block};
  }
  // Taken by malloc, not by an aligned allocation, so that a search after
  // this one finds the same memory in the heap, its pages already there.
  const std::uintptr_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* block = std::malloc(rounded + kHugePage);
  if (block == nullptr) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  char* array = static_cast<char*>(block) + (((address + kHugePage - 1) & ~(kHugePage - 1)) - address);
  // Where the kernel declines, the pages stay small and nothing else changes.
  ::madvise(array, rounded, MADV_HUGEPAGE);
  // Nothing touches the slack: the address sanitizer sees touching it as the overflow it is.
  ASAN_POISON_MEMORY_REGION(block, static_cast<std::size_t>(array - static_cast<char*>(block)));
  ASAN_POISON_MEMORY_REGION(array + bytes, static_cast<char*>(block) + rounded + kHugePage - (array + bytes));
  return {array, block};
}

}  // namespace zorn::refine
