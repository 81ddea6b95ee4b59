#include "state/working_state.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorn {

void FreeDeleter::operator()(void* p) const noexcept { std::free(p); }

namespace {

// The arrays are touched a page at a time as frames come in and searches
// run; in 2 MiB pages that is a few dozen faults instead of tens of
// thousands.  Only whole huge pages inside the block are asked for, so the
// block stays the allocator's to free; where the kernel declines, nothing
// changes.
void AskForHugePages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (begin + bytes) & ~(kHugePage - 1);
  if (first < end) ::madvise(static_cast<char*>(p) + (first - begin), end - first, MADV_HUGEPAGE);
}

}  // namespace

void* AllocateZeroed(std::size_t count, std::size_t size) {
  void* p = std::calloc(count == 0 ? 1 : count, size);
  if (p == nullptr) throw std::bad_alloc();
  AskForHugePages(p, (count == 0 ? 1 : count) * size);
  return p;
}

std::uint32_t* DepthPicture::Setup(int width, int height) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
  if (pixels_ && w * h <= capacity_) {
    std::fill_n(pixels_.get(), w * h, 0u);
  } else {
    pixels_.reset(static_cast<std::uint32_t*>(AllocateZeroed(w * h, sizeof(std::uint32_t))));
    capacity_ = w * h;
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  count_ = w * h;
  return pixels_.get();
}

WorkingState::WorkingState()
    : DepthBitmap(std::make_unique<DepthPicture>()),
      LeftFrame(static_cast<std::int16_t*>(AllocateZeroed(kFrameElements, sizeof(std::int16_t)))),
      RightFrame(static_cast<std::int16_t*>(AllocateZeroed(kFrameElements, sizeof(std::int16_t)))),
      DepthMap(static_cast<std::int32_t*>(AllocateZeroed(kDepthElements, sizeof(std::int32_t)))),
      CostCache(static_cast<std::uint16_t*>(AllocateZeroed(kCacheElements, sizeof(std::uint16_t)))) {
  SetupDepthBitmap(*this, FrameWidth, FrameHeight);
}

void SetupDepthBitmap(WorkingState& state, int width, int height) {
  state.DepthPixels = state.DepthBitmap->Setup(width, height);
}

}  // namespace zorn
