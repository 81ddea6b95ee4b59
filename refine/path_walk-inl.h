// The walk of one path through a row, shared by the SIMD kernel and its
// scalar twin so that the two differ in the step alone.  Included inside the
// namespace of each (once per SIMD target), so no include guard; needs
// refine/refine_kernels.h.

// Shared by both forms of PathRow: the order of the pixels and which
// predecessor each has.
template <typename Step>
inline void WalkPath(const PathRowInput& in, const Step& step) {
  PathStepInput s;
  s.sum = nullptr;
  s.startSum = in.startSum;
  s.padding = in.padding;
  s.layerStride = in.layerStride;
  s.layers = in.layers;
  s.p1 = in.p1;
  int previousMin = 0;
  for (int i = 0; i < in.width; ++i) {
    const int x = in.upward || in.from < 0 ? i : in.width - 1 - i;
    const int before = x + in.from;
    const std::size_t at = static_cast<std::size_t>(x) * in.entries;
    s.cost = in.cost + at;
    s.sum = in.sum + at;
    s.p2 = in.p2[x];
    if (in.upward) {
      const bool starts = in.fresh || before < 0 || before >= in.width;
      s.previous = starts ? nullptr : in.previousRow + static_cast<std::size_t>(before) * in.entries;
      s.previousMin = starts ? 0 : in.previousMin[before];
      s.current = in.currentRow + at;
      in.currentMin[x] = step(s);
    } else {
      s.previous = i == 0 ? nullptr : in.currentRow + static_cast<std::size_t>((i + 1) % 2) * in.entries;
      s.previousMin = previousMin;
      s.current = in.currentRow + static_cast<std::size_t>(i % 2) * in.entries;
      previousMin = step(s);
    }
  }
}
