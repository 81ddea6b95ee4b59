// The walk of the paths through a row, shared by the SIMD kernel and its
// scalar twin so that the two differ in the steps alone (where a pixel has
// one layer of a few vectors, the kernel walks the same order by itself).
// Included inside the namespace of each (once per SIMD target), so no
// include guard; needs refine/refine_kernels.h.

// The most paths that step into one pixel together: from the left along
// the row and the three from the row before.
inline constexpr int kMostStepsAt = 4;

// Shared by both forms of RowPaths: the order of the pixels and which
// predecessor each path has.  `steps(group, count, mins)` steps `count`
// paths into the same pixel and gives each one's least cost.
template <typename Steps>
inline void WalkRowPaths(const RowPathsInput& in, const Steps& steps) {
  PathStepInput group[kMostStepsAt];
  for (PathStepInput& s : group) {
    s.layerStride = in.layerStride;
    s.layers = in.layers;
    s.p1 = in.p1;
  }
  int mins[kMostStepsAt];
  int alongMin[2] = {0, 0};
  // Pixel x is met by the paths from the left and from the row before at
  // step x, and along the row from the right at step W - 1 - x: whichever
  // comes first starts from the given sums, the other adds to its own.
  const auto FirstAt = [&](int x) { return !in.along || in.width - 1 - x >= x; };
  const auto Sums = [&](PathStepInput& s, std::size_t at, bool first) {
    s.sum = in.sum ? in.sum + at : nullptr;
    s.sumFrom = first ? (in.sumFrom ? in.sumFrom + at : nullptr) : s.sum;
  };
  // Step i of the path along the row from the left (side 0) or the right.
  const auto along = [&](PathStepInput& s, int side, int i) {
    const int x = side == 0 ? i : in.width - 1 - i;
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    s.cost = in.cost + at;
    Sums(s, at, side == 0 ? FirstAt(x) : x > i);
    s.p2 = in.alongP2[side][x];
    s.previous =
        i == 0 ? nullptr : in.alongScratch[side] + static_cast<std::size_t>((i + 1) % 2) * in.entries;
    s.previousMin = alongMin[side];
    s.current = in.alongScratch[side] + static_cast<std::size_t>(i % 2) * in.entries;
  };
  for (int x = 0; x < in.width; ++x) {
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    int count = 0;
    if (in.along) along(group[count++], 0, x);
    for (int k = 0; k < 3; ++k) {
      PathStepInput& s = group[count++];
      const int before = x + kAcrossFrom[k];
      const bool starts = in.fresh || before < 0 || before >= in.width;
      s.cost = in.cost + at;
      Sums(s, at, FirstAt(x));
      s.p2 = in.acrossP2[k][x];
      s.previous = starts ? nullptr : in.previousRow[k] + static_cast<std::size_t>(before) * in.entries;
      s.previousMin = starts ? 0 : in.previousMin[k][before];
      s.current = in.currentRow[k] + at;
    }
    steps(group, count, mins);
    const int first = in.along ? 1 : 0;
    if (in.along) alongMin[0] = mins[0];
    for (int k = 0; k < 3; ++k) in.currentMin[k][x] = mins[first + k];
    if (in.along) {
      along(group[0], 1, x);
      steps(group, 1, mins);
      alongMin[1] = mins[0];
    }
  }
}
