#pragma once
// The one record that every operation of the main window shares.  Arrays have
// the capacity of the largest accepted frame and keep their full-capacity
// strides whatever frame size is in use.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "state/limits.h"

namespace zorn {

// The frame size before any frame is loaded.
inline constexpr int kStartupWidth = 320;
inline constexpr int kStartupHeight = 240;

// Zero-filled memory taken once; calloc lets the kernel hand out zero pages
// lazily, so an idle window does not pay for the full 136 MiB.  The array
// lies inside a larger block, which the deleter frees.
struct FreeDeleter {
  void* block = nullptr;
  void operator()(void*) const noexcept;
};
template <typename T>
using FixedArray = std::unique_ptr<T[], FreeDeleter>;
struct ZeroedBlock {
  void* array;
  void* block;
};
ZeroedBlock AllocateZeroedBytes(std::size_t bytes);
template <typename T>
FixedArray<T> AllocateZeroed(std::size_t count) {
  const ZeroedBlock zeroed = AllocateZeroedBytes((count == 0 ? 1 : count) * sizeof(T));
  return FixedArray<T>(static_cast<T*>(zeroed.array), FreeDeleter{zeroed.block});
}

// The depth picture: 32-bit words 0x00RRGGBB, rows stored top-down.
class DepthPicture {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t PixelCount() const { return count_; }
  std::uint32_t* Pixels() { return pixels_.get(); }
  const std::uint32_t* Pixels() const { return pixels_.get(); }
  // Makes the picture black at the given size.  Its memory is kept when it
  // is large enough: a load does not hand the allocator back and forth
  // megabytes that are about to be written again.
  std::uint32_t* Setup(int width, int height);

 private:
  int width_ = 0;
  int height_ = 0;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  FixedArray<std::uint32_t> pixels_;
};

// A width and a height in frame pixels.
struct FrameExtent {
  int width = 0;
  int height = 0;
  bool operator==(const FrameExtent&) const = default;
};

struct WorkingState {
  WorkingState();

  std::unique_ptr<DepthPicture> DepthBitmap;
  std::uint32_t* DepthPixels = nullptr;
  FixedArray<std::int16_t> LeftFrame;   // [2048][1536][3]
  FixedArray<std::int16_t> RightFrame;  // [2048][1536][3]
  FixedArray<std::int32_t> DepthMap;    // [2048][1536]
  std::uint8_t ByteScratch[4] = {0, 0, 0, 0};
  float LeftScale = 1.0f;
  float RightScale = 1.0f;
  float DepthScale = 1.0f;
  std::int32_t FrameWidth = kStartupWidth;
  std::int32_t FrameHeight = kStartupHeight;
  // The size each frame had when it was read: the frame size above is the
  // latest load's, so a frame of another size may sit beside it.
  FrameExtent LeftSize{kStartupWidth, kStartupHeight};
  FrameExtent RightSize{kStartupWidth, kStartupHeight};
  std::int32_t MaxFrameWidth = kMaxWidth;
  std::int32_t MaxFrameHeight = kMaxHeight;
  std::int32_t FarX = 0;
  std::int32_t FarY = 0;
  std::int32_t NearX = 0;
  std::int32_t NearY = 0;
  std::int32_t StepX = 1;
  std::int32_t StepY = 1;
  // Column costs, [2048][150][150].  Unsigned: a column cost of up to
  // 41 x 1275 must come back from the cache as the same number.
  FixedArray<std::uint16_t> CostCache;
  // Set while a search holds the cache's memory (SearchScratch).
  bool ScratchLent = false;
  bool CancelRequested = false;

  // Element addressing with the strides of the full capacity.
  static constexpr std::size_t FrameIndex(int x, int y, int c) {
    return (static_cast<std::size_t>(x) * kMaxHeight + static_cast<std::size_t>(y)) * 3 +
           static_cast<std::size_t>(c);
  }
  static constexpr std::size_t DepthIndex(int x, int y) {
    return static_cast<std::size_t>(x) * kMaxHeight + static_cast<std::size_t>(y);
  }
  static constexpr std::size_t CacheIndex(int c, int i, int j) {
    return (static_cast<std::size_t>(c) * kMaxCandidates + static_cast<std::size_t>(i)) * kMaxCandidates +
           static_cast<std::size_t>(j);
  }

  std::int16_t& Left(int x, int y, int c) { return LeftFrame[FrameIndex(x, y, c)]; }
  std::int16_t& Right(int x, int y, int c) { return RightFrame[FrameIndex(x, y, c)]; }
  std::int32_t& Depth(int x, int y) { return DepthMap[DepthIndex(x, y)]; }
  std::int32_t Depth(int x, int y) const { return DepthMap[DepthIndex(x, y)]; }

  static constexpr std::size_t kFrameElements = std::size_t{kMaxWidth} * kMaxHeight * 3;
  static constexpr std::size_t kDepthElements = std::size_t{kMaxWidth} * kMaxHeight;
  static constexpr std::size_t kCacheElements = std::size_t{kMaxWidth} * kMaxCandidates * kMaxCandidates;
  // Bytes held by the fixed arrays (the depth picture comes on top).
  static constexpr std::size_t kArrayBytes = 2 * kFrameElements * sizeof(std::int16_t) +
                                             kDepthElements * sizeof(std::int32_t) +
                                             kCacheElements * sizeof(std::uint16_t);
};

// (Re)creates the depth picture at width x height, all black, and points
// DepthPixels at it.
void SetupDepthBitmap(WorkingState& state, int width, int height);

// Writes one depth-picture word for frame pixel (x, y), y counted from the
// bottom, addressed with the current frame size.  A word that would land
// beyond the picture's own pixel count (after a load of another size) is
// dropped rather than written out of bounds.
inline void PutDepthPixel(WorkingState& state, int x, int y, std::uint32_t word) {
  const long long index =
      static_cast<long long>(x) + static_cast<long long>(state.FrameHeight - 1 - y) * state.FrameWidth;
  if (index >= 0 && static_cast<unsigned long long>(index) < state.DepthBitmap->PixelCount())
    state.DepthPixels[index] = word;
}

}  // namespace zorn
