#include "refine/row_median.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zorn::refine {

void MedianRow(const float* fitted, const std::int32_t* entry, int rows, int width, float* outFitted,
               std::int32_t* outEntry) {
  std::pair<float, std::int32_t> window[9];
  for (int x = 0; x < width; ++x) {
    int n = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = std::max(0, x - 1); c <= std::min(width - 1, x + 1); ++c) {
        const std::size_t at = static_cast<std::size_t>(r) * width + c;
        window[n++] = {fitted[at], entry[at]};
      }
    std::nth_element(window, window + n / 2, window + n,
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    outFitted[x] = window[n / 2].first;
    outEntry[x] = window[n / 2].second;
  }
}

}  // namespace zorn::refine
