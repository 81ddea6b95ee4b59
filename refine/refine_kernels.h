#pragma once
// The hot loops of the refined search, each as a SIMD kernel (dispatched to
// the widest vectors the machine has) and a plain scalar twin that defines
// what the kernel must compute; the tests hold the two against each other.
//
// Candidates of one pixel lie in a block of `layers` layers (one per
// vertical offset), each `layerStride` entries long: entry 0 and every entry
// past countX are padding, entry p (1..countX) is the p-th horizontal offset
// counted from the smallest.  Padding lets a kernel read the neighbours p-1
// and p+1 of every candidate without a test at the ends.

#include <cstddef>
#include <cstdint>

namespace zorn::refine {

// Readable elements before column 0 and after column W-1 of every plane row
// a cost kernel reads from: at least the widest lane count.
inline constexpr int kPlaneMargin = 32;
// An aggregated cost no candidate ever reaches: padding and unreachable candidates.
inline constexpr std::uint16_t kUnreachable = 0xFFFF;

// 16-bit lanes per vector of the target chosen at run time; layer strides
// are multiples of it.
int KernelLanes();

// One layer of matching costs for every pixel of a row: the right row
// against one left row (the right row moved by the layer's vertical offset).
struct CostLayerInput {
  int width = 0;
  int countX = 0;
  int layerStride = 0;
  int offsetMin = 0;  // horizontal offset of entry 1
  // Census bits of each pixel in four 16-bit planes, and the colour planes
  // green, blue - green, red - green; left planes are readable kPlaneMargin
  // elements beyond either end.
  const std::uint16_t* rightCensus[4] = {};
  const std::int16_t* rightColour[3] = {};
  const std::uint16_t* leftCensus[4] = {};
  const std::int16_t* leftColour[3] = {};
  int censusWeight = 1;
  int colourCap = 0;    // the colour difference counts up to this much
  int invalidCost = 0;  // a candidate whose left pixel lies outside the frame
};

// cost[x * pixelStride + p] for every x and every entry p of the layer
// (padding entries get unspecified values).
void CostLayer(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride);
void CostLayerScalar(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride);

// One step of a semi-global path: the path cost of a pixel from its own
// matching costs and its predecessor's path costs.  A candidate inherits the
// predecessor's same candidate for free, a neighbour in the rectangle of
// offsets (one apart on either axis) for p1, any other for p2.
struct PathStepInput {
  const std::uint16_t* cost = nullptr;
  const std::uint16_t* previous = nullptr;  // null: the path starts here
  std::uint16_t* current = nullptr;
  std::uint16_t* sum = nullptr;            // the path costs are added here (saturating)
  bool startSum = false;                   // ... or copied here
  const std::uint16_t* padding = nullptr;  // kUnreachable at padding entries of a layer, 0 elsewhere
  int layerStride = 0;
  int layers = 1;
  int p1 = 0;
  int p2 = 0;
  int previousMin = 0;  // the least path cost of the predecessor
};
// Returns the least path cost of the pixel.
int PathStepScalar(const PathStepInput& in);

// One path through a whole row.  Along the row (previousRow null), from the
// end given by `from` (-1: the left end, +1: the right end); or from the row
// below (previousRow given, or `fresh`), each pixel's predecessor at x + from.
struct PathRowInput {
  int width = 0;
  std::size_t entries = 0;  // per pixel, in every row below
  const std::uint16_t* cost = nullptr;
  std::uint16_t* sum = nullptr;
  bool startSum = false;
  bool upward = false;
  bool fresh = false;                          // upward: the row below is not there
  const std::uint16_t* previousRow = nullptr;  // upward
  const int* previousMin = nullptr;            // upward
  std::uint16_t* currentRow = nullptr;         // upward: the row's path costs; along: two pixels of scratch
  int* currentMin = nullptr;                   // upward
  int from = -1;
  const int* p2 = nullptr;  // per pixel: the large jump into it from its predecessor
  const std::uint16_t* padding = nullptr;
  int layerStride = 0;
  int layers = 1;
  int p1 = 0;
};
void PathRow(const PathRowInput& in);
void PathRowScalar(const PathRowInput& in);

// The left view's best candidate from the same aggregated costs: a pixel x
// of the right row at entry p of any layer meets left column x + offsetMin + p - 1,
// kept at keys[x + p] as (cost << 16 | p), the least one winning.  For every
// pixel of a row.
void LeftKeys(const std::uint16_t* sum, std::size_t entries, int width, int layerStride, int layers,
              std::uint32_t* keys);
void LeftKeysScalar(const std::uint16_t* sum, std::size_t entries, int width, int layerStride, int layers,
                    std::uint32_t* keys);

// For every pixel of a row the entry (layer * layerStride + p) with the least
// aggregated cost, the first one on a tie.
void BestEntries(const std::uint16_t* sum, std::size_t entries, int width, std::int32_t* best);
void BestEntriesScalar(const std::uint16_t* sum, std::size_t entries, int width, std::int32_t* best);

// Census bits of one row of a grey picture: bit k is set when the k-th pixel
// of the 9 x 7 window (row by row, the centre left out) is darker than the
// centre.  Grey rows are readable kCensusHalfWidth columns before column 0
// and kCensusHalfWidth + kPlaneMargin after column W - 1; the kernel writes
// whole vectors, so planes are writable kPlaneMargin elements past W - 1.
inline constexpr int kCensusHalfWidth = 4;
inline constexpr int kCensusHalfHeight = 3;
void CensusRow(const std::int16_t* const* greyRows, int width, std::uint16_t* const* planes);
void CensusRowScalar(const std::int16_t* const* greyRows, int width, std::uint16_t* const* planes);

}  // namespace zorn::refine
