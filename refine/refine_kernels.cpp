// Compiled once for every SIMD target Highway knows and dispatched at run
// time, as the fast engine's kernel is.  Every loop here runs along the
// candidates of one pixel (or the pixels of one row), 16-bit lanes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "refine/refine_kernels.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include "refine/refine_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace zorn::refine {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<std::uint16_t>;
using DI = hn::RebindToSigned<DU>;

int LanesImpl() { return static_cast<int>(hn::Lanes(DU())); }

void CostLayerImpl(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride) {
  const DU du;
  const DI di;
  const int lanes = static_cast<int>(hn::Lanes(du));
  static_assert(HWY_MAX_BYTES / sizeof(std::uint16_t) <= kPlaneMargin, "lanes reach past the margin");
  const auto weight = hn::Set(du, static_cast<std::uint16_t>(in.censusWeight));
  const auto cap = hn::Set(di, static_cast<std::int16_t>(in.colourCap));
  const auto invalid = hn::Set(du, static_cast<std::uint16_t>(in.invalidCost));
  const auto iota = hn::Iota(di, 0);
  const auto width = hn::Set(di, static_cast<std::int16_t>(in.width));
  // Entry 0 and those past countX are padding: only the first vector and
  // those that reach past countX hold any.
  const auto padded = [&](int p, hn::Vec<DU> value) {
    return p > 0 && p + lanes <= in.countX + 1 ? value : hn::Or(value, hn::LoadU(du, in.padding + p));
  };
  for (int x = 0; x < in.width; ++x) {
    std::uint16_t* out = cost + static_cast<std::size_t>(x) * pixelStride;
    hn::Vec<DU> census[4];
    for (int k = 0; k < 4; ++k) census[k] = hn::Set(du, in.rightCensus[k][x]);
    hn::Vec<DI> colour[3];
    for (int k = 0; k < 3; ++k) colour[k] = hn::Set(di, in.rightColour[k][x]);
    for (int p = 0; p < in.layerStride; p += lanes) {
      // Left column of lane 0; lanes outside the frame pay the invalid cost.
      const int base = x + in.offsetMin + p - 1;
      if (base + lanes <= 0 || base >= in.width) {
        hn::StoreU(padded(p, invalid), du, out + p);
        continue;
      }
      auto hamming = hn::Zero(du);
      for (int k = 0; k < 4; ++k)
        hamming =
            hn::Add(hamming, hn::PopulationCount(hn::Xor(census[k], hn::LoadU(du, in.leftCensus[k] + base))));
      auto diff = hn::Abs(hn::Sub(colour[0], hn::LoadU(di, in.leftColour[0] + base)));
      for (int k = 1; k < 3; ++k)
        diff = hn::Add(diff, hn::Abs(hn::Sub(colour[k], hn::LoadU(di, in.leftColour[k] + base))));
      const auto capped = hn::BitCast(du, hn::Min(diff, cap));
      const auto value = hn::Add(hn::Mul(hamming, weight), capped);
      const auto column = hn::Add(iota, hn::Set(di, static_cast<std::int16_t>(base)));
      const auto inside = hn::And(hn::Gt(column, hn::Set(di, -1)), hn::Lt(column, width));
      hn::StoreU(padded(p, hn::IfThenElse(hn::RebindMask(du, inside), value, invalid)), du, out + p);
    }
  }
}

// The least lane.  Every step of a path along the row waits for its
// predecessor's: wide vectors are halved down to 128 bits, where x86 has a
// single instruction for the rest (Highway's own reduction of 16-bit lanes
// works on 32-bit halves of the whole vector).
HWY_INLINE int LeastLane(const DU du, hn::Vec<DU> v) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
  const hn::Half<DU> dh;
  const auto half = hn::Min(hn::LowerHalf(dh, v), hn::UpperHalf(dh, v));
#if HWY_TARGET <= HWY_AVX3
  const hn::Half<decltype(dh)> dq;
  return hn::GetLane(hn::MinOfLanes(dq, hn::Min(hn::LowerHalf(dq, half), hn::UpperHalf(dq, half))));
#else
  return hn::GetLane(hn::MinOfLanes(dh, half));
#endif
#else
  return hn::GetLane(hn::MinOfLanes(du, v));
#endif
}

