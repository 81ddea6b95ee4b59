// Compiled once for every SIMD target Highway knows and dispatched at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "search/fast_planes.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

#include "search/fast_kernel.h"
#include "search/fast_planes.h"
#include "state/working_state.h"

HWY_BEFORE_NAMESPACE();
namespace zorn {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::int32_t>;
using V = hn::Vec<D>;

struct Planes {
  V green, blueMinusGreen, redMinusGreen;
};

// One pixel of each lane's column in row y.  Two 32-bit gathers fetch the
// pixels' blue and green, then green and red; the halves are then split.
HWY_INLINE Planes GatherRow(const FrameColumns& frame, V byteOffsets, int y) {
  const D d;
  const auto* pixels = reinterpret_cast<const std::int32_t*>(frame.bgr + WorkingState::FrameIndex(0, y, 0));
  const auto* fromGreen =
      reinterpret_cast<const std::int32_t*>(frame.bgr + WorkingState::FrameIndex(0, y, 1));
  const V blueGreen = hn::GatherOffset(d, pixels, byteOffsets);
  const V greenRed = hn::GatherOffset(d, fromGreen, byteOffsets);
  const V green = hn::ShiftRight<16>(blueGreen);
  const V blue = hn::ShiftRight<16>(hn::ShiftLeft<16>(blueGreen));
  const V red = hn::ShiftRight<16>(greenRed);
  return {green, hn::Sub(blue, green), hn::Sub(red, green)};
}

// Walks the columns a vector at a time, the last vector only partly used.
template <class StoreRow>
void GatherColumns(const FrameColumns& frame, const StoreRow& store) {
  const D d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  constexpr int kColumnBytes = static_cast<int>(WorkingState::FrameIndex(1, 0, 0) * sizeof(std::int16_t));
  for (int x = frame.firstColumn; x < frame.endColumn; x += lanes) {
    const int count = std::min(lanes, frame.endColumn - x);
    // Lanes past the last column read it again, and are not stored.
    const V columns = hn::Min(hn::Iota(d, x), hn::Set(d, frame.endColumn - 1));
    const V byteOffsets = hn::Mul(columns, hn::Set(d, kColumnBytes));
    for (int y = frame.firstRow; y <= frame.lastRow; ++y)
      store(GatherRow(frame, byteOffsets, y), y - frame.firstRow, x, count);
  }
}

void CopyLeftPlanesImpl(const FrameColumns& frame, std::int16_t* planes) {
  GatherColumns(frame, [planes](const Planes& pixel, int row, int x, int count) HWY_ATTR {
    const hn::Rebind<std::int16_t, D> d16;
    const auto keep = hn::FirstN(d16, static_cast<std::size_t>(count));
    std::int16_t* at = planes + static_cast<std::ptrdiff_t>(row) * 3 * kLeftStride + x;
    hn::BlendedStore(hn::DemoteTo(d16, pixel.green), keep, d16, at);
    hn::BlendedStore(hn::DemoteTo(d16, pixel.blueMinusGreen), keep, d16, at + kLeftStride);
    hn::BlendedStore(hn::DemoteTo(d16, pixel.redMinusGreen), keep, d16, at + 2 * kLeftStride);
  });
}

// RightWord, a vector at a time.
HWY_INLINE V RightWords(V value, bool narrow) {
  if (!narrow) return value;
  const V half = hn::And(value, hn::Set(D(), 0xFFFF));
  return hn::Or(hn::ShiftLeft<16>(half), half);
}

void CopyRightPlanesImpl(const FrameColumns& frame, std::int32_t* planes, int radius) {
  const bool narrow = NarrowSweep(radius);
  GatherColumns(frame, [planes, narrow](const Planes& pixel, int row, int x, int count) HWY_ATTR {
    const D d;
    const auto keep = hn::FirstN(d, static_cast<std::size_t>(count));
    std::int32_t* at = planes + static_cast<std::ptrdiff_t>(row) * 3 * kRightStride + x;
    hn::BlendedStore(RightWords(pixel.green, narrow), keep, d, at);
    hn::BlendedStore(RightWords(pixel.blueMinusGreen, narrow), keep, d, at + kRightStride);
    hn::BlendedStore(RightWords(pixel.redMinusGreen, narrow), keep, d, at + 2 * kRightStride);
  });
}

}  // namespace HWY_NAMESPACE
}  // namespace zorn
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zorn {

HWY_EXPORT(CopyLeftPlanesImpl);
HWY_EXPORT(CopyRightPlanesImpl);

void CopyLeftPlanes(const FrameColumns& frame, std::int16_t* planes) {
  HWY_DYNAMIC_DISPATCH(CopyLeftPlanesImpl)(frame, planes);
}

void CopyRightPlanes(const FrameColumns& frame, std::int32_t* planes, int radius) {
  HWY_DYNAMIC_DISPATCH(CopyRightPlanesImpl)(frame, planes, radius);
}

}  // namespace zorn
#endif
