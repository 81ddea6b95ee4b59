#pragma once
// The refined search's large working arrays on transparent huge pages where
// the system offers them: the first touch of a fresh array then costs one
// page fault every 2 MiB instead of one every 4 KiB, which on small pairs
// was a good part of the whole search.  Elements are left uninitialised, as
// std::make_unique_for_overwrite leaves them.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace zorn::refine {

struct FreeHugeArray {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using HugeArray = std::unique_ptr<T[], FreeHugeArray>;

template <typename T>
HugeArray<T> MakeHugeArray(std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = std::max<std::size_t>(1, count * sizeof(T));
  // Below this a huge page would be mostly waste.
  constexpr std::size_t kLeast = std::size_t{256} << 10;
  if (bytes < kLeast) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return HugeArray<T>(static_cast<T*>(p));
  }
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  // Only a hint: where huge pages are off the array is as good as any.
  madvise(p, rounded, MADV_HUGEPAGE);
  return HugeArray<T>(static_cast<T*>(p));
}

}  // namespace zorn::refine