// Path k's cost at entry `at` (of p within its layer) from its predecessor.
HWY_INLINE hn::Vec<DU> Stepped(const DU du, const std::uint16_t* prev, int at, int stride, bool below,
                               bool above, hn::Vec<DU> cost, hn::Vec<DU> p1, hn::Vec<DU> minPrev,
                               hn::Vec<DU> far) {
  auto near = hn::Min(hn::LoadU(du, prev + at - 1), hn::LoadU(du, prev + at + 1));
  if (below) {
    const int o = at - stride;
    near = hn::Min(near, hn::Min(hn::LoadU(du, prev + o - 1),
                                 hn::Min(hn::LoadU(du, prev + o), hn::LoadU(du, prev + o + 1))));
  }
  if (above) {
    const int o = at + stride;
    near = hn::Min(near, hn::Min(hn::LoadU(du, prev + o - 1),
                                 hn::Min(hn::LoadU(du, prev + o), hn::LoadU(du, prev + o + 1))));
  }
  const auto jump = hn::Min(hn::Min(hn::LoadU(du, prev + at), hn::SaturatedAdd(near, p1)), far);
  return hn::SaturatedAdd(cost, hn::Sub(jump, minPrev));
}

// K paths stepping into the same pixel (same costs, sums and layers): the pixel's costs and sums are read and
// its sums written once for all of them.
template <int K>
HWY_INLINE void PathStepsAt(const PathStepInput* in, int* mins) {
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(du));
  const int stride = in[0].layerStride;
  const auto p1 = hn::Set(du, static_cast<std::uint16_t>(in[0].p1));
  hn::Vec<DU> minPrev[K], far[K], least[K];
  for (int k = 0; k < K; ++k) {
    minPrev[k] = hn::Set(du, static_cast<std::uint16_t>(in[k].previousMin));
    far[k] = hn::SaturatedAdd(minPrev[k], hn::Set(du, static_cast<std::uint16_t>(in[k].p2)));
    least[k] = hn::Set(du, kUnreachable);
  }
  for (int layer = 0; layer < in[0].layers; ++layer) {
    const bool below = layer > 0;
    const bool above = layer + 1 < in[0].layers;
    for (int p = 0; p < stride; p += lanes) {
      const int at = layer * stride + p;
      const auto cost = hn::LoadU(du, in[0].cost + at);
      auto sum = in[0].sumFrom ? hn::LoadU(du, in[0].sumFrom + at) : hn::Zero(du);
      for (int k = 0; k < K; ++k) {
        const auto value = in[k].previous ? Stepped(du, in[k].previous, at, stride, below, above, cost, p1,
                                                    minPrev[k], far[k])
                                          : cost;
        hn::StoreU(value, du, in[k].current + at);
        least[k] = hn::Min(least[k], value);
        sum = hn::SaturatedAdd(sum, value);
      }
      if (in[0].sum) hn::StoreU(sum, du, in[0].sum + at);
    }
  }
  for (int k = 0; k < K; ++k) mins[k] = LeastLane(du, least[k]);
}

#include "refine/path_walk-inl.h"

// The three paths from the row before into pixel x, walked without the
// record of every step WalkRowPaths builds, whose building and reading back
// took most of the time of a pixel with few candidates: their predecessors
// and their least costs so far.
struct AcrossInto {
  const std::uint16_t* previous[3];
  hn::Vec<DU> minPrev[3], far[3], least[3];

  HWY_INLINE AcrossInto(const RowPathsInput& in, int x) {
    const DU du;
    for (int k = 0; k < 3; ++k) {
      const int before = x + kAcrossFrom[k];
      const bool starts = in.fresh || before < 0 || before >= in.width;
      previous[k] = starts ? nullptr : in.previousRow[k] + static_cast<std::size_t>(before) * in.entries;
      minPrev[k] = hn::Set(du, static_cast<std::uint16_t>(starts ? 0 : in.previousMin[k][before]));
      far[k] = hn::SaturatedAdd(minPrev[k], hn::Set(du, static_cast<std::uint16_t>(in.acrossP2[k][x])));
      least[k] = hn::Set(du, kUnreachable);
    }
  }
  // Their costs at entries p.. of the pixel at `at` (of one layer), stored
  // and added to `sum`.
  HWY_INLINE void Step(const RowPathsInput& in, std::size_t at, int p, hn::Vec<DU> cost, hn::Vec<DU> p1,
                       hn::Vec<DU>& sum) {
    const DU du;
    for (int k = 0; k < 3; ++k) {
      const auto value =
          previous[k] ? Stepped(du, previous[k], p, 0, false, false, cost, p1, minPrev[k], far[k]) : cost;
      hn::StoreU(value, du, in.currentRow[k] + at + p);
      least[k] = hn::Min(least[k], value);
      sum = hn::SaturatedAdd(sum, value);
    }
  }
  HWY_INLINE void Finish(const RowPathsInput& in, int x) {
    for (int k = 0; k < 3; ++k) in.currentMin[k][x] = LeastLane(DU(), least[k]);
  }
};

