// The scalar twins of the kernels: the plainest form of each loop, kept for
// the tests to hold the SIMD kernels against.

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "refine/refine_kernels.h"

namespace zorn::refine {

// Each pixel's block of layerStride entries starts as all kUnreachable, and then only entries
// 1..countX are overwritten. Entry p meets left column x + offsetMin + p - 1; for example x = 5,
// offsetMin = -3, p = 1 gives column 2.
void CostLayerScalar(const CostLayerInput& in, std::uint16_t* cost, std::size_t pixelStride) {
  for (int x = 0; x < in.width; ++x) {
    std::uint16_t* out = cost + static_cast<std::size_t>(x) * pixelStride;
    std::fill_n(out, in.layerStride, kUnreachable);
    for (int p = 1; p <= in.countX; ++p) {
      const int xl = x + in.offsetMin + p - 1;
      // A left column outside the frame takes invalidCost as it stands, without reading any census
      // or colour plane.
      if (xl < 0 || xl >= in.width) {
        out[p] = static_cast<std::uint16_t>(in.invalidCost);
        continue;
      }
      int hamming = 0;
      for (int k = 0; k < 4; ++k)
        hamming += std::popcount(static_cast<unsigned>(in.rightCensus[k][x] ^ in.leftCensus[k][xl]));
      const int g = in.rightColour[0][x] - in.leftColour[0][xl];
      const int colour = std::abs(g) + std::abs(in.rightColour[1][x] - in.leftColour[1][xl]) +
                         std::abs(in.rightColour[2][x] - in.leftColour[2][xl]);
      // The census distance is scaled and the colour difference is capped. For example, hamming
      // 10, weight 2, colour 50 and cap 30 give 20 + 30 = 50.
      out[p] = static_cast<std::uint16_t>(hamming * in.censusWeight + std::min(colour, in.colourCap));
    }
  }
}

// The jump taken is the cheapest of three: the same candidate, the best rectangle neighbour plus
// p1, or previousMin plus p2. Subtracting previousMin keeps path costs from growing along the
// path. For example, cost 10, same 40, near 35, p1 5, previousMin 30 and p2 20 give jump 40 and
// step 20.
int PathStepScalar(const PathStepInput& in) {
  const int stride = in.layerStride;
  int least = kUnreachable;
  for (int layer = 0; layer < in.layers; ++layer) {
    for (int p = 0; p < stride; ++p) {
      const int at = layer * stride + p;
      // An unreachable cost (padding) stays unreachable, whatever lies
      // beyond the layer where its neighbours would be.
      int value = kUnreachable;
      if (in.cost[at] != kUnreachable) {
        int step = in.cost[at];
        if (in.previous) {
          const std::uint16_t* prev = in.previous;
          int jump = prev[at];
          // This runs only for entries 1..countX, so p - 1 and p + 1 fall on padding at worst and
          // need no bounds test.
          int near = std::min(prev[at - 1], prev[at + 1]);
          for (int other : {layer - 1, layer + 1}) {
            // A first or last layer has only one neighbouring layer to look at.
            if (other < 0 || other >= in.layers) continue;
            const int o = other * stride + p;
            near = std::min({near, int{prev[o - 1]}, int{prev[o]}, int{prev[o + 1]}});
          }
          jump = std::min({jump, near + in.p1, in.previousMin + in.p2});
          step += jump - in.previousMin;
        }
        // The cost saturates at kUnreachable, so padding entries keep that value and an
        // all-padding pixel returns kUnreachable.
        value = std::min(step, int{kUnreachable});
      }
      in.current[at] = static_cast<std::uint16_t>(value);
      least = std::min(least, value);
      if (in.sum)
        in.sum[at] = static_cast<std::uint16_t>(
            std::min((in.sumFrom ? int{in.sumFrom[at]} : 0) + value, int{kUnreachable}));
    }
  }
  return least;
}

#include "refine/path_walk-inl.h"

void RowPathsScalar(const RowPathsInput& in) {
  WalkRowPaths(in, [](const PathStepInput* steps, int count, int* mins) {
    // The first path of a group starts the sums, the others add to them.
    for (int k = 0; k < count; ++k) {
      PathStepInput step = steps[k];
      // Each path after the first adds its costs onto the sums the earlier ones wrote.
      if (k > 0) step.sumFrom = step.sum;
      mins[k] = PathStepScalar(step);
    }
  });
}

// keys must already hold values, since each one only ever lowers. The cost sits in the high half,
// so the lower cost wins and a tie goes to the smaller p.
void LeftKeysScalar(const std::uint16_t* sum, std::size_t entries, int width, int layerStride, int layers,
                    std::uint32_t* keys) {
  for (int x = 0; x < width; ++x)
    for (int layer = 0; layer < layers; ++layer)
      for (int p = 0; p < layerStride; ++p) {
        const std::uint32_t key =
            std::uint32_t{sum[x * entries + layer * layerStride + p]} << 16 | static_cast<unsigned>(p);
        keys[x + p] = std::min(keys[x + p], key);
      }
}

void BestEntriesScalar(const std::uint16_t* sum, std::size_t entries, int width, std::int32_t* best) {
  for (int x = 0; x < width; ++x) {
    const std::uint16_t* cost = sum + x * entries;
    int b = 0;
    for (std::size_t e = 1; e < entries; ++e)
      if (cost[e] < cost[b]) b = static_cast<int>(e);
    best[x] = b;
  }
}

// The 9 x 7 window minus its centre gives 62 bits, so bits 62 and 63 of plane 3 stay zero.
void CensusRowScalar(const std::int16_t* const* greyRows, int width, std::uint16_t* const* planes) {
  for (int x = 0; x < width; ++x) {
    const int centre = greyRows[kCensusHalfHeight][x];
    std::uint64_t bits = 0;
    int k = 0;
    for (int dy = -kCensusHalfHeight; dy <= kCensusHalfHeight; ++dy)
      for (int dx = -kCensusHalfWidth; dx <= kCensusHalfWidth; ++dx) {
        if (dx == 0 && dy == 0) continue;
        if (greyRows[dy + kCensusHalfHeight][x + dx] < centre) bits |= std::uint64_t{1} << k;
        ++k;
      }
    for (int plane = 0; plane < 4; ++plane)
      planes[plane][x] = static_cast<std::uint16_t>(bits >> (16 * plane));
  }
}

}  // namespace zorn::refine
