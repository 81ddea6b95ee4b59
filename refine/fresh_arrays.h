#pragma once
// Arrays a search fills once and reads back, in 2 MiB pages where the
// kernel gives them: on a virtual machine the first touch of a 4 KiB page
// costs, byte for byte, tens of times what a 2 MiB page costs.  A finished
// search's large arrays are kept for the next one of the same frame, whose
// pages are then there already instead of being cleared again.

#include <cstddef>
#include <memory>

namespace zorn::refine {

// Gives the array back to be kept, or frees it.
struct FreshDeleter {
  void* block = nullptr;  // what to free, when taken from the heap
  std::size_t bytes = 0;  // else how long it is (cut from a shared huge page below kLeastHuge)
  void operator()(void* array) const noexcept;
};

template <typename T>
using Fresh = std::unique_ptr<T[], FreshDeleter>;

struct FreshBlock {
  void* array;
  FreshDeleter deleter;
};

// `bytes`, from half a megabyte on starting on a huge-page boundary: one a
// finished search left of the same size, else new and untouched (unlike
// calloc, which clears memory it takes back from the heap, page by page,
// before any advice on its pages can be given).  From 4 KiB on, smaller
// arrays are cut from huge pages that every search shares, and one given
// back serves the next of about its size: a search's few hundred kilobytes
// of rows no longer cost some hundred first touches of small pages.
FreshBlock FreshBytes(std::size_t bytes);

// The huge pages wholly inside an array someone else allocated, such as a
// vector handed in to be filled, advised as FreshBytes advises its own:
// where none of their small pages has been touched yet, the kernel gives
// them as huge pages.
void AdviseHugePages(void* array, std::size_t bytes);

// `count` elements left unset: every one must be written before it is read.
template <typename T>
Fresh<T> FreshArray(std::size_t count) {
  const FreshBlock fresh = FreshBytes((count == 0 ? 1 : count) * sizeof(T));
  return Fresh<T>(static_cast<T*>(fresh.array), fresh.deleter);
}

}  // namespace zorn::refine
