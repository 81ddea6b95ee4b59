#pragma once
// A 3 x 3 median of the fitted offsets: a lone pixel whose choice differs
// from all around it takes its neighbourhood's.

#include <cstdint>

namespace zorn::refine {

// The median of each pixel's neighbourhood within `rows` consecutive rows
// (row-major, `width` pixels each, the middle one the pixel's own when there
// are three) and the entry that went with it.
void MedianRow(const float* fitted, const std::int32_t* entry, int rows, int width, float* outFitted,
               std::int32_t* outEntry);

}  // namespace zorn::refine
