#pragma once
// Arrays a search fills once and reads back, in 2 MiB pages where the
// kernel gives them: on a virtual machine the first touch of a 4 KiB page
// costs, byte for byte, tens of times what a 2 MiB page costs.

#include <cstddef>

#include "state/working_state.h"

namespace zorn::refine {

struct FreshBlock {
  void* array;
  void* block;  // what to free
};

// `bytes`, from half a megabyte on starting on a huge-page boundary, nothing
// of it touched: unlike calloc, which clears memory it takes back from the
// heap, page by page, before any advice on its pages can be given.
FreshBlock FreshBytes(std::size_t bytes);

// `count` elements left unset: every one must be written before it is read.
template <typename T>
FixedArray<T> FreshArray(std::size_t count) {
  const FreshBlock fresh = FreshBytes((count == 0 ? 1 : count) * sizeof(T));
  return FixedArray<T>(static_cast<T*>(fresh.array), FreeDeleter{fresh.block});
}

}  // namespace zorn::refine
