#include "refine/row_median.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zorn::refine {
namespace {

struct Value {
  float fitted;
  std::int32_t entry;
};
Value Lower(Value a, Value b) { return b.fitted < a.fitted ? b : a; }
Value Upper(Value a, Value b) { return b.fitted < a.fitted ? a : b; }
Value Middle(Value a, Value b, Value c) { return Upper(Lower(a, b), Lower(Upper(a, b), c)); }

// Any neighbourhood, edges included, by partial sorting.
Value Partial(const float* fitted, const std::int32_t* entry, int rows, int width, int x) {
  Value window[9] = {};
  int n = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = std::max(0, x - 1); c <= std::min(width - 1, x + 1); ++c) {
      const std::size_t at = static_cast<std::size_t>(r) * width + c;
      window[n++] = {fitted[at], entry[at]};
    }
  std::nth_element(window, window + n / 2, window + n,
                   [](const Value& a, const Value& b) { return a.fitted < b.fitted; });
  return window[n / 2];
}

}  // namespace

// Inside the frame the columns of three are sorted once each, and the median
// of nine is the middle of the largest low, the middle middle and the least
// high of three neighbouring columns.
void MedianRow(const float* fitted, const std::int32_t* entry, int rows, int width, float* outFitted,
               std::int32_t* outEntry) {
  const auto put = [&](int x, Value v) {
    outFitted[x] = v.fitted;
    outEntry[x] = v.entry;
  };
  if (rows != 3 || width < 3) {
    for (int x = 0; x < width; ++x) put(x, Partial(fitted, entry, rows, width, x));
    return;
  }
  std::vector<Value> low(static_cast<std::size_t>(width)), mid(low.size()), high(low.size());
  for (int x = 0; x < width; ++x) {
    const Value a{fitted[x], entry[x]};
    const Value b{fitted[width + x], entry[width + x]};
    const Value c{fitted[2 * width + x], entry[2 * width + x]};
    low[x] = Lower(Lower(a, b), c);
    high[x] = Upper(Upper(a, b), c);
    mid[x] = Middle(a, b, c);
  }
  put(0, Partial(fitted, entry, rows, width, 0));
  for (int x = 1; x + 1 < width; ++x) {
    const Value lows = Upper(Upper(low[x - 1], low[x]), low[x + 1]);
    const Value mids = Middle(mid[x - 1], mid[x], mid[x + 1]);
    const Value highs = Lower(Lower(high[x - 1], high[x]), high[x + 1]);
    put(x, Middle(lows, mids, highs));
  }
  put(width - 1, Partial(fitted, entry, rows, width, width - 1));
}

}  // namespace zorn::refine