// The three paths from the row before alone (a pass down the rows), in one
// layer of kVectors vectors: the pixels and predecessors of WalkRowPaths.
template <int kVectors>
void AcrossRowPaths(const RowPathsInput& in) {
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(du));
  const auto p1 = hn::Set(du, static_cast<std::uint16_t>(in.p1));
  for (int x = 0; x < in.width; ++x) {
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    AcrossInto across(in, x);
    for (int v = 0; v < kVectors; ++v) {
      const int p = v * lanes;
      const auto cost = hn::LoadU(du, in.cost + at + p);
      auto sum = in.sumFrom ? hn::LoadU(du, in.sumFrom + at + p) : hn::Zero(du);
      across.Step(in, at, p, cost, p1, sum);
      if (in.sum) hn::StoreU(sum, du, in.sum + at + p);
    }
    across.Finish(in, x);
  }
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// Along the row each step waits for the step before.  Read back from memory,
// the neighbours p - 1 and p + 1 of that step straddle two of its stores
// still in flight, and such a load waits until both are written; and its
// least cost went through a general register and memory to be broadcast
// again.  Here a path along the row of one layer of up to kMostCarried
// vectors keeps its last step in registers: the neighbours come from
// two-table permutes, the least cost stays a vector.  (Its steps are still
// stored, as the other paths' are.)  From four vectors on the permutes cost
// more than the waits they spare.
constexpr int kMostCarried = 3;

template <int kCarried>
struct CarriedStep {
  hn::Vec<DU> values[kCarried];
  hn::Vec<DU> least;  // in every lane
};

HWY_INLINE hn::Vec<DU> LeastEverywhere(hn::Vec<DU> v) {
  const hn::Half<DU> dh;
  const hn::Half<decltype(dh)> dq;
  const auto half = hn::Min(hn::LowerHalf(dh, v), hn::UpperHalf(dh, v));
  const __m128i least = _mm_minpos_epu16(hn::Min(hn::LowerHalf(dq, half), hn::UpperHalf(dq, half)).raw);
  return hn::Vec<DU>{_mm512_broadcastw_epi16(least)};
}

// Lane i of `here` moved up by one, the last lane of `before` in lane 0.
HWY_INLINE hn::Vec<DU> LaneBefore(hn::Vec<DU> before, hn::Vec<DU> here) {
  // Indices from 32 on pick from the second table.
  return hn::Vec<DU>{_mm512_permutex2var_epi16(before.raw, hn::Iota(DU(), 31).raw, here.raw)};
}
// Lane i of `here` moved down by one, lane 0 of `after` in the last lane.
HWY_INLINE hn::Vec<DU> LaneAfter(hn::Vec<DU> here, hn::Vec<DU> after) {
  return hn::Vec<DU>{_mm512_permutex2var_epi16(here.raw, hn::Iota(DU(), 1).raw, after.raw)};
}

