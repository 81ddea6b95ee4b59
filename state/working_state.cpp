#include "state/working_state.h"

#include <cstdlib>
#include <new>

namespace zorn {

void FreeDeleter::operator()(void* p) const noexcept { std::free(p); }

void* AllocateZeroed(std::size_t count, std::size_t size) {
  void* p = std::calloc(count == 0 ? 1 : count, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

std::uint32_t* DepthPicture::Setup(int width, int height) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
  pixels_.reset(static_cast<std::uint32_t*>(AllocateZeroed(w * h, sizeof(std::uint32_t))));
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
