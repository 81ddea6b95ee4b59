// The walk of the paths through a row, shared by the SIMD kernel and its
// scalar twin so that the two differ in the step alone.  Included inside the
// namespace of each (once per SIMD target), so no include guard; needs
// refine/refine_kernels.h.

// Shared by both forms of RowPaths: the order of the pixels and which
// predecessor each has.
template <typename Step>
inline void WalkRowPaths(const RowPathsInput& in, const Step& step) {
  PathStepInput s;
  s.padding = in.padding;
  s.layerStride = in.layerStride;
  s.layers = in.layers;
  s.p1 = in.p1;
  int alongMin[2] = {0, 0};
  // Step i of the path along the row from the left (side 0) or the right.
  const auto along = [&](int side, int i) {
    const int x = side == 0 ? i : in.width - 1 - i;
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    s.cost = in.cost + at;
    s.sum = in.sum + at;
    s.p2 = in.alongP2[side][x];
    s.previous =
        i == 0 ? nullptr : in.alongScratch[side] + static_cast<std::size_t>((i + 1) % 2) * in.entries;
    s.previousMin = alongMin[side];
    s.current = in.alongScratch[side] + static_cast<std::size_t>(i % 2) * in.entries;
    alongMin[side] = step(s);
  };
  for (int x = 0; x < in.width; ++x) {
    if (in.along) along(0, x);
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    for (int k = 0; k < 3; ++k) {
      const int before = x + kAcrossFrom[k];
      const bool starts = in.fresh || before < 0 || before >= in.width;
      s.cost = in.cost + at;
      s.sum = in.sum + at;
      s.p2 = in.acrossP2[k][x];
      s.previous = starts ? nullptr : in.previousRow[k] + static_cast<std::size_t>(before) * in.entries;
      s.previousMin = starts ? 0 : in.previousMin[k][before];
      s.current = in.currentRow[k] + at;
      in.currentMin[k][x] = step(s);
    }
    if (in.along) along(1, x);
  }
}