// Pixel x's path along the row, `along` its step before (unread where it
// `starts`), stored at `current`; and with kAcross the three paths from
// the row before, `across`.  `first`: the sums of the pixel start from in.sumFrom
// rather than from what the paths the other way added.  Beyond either end
// of the step before lies padding: the entries before entry 0 and after
// the last count as unreachable, which only padding entries, themselves
// unreachable, see.
template <bool kAcross, int kCarried>
HWY_INLINE void PixelPaths(const RowPathsInput& in, int x, bool first, CarriedStep<kCarried>& along,
                           bool starts, int p2, std::uint16_t* current, AcrossInto* across) {
  const DU du;
  constexpr int kLanes = 32;
  static_assert(HWY_MAX_BYTES / sizeof(std::uint16_t) == kLanes, "one 512-bit permute a side");
  const std::size_t at = static_cast<std::size_t>(x) * in.entries;
  std::uint16_t* sumTo = in.sum ? in.sum + at : nullptr;
  const std::uint16_t* sumFrom = first ? (in.sumFrom ? in.sumFrom + at : nullptr) : sumTo;
  const auto p1 = hn::Set(du, static_cast<std::uint16_t>(in.p1));
  const auto unreachable = hn::Set(du, kUnreachable);
  const auto far = hn::SaturatedAdd(along.least, hn::Set(du, static_cast<std::uint16_t>(p2)));
  auto least = unreachable;
  hn::Vec<DU> values[kCarried];
  for (int v = 0; v < kCarried; ++v) {
    const int p = v * kLanes;
    const auto cost = hn::LoadU(du, in.cost + at + p);
    auto sum = sumFrom ? hn::LoadU(du, sumFrom + p) : hn::Zero(du);
    hn::Vec<DU> step = cost;
    if (!starts) {
      const auto same = along.values[v];
      const auto before = v > 0 ? along.values[v - 1] : unreachable;
      const auto after = v + 1 < kCarried ? along.values[v + 1] : unreachable;
      const auto near = hn::Min(LaneBefore(before, same), LaneAfter(same, after));
      const auto jump = hn::Min(hn::Min(same, hn::SaturatedAdd(near, p1)), far);
      step = hn::SaturatedAdd(cost, hn::Sub(jump, along.least));
    }
    values[v] = step;
    hn::StoreU(values[v], du, current + p);
    least = hn::Min(least, values[v]);
    sum = hn::SaturatedAdd(sum, values[v]);
    if constexpr (kAcross) across->Step(in, at, p, cost, p1, sum);
    if (sumTo) hn::StoreU(sum, du, sumTo + p);
  }
  for (int v = 0; v < kCarried; ++v) along.values[v] = values[v];
  along.least = LeastEverywhere(least);
}

// A row's five paths in one layer of kCarried vectors: the pixels, their
// order and the predecessors of WalkRowPaths.
template <int kCarried>
void AlongRowPaths(const RowPathsInput& in) {
  CarriedStep<kCarried> along[2] = {};
  for (int i = 0; i < in.width; ++i) {
    const std::size_t slot = static_cast<std::size_t>(i % 2) * in.entries;
    AcrossInto across(in, i);
    PixelPaths<true>(in, i, in.width - 1 - i >= i, along[0], i == 0, in.alongP2[0][i],
                     in.alongScratch[0] + slot, &across);
    across.Finish(in, i);
    const int x = in.width - 1 - i;
    PixelPaths<false>(in, x, x > i, along[1], i == 0, in.alongP2[1][x], in.alongScratch[1] + slot, nullptr);
  }
}
#endif

void RowPathsImpl(const RowPathsInput& in) {
  if (!in.along && in.layers == 1) {
    switch (in.layerStride / static_cast<int>(hn::Lanes(DU()))) {
      case 1:
        return AcrossRowPaths<1>(in);
      case 2:
        return AcrossRowPaths<2>(in);
      case 3:
        return AcrossRowPaths<3>(in);
      default:
        break;
    }
  }
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  if (in.along && in.layers == 1) {
    switch (in.layerStride / static_cast<int>(hn::Lanes(DU()))) {
      case 1:
        return AlongRowPaths<1>(in);
      case 2:
        return AlongRowPaths<2>(in);
      case kMostCarried:
        return AlongRowPaths<kMostCarried>(in);
      default:
        break;
    }
  }
#endif
  WalkRowPaths(in, [](const PathStepInput* steps, int count, int* mins) {
    switch (count) {
      case 1:
        return PathStepsAt<1>(steps, mins);
      case 3:
        return PathStepsAt<3>(steps, mins);
      default:
        return PathStepsAt<kMostStepsAt>(steps, mins);
    }
  });
}

