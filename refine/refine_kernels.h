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
  // One layer: kUnreachable at entry 0 and past countX, 0 elsewhere.
  const std::uint16_t* padding = nullptr;
};

// cost[x * pixelStride + p] for every x and every entry p of the layer,
// kUnreachable at its padding entries: every path step then leaves them
// unreachable by its saturating addition alone.
void CostLayer(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride);
void CostLayerScalar(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride);

// One step of a semi-global path: the path cost of a pixel from its own
// matching costs and its predecessor's path costs.  A candidate inherits the
// predecessor's same candidate for free, a neighbour in the rectangle of
// offsets (one apart on either axis) for p1, any other for p2.  The costs
// are kUnreachable at padding entries (as CostLayer leaves them), and so
// is every path cost there.
struct PathStepInput {
  const std::uint16_t* cost = nullptr;
  const std::uint16_t* previous = nullptr;  // null: the path starts here
  std::uint16_t* current = nullptr;
  // The path costs added (saturating) to `sumFrom` (null: to nothing) go
  // to `sum` (null: nowhere).
  const std::uint16_t* sumFrom = nullptr;
  std::uint16_t* sum = nullptr;
  int layerStride = 0;
  int layers = 1;
  int p1 = 0;
  int p2 = 0;
  int previousMin = 0;  // the least path cost of the predecessor
};
// Returns the least path cost of the pixel.
int PathStepScalar(const PathStepInput& in);

// Every path of one row walked together, pixel by pixel in one loop, so that
// the long chains of the paths along the row overlap the work of the others
// and the row's costs and sums are read once a pixel: the three paths from
// the row before (straight, from x - 1, from x + 1), and when `along` the
// two along the row (from the left end and from the right end).  Their path
// costs, added to `sumFrom` (null: to nothing) go to `sum` (null: nowhere);
// the additions saturate, so their order does not matter.
struct RowPathsInput {
  int width = 0;
  std::size_t entries = 0;  // per pixel, in every row below
  const std::uint16_t* cost = nullptr;
  const std::uint16_t* sumFrom = nullptr;
  std::uint16_t* sum = nullptr;
  int layerStride = 0;
  int layers = 1;
  int p1 = 0;
  // From the row before: its path costs and minima (unread when `fresh`:
  // the row before is not there), this row's written beside them.
  bool fresh = false;
  const std::uint16_t* previousRow[3] = {};
  const int* previousMin[3] = {};
  std::uint16_t* currentRow[3] = {};
  int* currentMin[3] = {};
  const int* acrossP2[3] = {};  // per pixel: the large jump into it from its predecessor
  // Along the row: two pixels of scratch for either direction.
  bool along = false;
  std::uint16_t* alongScratch[2] = {};
  const int* alongP2[2] = {};
};
// The horizontal offset of each path from the row before's predecessor.
inline constexpr int kAcrossFrom[3] = {0, -1, 1};
void RowPaths(const RowPathsInput& in);
void RowPathsScalar(const RowPathsInput& in);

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
