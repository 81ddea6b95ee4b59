#include "state/working_state.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorn {

void FreeDeleter::operator()(void*) const noexcept { std::free(block); }

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;

std::uintptr_t RoundUpToHugePage(std::uintptr_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

// The arrays are touched a page at a time as frames come in and searches
// run.  On a virtual machine the first touch of a small page costs, byte for
// byte, tens of times what a 2 MiB page costs, so the array starts on a
// huge-page boundary inside its block and its last huge page lies inside the
// block too: every page of it may be a huge one.  Nothing touches the slack,
// and the address sanitizer sees touching it as the overflow it is.  Where
// the kernel declines huge pages, nothing changes.
ZeroedBlock AllocateZeroedBytes(std::size_t bytes) {
  const std::uintptr_t arrayBytes = RoundUpToHugePage(bytes);
  void* block = std::calloc(arrayBytes + kHugePage, 1);
  if (block == nullptr) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  char* array = static_cast<char*>(block) + (RoundUpToHugePage(address) - address);
  ::madvise(array, arrayBytes, MADV_HUGEPAGE);
  ASAN_POISON_MEMORY_REGION(array + bytes, arrayBytes - bytes);
  return {array, block};
}

std::uint32_t* DepthPicture::Setup(int width, int height) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
  if (pixels_ && w * h <= capacity_) {
    std::fill_n(pixels_.get(), w * h, 0u);
  } else {
    pixels_ = AllocateZeroed<std::uint32_t>(w * h);
    capacity_ = w * h;
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  count_ = w * h;
  return pixels_.get();
}

WorkingState::WorkingState()
    : DepthBitmap(std::make_unique<DepthPicture>()),
      LeftFrame(AllocateZeroed<std::int16_t>(kFrameElements)),
      RightFrame(AllocateZeroed<std::int16_t>(kFrameElements)),
      DepthMap(AllocateZeroed<std::int32_t>(kDepthElements)),
      CostCache(AllocateZeroed<std::uint16_t>(kCacheElements)) {
  SetupDepthBitmap(*this, FrameWidth, FrameHeight);
}

void SetupDepthBitmap(WorkingState& state, int width, int height) {
  state.DepthPixels = state.DepthBitmap->Setup(width, height);
}

}  // namespace zorn
