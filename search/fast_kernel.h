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

inline constexpr int kSweepPadding = 16;  // at least the widest lane count
// Fixed strides, so that the planes of a pixel are constant displacements
// from one pointer in the hot loop.
inline constexpr std::ptrdiff_t kLeftStride = kMaxWidth + 2 * kSweepPadding;
inline constexpr std::ptrdiff_t kRightStride = kMaxWidth;

// Everything a sweep reads, fixed for one block of rows.
struct SweepInput {
  int width = 0;
  int height = 0;
  int radius = 0;
  int penalty = 0;
  int farX = 0, farY = 0, stepX = 1, stepY = 1;
  int countX = 0, countY = 0;
  // Left frame as rows of three planes (green, blue - green, red - green),
  // plane p of row y at left + (y * 3 + p) * kLeftStride; each plane holds
  // kSweepPadding readable elements before column 0 and after column W - 1.
  const std::int16_t* left = nullptr;
  // Right frame rows firstRightRow.. as the same three planes, 32-bit,
  // plane p of row y at right + ((y - firstRightRow) * 3 + p) * kRightStride.
  const std::int32_t* right = nullptr;
  int firstRightRow = 0;
  // Rows of this block, and whether the column states hold row firstRow - 1.
  int firstRow = 0;
  int endRow = 0;
  bool continuing = false;
};

// The running column costs of one group: width x lanes entries, exact
// (a column cost never exceeds 41 x 1275 < 65536).
using ColumnState = std::uint16_t;

// Lexicographic best (window cost, scan index) of every pixel of the block,
// [row - firstRow][x]; a sweep only ever lowers them.
struct BlockBest {
  std::int32_t* cost = nullptr;
  std::int32_t* index = nullptr;
};

// Lanes per group of the SIMD target chosen at run time (at most kSweepPadding).
int SweepLanes();
// Groups: runs of `lanes` horizontal offsets, for every vertical offset.
inline int GroupCount(int countX, int countY, int lanes) {
  return (countX + lanes - 1) / lanes * countY;
}
void SweepGroup(const SweepInput& input, int group, ColumnState* state, BlockBest best);

}  // namespace zorn
