#include "refine/row_median.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zorn::refine {
namespace {

// The median of any neighbourhood, edges included, by partial sorting.
float Partial(const float* fitted, int rows, int width, int x) {
  float window[9] = {};
  int n = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = std::max(0, x - 1); c <= std::min(width - 1, x + 1); ++c)
      window[n++] = fitted[static_cast<std::size_t>(r) * width + c];
  std::nth_element(window, window + n / 2, window + n);
  return window[n / 2];
}

// The entry of the pixel of x's neighbourhood whose offset `value` is: the
// pixel's own when it is one, else the first in the window.
std::int32_t EntryOf(const float* fitted, const std::int32_t* entry, int rows, int width, int x,
                     float value) {
  const std::size_t own = static_cast<std::size_t>(rows / 2) * width + x;
  if (fitted[own] == value) return entry[own];
  for (int r = 0; r < rows; ++r)
    for (int col = std::max(0, x - 1); col <= std::min(width - 1, x + 1); ++col) {
      const std::size_t at = static_cast<std::size_t>(r) * width + col;
      if (fitted[at] == value) return entry[at];
    }
  return entry[own];
}

inline float Middle(float a, float b, float c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

// Inside the frame the columns of three are sorted once each, and the median
// of nine is the middle of the largest low, the middle middle and the least
// high of three neighbouring columns.  Plain loops of minima and maxima, which
// the compiler turns into vector code.
void MedianRow(const float* fitted, const std::int32_t* entry, int rows, int width, float* outFitted,
               std::int32_t* outEntry) {
  if (rows == 3 && width >= 3) {
    std::vector<float> low(static_cast<std::size_t>(width)), mid(low.size()), high(low.size());
    const float* a = fitted;
    const float* b = fitted + width;
    const float* c = fitted + 2 * width;
    for (int x = 0; x < width; ++x) {
      low[x] = std::min(std::min(a[x], b[x]), c[x]);
      high[x] = std::max(std::max(a[x], b[x]), c[x]);
      mid[x] = Middle(a[x], b[x], c[x]);
    }
    for (int x = 1; x + 1 < width; ++x) {
      const float lows = std::max(std::max(low[x - 1], low[x]), low[x + 1]);
      const float mids = Middle(mid[x - 1], mid[x], mid[x + 1]);
      const float highs = std::min(std::min(high[x - 1], high[x]), high[x + 1]);
      outFitted[x] = Middle(lows, mids, highs);
    }
    outFitted[0] = Partial(fitted, rows, width, 0);
    outFitted[width - 1] = Partial(fitted, rows, width, width - 1);
  } else {
    for (int x = 0; x < width; ++x) outFitted[x] = Partial(fitted, rows, width, x);
  }
  // The entry of the pixel whose offset the median is: the pixel's own when
  // it is one of them, else the first in the window.  Inside three rows the
  // window's nine are taken by selects alone, which the compiler turns into
  // vector code: which pixel holds the median is as good as random, and a
  // branch on it mispredicts half the time.
  int x = 0;
  if (rows == 3 && width >= 3) {
    outEntry[0] = EntryOf(fitted, entry, rows, width, 0, outFitted[0]);
    for (x = 1; x + 1 < width; ++x) {
      const float value = outFitted[x];
      const std::int32_t own = entry[width + x];
      std::int32_t chosen = own;
      for (int k = 8; k >= 0; --k) {
        const std::size_t at = static_cast<std::size_t>(k / 3) * width + x - 1 + k % 3;
        const std::int32_t other = entry[at];
        chosen = fitted[at] == value ? other : chosen;
      }
      outEntry[x] = fitted[width + x] == value ? own : chosen;
    }
  }
  for (; x < width; ++x) outEntry[x] = EntryOf(fitted, entry, rows, width, x, outFitted[x]);
}

}  // namespace zorn::refine
