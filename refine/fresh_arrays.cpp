#include "refine/fresh_arrays.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

namespace zorn::refine {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
// A block of a few small pages would leave most of a huge page empty.
constexpr std::size_t kLeastHuge = kHugePage / 4;
// What finished searches keep at most: a small or middling frame's arrays.
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Kept {
  void* array;
  void* block;
  std::size_t bytes;
};

struct Keeper {
  std::mutex mutex;
  std::deque<Kept> kept;  // oldest first
  std::size_t bytes = 0;
};

// Never destroyed: arrays may be given back while the program ends.
Keeper& TheKeeper() {
  static Keeper* keeper = new Keeper;
  return *keeper;
}

FreshBlock NewHugeBlock(std::size_t bytes) {
  // Taken by malloc with a huge page of slack, and advised on its aligned part.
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
  return {array, FreshDeleter{block, bytes}};
}

}  // namespace

FreshBlock FreshBytes(std::size_t bytes) {
  if (bytes < kLeastHuge) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return {block, FreshDeleter{block, bytes}};
  }
  Keeper& keeper = TheKeeper();
  {
    std::lock_guard lock(keeper.mutex);
    for (auto it = keeper.kept.begin(); it != keeper.kept.end(); ++it)
      if (it->bytes == bytes) {
        const Kept found = *it;
        keeper.kept.erase(it);
        keeper.bytes -= bytes;
        return {found.array, FreshDeleter{found.block, bytes}};
      }
  }
  return NewHugeBlock(bytes);
}

void FreshDeleter::operator()(void* array) const noexcept {
  if (bytes < kLeastHuge) {
    std::free(block);
    return;
  }
  Keeper& keeper = TheKeeper();
  std::lock_guard lock(keeper.mutex);
  try {
    keeper.kept.push_back({array, block, bytes});
    keeper.bytes += bytes;
  } catch (...) {
    std::free(block);
  }
  while (keeper.bytes > kKeptBytes) {
    std::free(keeper.kept.front().block);
    keeper.bytes -= keeper.kept.front().bytes;
    keeper.kept.pop_front();
  }
}

}  // namespace zorn::refine