void LeftKeysImpl(const std::uint16_t* sum, std::size_t entries, int width, int layerStride, int layers,
                  std::uint32_t* keys) {
  const hn::ScalableTag<std::uint32_t> d32;
  const hn::Rebind<std::uint16_t, decltype(d32)> d16;
  const int lanes = static_cast<int>(hn::Lanes(d32));
  const auto iota = hn::Iota(d32, 0);
  // Layer strides are multiples of the 16-bit lanes, so of these too.
  // Neighbouring pixels' keys overlap in all places but one, and a load that
  // partly overlaps a store still on its way waits for it: the pixels are
  // visited layerStride apart, so that each reads keys stored long before.
  for (int start = 0; start < layerStride; ++start)
    for (int x = start; x < width; x += layerStride)
      for (int layer = 0; layer < layers; ++layer)
        for (int p = 0; p < layerStride; p += lanes) {
          const auto cost = hn::PromoteTo(d32, hn::LoadU(d16, sum + x * entries + layer * layerStride + p));
          const auto key =
              hn::Or(hn::ShiftLeft<16>(cost), hn::Add(iota, hn::Set(d32, static_cast<std::uint32_t>(p))));
          std::uint32_t* at = keys + x + p;
          hn::StoreU(hn::Min(hn::LoadU(d32, at), key), d32, at);
        }
}

void BestEntriesImpl(const std::uint16_t* sum, std::size_t entries, int width, std::int32_t* best) {
  const DU du;
  const std::size_t lanes = hn::Lanes(du);
  // Entries come in whole layers, so in whole vectors.
  for (int x = 0; x < width; ++x) {
    const std::uint16_t* cost = sum + x * entries;
    auto least = hn::Set(du, kUnreachable);
    for (std::size_t e = 0; e < entries; e += lanes) least = hn::Min(least, hn::LoadU(du, cost + e));
    const auto target = hn::Set(du, static_cast<std::uint16_t>(LeastLane(du, least)));
    best[x] = 0;
    for (std::size_t e = 0; e < entries; e += lanes) {
      const intptr_t lane = hn::FindFirstTrue(du, hn::Eq(hn::LoadU(du, cost + e), target));
      if (lane >= 0) {
        best[x] = static_cast<std::int32_t>(e + static_cast<std::size_t>(lane));
        break;
      }
    }
  }
}

void CensusRowImpl(const std::int16_t* const* greyRows, int width, std::uint16_t* const* planes) {
  const DI di;
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(di));
  for (int x = 0; x < width; x += lanes) {
    const auto centre = hn::LoadU(di, greyRows[kCensusHalfHeight] + x);
    hn::Vec<DU> bits[4] = {hn::Zero(du), hn::Zero(du), hn::Zero(du), hn::Zero(du)};
    int k = 0;
    for (int dy = -kCensusHalfHeight; dy <= kCensusHalfHeight; ++dy)
      for (int dx = -kCensusHalfWidth; dx <= kCensusHalfWidth; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const auto darker = hn::Lt(hn::LoadU(di, greyRows[dy + kCensusHalfHeight] + x + dx), centre);
        const auto bit = hn::Set(du, static_cast<std::uint16_t>(1u << (k % 16)));
        bits[k / 16] = hn::Or(bits[k / 16], hn::IfThenElseZero(hn::RebindMask(du, darker), bit));
        ++k;
      }
    for (int plane = 0; plane < 4; ++plane) hn::StoreU(bits[plane], du, planes[plane] + x);
  }
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
}  // namespace HWY_NAMESPACE
}  // namespace zorn::refine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zorn::refine {

HWY_EXPORT(LanesImpl);
HWY_EXPORT(CostLayerImpl);
HWY_EXPORT(RowPathsImpl);
HWY_EXPORT(LeftKeysImpl);
HWY_EXPORT(BestEntriesImpl);
HWY_EXPORT(CensusRowImpl);

int KernelLanes() { return HWY_DYNAMIC_DISPATCH(LanesImpl)(); }
void CostLayer(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride) {
  HWY_DYNAMIC_DISPATCH(CostLayerImpl)(in, cost, pixelStride);
}
void RowPaths(const RowPathsInput& in) { HWY_DYNAMIC_DISPATCH(RowPathsImpl)(in); }
void LeftKeys(const std::uint16_t* sum, std::size_t entries, int width, int layerStride, int layers,
              std::uint32_t* keys) {
  HWY_DYNAMIC_DISPATCH(LeftKeysImpl)(sum, entries, width, layerStride, layers, keys);
}
void BestEntries(const std::uint16_t* sum, std::size_t entries, int width, std::int32_t* best) {
  HWY_DYNAMIC_DISPATCH(BestEntriesImpl)(sum, entries, width, best);
}
void CensusRow(const std::int16_t* const* greyRows, int width, std::uint16_t* const* planes) {
  HWY_DYNAMIC_DISPATCH(CensusRowImpl)(greyRows, width, planes);
}

}  // namespace zorn::refine
#endif
