#pragma once
// From a row's aggregated costs to one offset per pixel: the least cost,
// checked against the left view's own choice from the same costs, pixels
// that fail filled from their background side, and the horizontal offset
// fitted to a fraction of a pixel.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "refine/refine_geometry.h"
#include "view/depth_view.h"

namespace zorn::refine {

// Passes of the check in a run shorter than this, beside a surface whose
// matches have left the left view, are chance (4: of 2, 4, 8 and 16 the
// best on the scenes of bench/refine_quality.cpp and
// bench/real_pairs_quality.cpp together).
constexpr int kLeastEdgeRun = 4;
// A failed pixel's background on each side is the median of this many
// checked pixels nearest on that side (5: of 1, 3, 5, 7, 9 and 13 the best
// on the same scenes; more suits KITTI's roads and less the lab scenes).
constexpr int kSideMedian = 5;

class RowChoice {
 public:
  // The geometry's first and last `reach` horizontal offsets lie outside
  // the area: choices there are moved to its nearest end.  Pixels that fail
  // the check take the background's entry; their fitted offset too when
  // `fill`, else +inf: no depth was measured there.
  RowChoice(const Geometry& geometry, Offset farOffset, bool checkLeft, int reach = 0, bool fill = true);

  // entry[x] and fitted[x] (the horizontal offset) for every pixel of the
  // row, and when asked confidence[x] (see Confidence) and checked[x]
  // (1 where the pixel passed the check from the left view).
  void Choose(const std::uint16_t* sums, std::int32_t* entry, float* fitted,
              std::uint16_t* confidence = nullptr, std::uint8_t* checked = nullptr);

 private:
  // Whether the surface of pixel `source` (none when negative) would be
  // matched outside the left frame at pixel x, on the side away from it.
  bool LeavesLeftView(int x, int source, const std::int32_t* entry) const;
  void DropStrandedPasses(const std::int32_t* entry, std::uint16_t* confidence, std::uint8_t* checked);
  // How far an entry lies from the far offset.
  std::int64_t DepthOf(int entry) const;
  // The pixel whose offset is the median, by depth, of the kSideMedian
  // checked pixels nearest `from` walking by `step`, `from` included.
  int SideMedian(int from, int step, const std::int32_t* entry) const;
  void FillFromBackground(std::int32_t* entry, float* fitted);

  const Geometry& g_;
  Offset far_;
  bool checkLeft_;
  int reach_;
  bool fill_;
  std::vector<std::uint32_t> keys_;  // the left view's best, by left column - minX + 1
  std::vector<std::uint8_t> valid_;
};

// How sure the choice at one pixel is, 2 .. 65535, from its aggregated
// costs: how far the best cost lies below the best of the candidates that are
// not its immediate horizontal neighbours, as a share of that one.  A pixel
// whose offset was filled from its neighbours gets kFilledConfidence and 0 is
// kept for a pixel without depth, so a reader tells measured depth apart.
std::uint16_t Confidence(const std::uint16_t* cost, int entries, int layerStride, int best);

// A quarter of a measured pixel's confidence, for a pixel whose offset its
// neighbours overruled; still measured, so never below the least measured.
inline std::uint16_t Quartered(std::uint16_t confidence) {
  if (confidence <= kFilledConfidence) return kFilledConfidence;
  return static_cast<std::uint16_t>(std::max<int>(kLeastMeasuredConfidence, confidence / 4));
}

// A parabola through the costs of the best entry and its two horizontal
// neighbours: how far its lowest point lies from the best entry, within half
// a pixel; 0 where a neighbour is padding or the costs do not curve up.
float ParabolaShift(int before, int best, int after);

}  // namespace zorn::refine
