#pragma once
// The chosen horizontal offsets as a portable float map (PFM): the stereo
// benchmarks' own format for disparities, which their tools and numpy read
// directly.  One channel, 32-bit little-endian floats, rows from the bottom
// up as the format stores them; +inf marks a pixel without a known offset.

#include <string>
#include <vector>

namespace zorn {

// Writes width x height values given top row first, atomically (AtomicFile).
// Throws SaveError naming the file; std::invalid_argument when the values
// do not fill the size.
void WritePfmFile(const std::string& path, int width, int height, const std::vector<float>& topRowFirst);

}  // namespace zorn
