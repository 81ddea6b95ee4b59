#pragma once
// The inner loop of the fast engine: one group of candidates (a run of
// consecutive horizontal offsets at one vertical offset, one per SIMD lane)
// swept over a block of rows.  Column costs slide down the rows and window
// costs slide along each row, so every pixel and candidate costs the same
// few operations whatever the radius.

#include <cstddef>
#include <cstdint>

#include "state/working_state.h"

namespace zorn {

inline constexpr int kSweepPadding = 32;  // at least the widest lane count
// Fixed strides, so that the planes of a pixel are constant displacements
// from one pointer in the hot loop.
inline constexpr std::ptrdiff_t kLeftStride = kMaxWidth + 2 * kSweepPadding;
// The right planes hold 32-bit words: a stride of exactly 8 KiB would put a
// column's every plane and row into one set of the first-level cache, so
// each is one cache line longer.
inline constexpr std::ptrdiff_t kRightStride = kMaxWidth + 16;

// Everything a sweep reads, fixed for one block of rows.
struct SweepInput {
  int width = 0;
  int height = 0;
  int radius = 0;
  int penalty = 0;
  int farX = 0, farY = 0, stepX = 1, stepY = 1;
  int countX = 0, countY = 0;
  // Left frame rows firstLeftRow.. as rows of three planes (green, blue -
  // green, red - green), plane p of row y at
  // left + ((y - firstLeftRow) * 3 + p) * kLeftStride; each plane holds
  // kSweepPadding readable elements before column 0 and after column W - 1.
  const std::int16_t* left = nullptr;
  int firstLeftRow = 0;
  // Right frame rows firstRightRow.. as the same three planes, one RightWord
  // per pixel, plane p of row y at right + ((y - firstRightRow) * 3 + p) * kRightStride.
  const std::int32_t* right = nullptr;
  int firstRightRow = 0;
  // Rows of this block, and whether the column states hold row firstRow - 1.
  int firstRow = 0;
  int endRow = 0;
  bool continuing = false;
};

// Running column costs, exact (a column cost never exceeds 41 x 1275 < 65536).
using ColumnState = std::uint16_t;

// One share of a block: the pixels firstColumn .. endColumn - 1 of every row,
// for one group.  The share keeps the running costs of every column its
// windows read, firstColumn - R .. endColumn + R - 1, lanes entries each.
struct SweepPart {
  int firstColumn = 0;
  int endColumn = 0;
  ColumnState* columns = nullptr;
};

// Candidates rank in the literal scan's order, (ix, iy) lexicographically.
// The scan key ix * 256 + iy ranks them so and decodes with a shift and a
// mask; an axis holds at most kMaxCandidates candidates, as CostCache does.
inline constexpr int kScanKeyShift = 8;
static_assert(kMaxCandidates <= 1 << kScanKeyShift);
inline int ScanKey(int ix, int iy) { return ix << kScanKeyShift | iy; }

// Lexicographic best (window cost, scan key) of every pixel of the block,
// [row - firstRow][x]; a sweep only ever lowers those of its own share.
struct BlockBest {
  std::int32_t* cost = nullptr;
  std::int32_t* key = nullptr;
};

// Up to R = 3 a whole window costs at most 49 x 1275 < 65536, so the sweep
// runs in 16-bit lanes, twice as many candidates per vector; larger radii
// need 32-bit window sums and sweep in 32-bit lanes.
inline bool NarrowSweep(int radius) { return (2 * radius + 1) * (2 * radius + 1) * kMaxPixelCost <= 65535; }

// A right-frame plane value as the sweep broadcasts it: one 32-bit word
// that fills every lane, so the broadcast is a plain load.
inline std::int32_t RightWord(int value, int radius) {
  if (!NarrowSweep(radius)) return value;
  const std::uint32_t half = static_cast<std::uint16_t>(value);
  return static_cast<std::int32_t>(half << 16 | half);
}

// Lanes per group of the SIMD target chosen at run time (at most kSweepPadding).
int SweepLanes(int radius);
// Groups: runs of `lanes` horizontal offsets, for every vertical offset.
inline int GroupCount(int countX, int countY, int lanes) { return (countX + lanes - 1) / lanes * countY; }
void SweepGroup(const SweepInput& input, int group, SweepPart part, BlockBest best);

}  // namespace zorn
