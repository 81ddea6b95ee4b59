#include "refine/fresh_arrays.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <new>

namespace zorn::refine {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
// A block of a few small pages would leave most of a huge page empty.
constexpr std::size_t kLeastHuge = kHugePage / 4;
// Below this an array takes a page or two of the heap, which is warm
// already more often than not.
constexpr std::size_t kLeastCarved = std::size_t{4} << 10;
// Arrays between the two are carved from huge pages shared by every search,
// at most this many bytes of them, and never given back.
constexpr std::size_t kCarvedBytes = std::size_t{32} << 20;
constexpr std::size_t kCarvedAlignment = 64;  // no cache line shared by two arrays
// What finished searches keep at most: a small or middling frame's arrays.
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Kept {
  void* array;
  std::size_t bytes;
};

struct Keeper {
  std::mutex mutex;
  std::deque<Kept> kept;  // oldest first
  std::size_t bytes = 0;
  // The carving: the huge page being cut, what is left of it, all carved so far.
  char* slab = nullptr;
  std::size_t slabLeft = 0;
  std::size_t carved = 0;
  std::multimap<std::size_t, void*> spareCarved;  // by capacity
};

// Never destroyed: arrays may be given back while the program ends.
Keeper& TheKeeper() {
  static Keeper* keeper = new Keeper;
  return *keeper;
}

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// `bytes` rounded up to whole huge pages, from a huge-page boundary, or
// null.  Mapped afresh, not taken from the heap: a huge page goes only
// where none of its small pages has been touched, and memory the heap
// takes back has been.
char* HugeAligned(std::size_t bytes) {
  const std::size_t rounded = Rounded(bytes);
  void* mapped =
      ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Mapped with a huge page of slack, whose ends are given back (the one
  // after the array is never empty).
  const auto address = reinterpret_cast<std::uintptr_t>(mapped);
  const std::size_t head = ((address + kHugePage - 1) & ~(kHugePage - 1)) - address;
  char* array = static_cast<char*>(mapped) + head;
  if (head > 0) ::munmap(mapped, head);
  ::munmap(array + rounded, kHugePage - head);
  // Where the kernel declines, the pages stay small and nothing else changes.
  ::madvise(array, rounded, MADV_HUGEPAGE);
  return array;
}

FreshBlock NewHugeBlock(std::size_t bytes) {
  char* array = HugeAligned(bytes);
  if (array == nullptr) throw std::bad_alloc();
  // Nothing touches the rest of the last page: the address sanitizer sees touching it as the overflow it is.
  ASAN_POISON_MEMORY_REGION(array + bytes, Rounded(bytes) - bytes);
  return {array, FreshDeleter{nullptr, bytes}};
}

void Unmap(void* array, std::size_t bytes) {
  ASAN_UNPOISON_MEMORY_REGION(array, Rounded(bytes));
  ::munmap(array, Rounded(bytes));
}

// A carved array of at least `bytes` (its capacity in `capacity`), or null
// once the carving is used up; the keeper's mutex is held.
void* Carve(Keeper& keeper, std::size_t bytes, std::size_t* capacity) {
  const std::size_t needed = (bytes + kCarvedAlignment - 1) & ~(kCarvedAlignment - 1);
  // A spare one of its size, or not much larger.
  const auto spare = keeper.spareCarved.lower_bound(needed);
  if (spare != keeper.spareCarved.end() && spare->first <= 2 * needed) {
    void* array = spare->second;
    *capacity = spare->first;
    keeper.spareCarved.erase(spare);
    return array;
  }
  if (keeper.slabLeft < needed) {
    if (keeper.carved + kHugePage > kCarvedBytes) return nullptr;
    keeper.slab = HugeAligned(kHugePage);
    if (keeper.slab == nullptr) return nullptr;
    ASAN_POISON_MEMORY_REGION(keeper.slab, kHugePage);
    keeper.slabLeft = kHugePage;
    keeper.carved += kHugePage;
  }
  void* array = keeper.slab;
  keeper.slab += needed;
  keeper.slabLeft -= needed;
  *capacity = needed;
  return array;
}

}  // namespace

FreshBlock FreshBytes(std::size_t bytes) {
  if (bytes < kLeastCarved) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return {block, FreshDeleter{block, bytes}};
  }
  Keeper& keeper = TheKeeper();
  if (bytes < kLeastHuge) {
    std::lock_guard lock(keeper.mutex);
    std::size_t capacity = 0;
    if (void* array = Carve(keeper, bytes, &capacity)) {
      ASAN_UNPOISON_MEMORY_REGION(array, bytes);
      return {array, FreshDeleter{nullptr, capacity}};
    }
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return {block, FreshDeleter{block, 0}};
  }
  {
    std::lock_guard lock(keeper.mutex);
    for (auto it = keeper.kept.begin(); it != keeper.kept.end(); ++it)
      if (it->bytes == bytes) {
        const Kept found = *it;
        keeper.kept.erase(it);
        keeper.bytes -= bytes;
        return {found.array, FreshDeleter{nullptr, bytes}};
      }
  }
  return NewHugeBlock(bytes);
}

void AdviseHugePages(void* array, std::size_t bytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(array);
  const std::uintptr_t first = (address + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (address + bytes) & ~(kHugePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void FreshDeleter::operator()(void* array) const noexcept {
  if (block != nullptr) {
    std::free(block);
    return;
  }
  if (bytes < kLeastHuge) {
    // A carved array: kept for the next of its size.
    ASAN_POISON_MEMORY_REGION(array, bytes);
    Keeper& keeper = TheKeeper();
    std::lock_guard lock(keeper.mutex);
    try {
      keeper.spareCarved.emplace(bytes, array);
    } catch (...) {
      // Lost to the carving: it stays within kCarvedBytes all the same.
    }
    return;
  }
  Keeper& keeper = TheKeeper();
  std::lock_guard lock(keeper.mutex);
  try {
    keeper.kept.push_back({array, bytes});
    keeper.bytes += bytes;
  } catch (...) {
    Unmap(array, bytes);
  }
  while (keeper.bytes > kKeptBytes) {
    Unmap(keeper.kept.front().array, keeper.kept.front().bytes);
    keeper.bytes -= keeper.kept.front().bytes;
    keeper.kept.pop_front();
  }
}

}  // namespace zorn::refine
