// The refined search's row kernels on one row of 450 pixels, one thread: the
// cost layer, the five paths of a pass up the rows and the three of a pass
// down, at 1 to 5 vectors of candidates a pixel.  Prints the best of 400
// runs of each in ns a pixel; run it alone on the machine (flock
// /tmp/zorn-cpu.lock ...) and pinned to one core (taskset -c 1 ...).  A
// second table gives the same in the core's cycles, per path and vector of
// 32 candidates a pixel and per candidate, against the clock measured here:
// the machine's counters are not open to a virtual machine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "refine/refine_kernels.h"

namespace zorn::refine {
namespace {

constexpr int kWidth = 450;
constexpr int kRuns = 400;
constexpr std::size_t kGuard = 64;

// The core's clock in GHz: a chain of dependent additions takes one cycle
// each, whatever the core does beside it.  0 where the chain is not written.
double CoreGigahertz() {
#if defined(__x86_64__)
  constexpr long kBlocks = 1 << 22;  // of 64 additions each
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    unsigned long chain = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long block = 0; block < kBlocks; ++block)
      asm volatile(".rept 64\n\taddq %1, %0\n\t.endr" : "+r"(chain) : "r"(1UL));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return 64.0 * kBlocks / best * 1e-9;
#else
  return 0;
#endif
}

double BestNsAPixel(const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best * 1e9 / kWidth;
}

struct Row {
  explicit Row(int countX, std::mt19937& random);
  int stride;
  std::vector<std::uint16_t> padding, cost, before[3], current[3], along[2], sumFrom, sum;
  std::vector<int> mins[3], currentMins[3], p2[5];
  std::vector<std::uint16_t> census[8];
  std::vector<std::int16_t> colour[6];
};

Row::Row(int countX, std::mt19937& random)
    : stride((countX + 2 + KernelLanes() - 1) / KernelLanes() * KernelLanes()),
      padding(stride, kUnreachable) {
  std::fill(padding.begin() + 1, padding.begin() + 1 + countX, 0);
  const std::size_t entries = static_cast<std::size_t>(stride) * kWidth;
  const auto values = [&](std::size_t count, int most) {
    std::vector<std::uint16_t> v(count);
    for (auto& e : v) e = static_cast<std::uint16_t>(random() % (most + 1));
    return v;
  };
  // Costs and paths as the search leaves them: unreachable at padding entries.
  const auto padded = [&](std::vector<std::uint16_t>& v, std::size_t from) {
    for (std::size_t e = 0; e < entries; ++e)
      if (padding[e % stride]) v[from + e] = kUnreachable;
  };
  cost = values(entries, 400);
  padded(cost, 0);
  for (int k = 0; k < 3; ++k) {
    before[k] = values(entries + 2 * kGuard, 900);
    padded(before[k], kGuard);
    mins[k].assign(kWidth, kUnreachable);
    for (int x = 0; x < kWidth; ++x)
      for (int p = 0; p < stride; ++p)
        mins[k][x] = std::min<int>(mins[k][x], before[k][kGuard + x * stride + p]);
    current[k].assign(entries + 2 * kGuard, 0);
    currentMins[k].assign(kWidth, 0);
  }
  for (auto& jumps : p2) {
    jumps.resize(kWidth);
    for (int& j : jumps) j = 30 + static_cast<int>(random() % 270);
  }
  for (auto& a : along) a.assign(2 * static_cast<std::size_t>(stride) + 2 * kGuard, 0);
  sumFrom = values(entries, 30000);
  sum.assign(entries, 0);
  for (auto& c : census) c = values(kWidth + 2 * kPlaneMargin, 65535);
  for (auto& c : colour) {
    c.resize(kWidth + 2 * kPlaneMargin);
    for (auto& v : c) v = static_cast<std::int16_t>(random() % 256);
  }
}

RowPathsInput PathsOf(Row& row, bool along) {
  RowPathsInput in;
  in.width = kWidth;
  in.entries = static_cast<std::size_t>(row.stride);
  in.cost = row.cost.data();
  in.sumFrom = row.sumFrom.data();
  in.sum = row.sum.data();
  in.layerStride = row.stride;
  in.p1 = 60;
  for (int k = 0; k < 3; ++k) {
    in.previousRow[k] = row.before[k].data() + kGuard;
    in.previousMin[k] = row.mins[k].data();
    in.currentRow[k] = row.current[k].data() + kGuard;
    in.currentMin[k] = row.currentMins[k].data();
    in.acrossP2[k] = row.p2[k].data();
  }
  in.along = along;
  for (int side = 0; side < 2; ++side) {
    in.alongScratch[side] = row.along[side].data() + kGuard;
    in.alongP2[side] = row.p2[3 + side].data();
  }
  return in;
}

CostLayerInput CostsOf(Row& row, int countX) {
  CostLayerInput in;
  in.width = kWidth;
  in.countX = countX;
  in.layerStride = row.stride;
  in.offsetMin = 10;
  in.censusWeight = 2;
  in.colourCap = 80;
  in.invalidCost = 142;
  in.padding = row.padding.data();
  for (int k = 0; k < 4; ++k) {
    in.rightCensus[k] = row.census[k].data() + kPlaneMargin;
    in.leftCensus[k] = row.census[4 + k].data() + kPlaneMargin;
  }
  for (int k = 0; k < 3; ++k) {
    in.rightColour[k] = row.colour[k].data() + kPlaneMargin;
    in.leftColour[k] = row.colour[3 + k].data() + kPlaneMargin;
  }
  return in;
}

}  // namespace
}  // namespace zorn::refine

int main() {
  using namespace zorn::refine;
  std::mt19937 random(5);
  constexpr int kCounts[] = {10, 40, 68, 100, 149};
  double ns[std::size(kCounts)][3];
  int vectors[std::size(kCounts)];
  std::printf("| offsets (vectors) | cost layer | five paths | three paths |\n|---|---|---|---|\n");
  for (std::size_t c = 0; c < std::size(kCounts); ++c) {
    const int countX = kCounts[c];
    Row row(countX, random);
    const CostLayerInput costs = CostsOf(row, countX);
    const RowPathsInput five = PathsOf(row, true), three = PathsOf(row, false);
    const double layer =
        BestNsAPixel([&] { CostLayer(costs, row.cost.data(), static_cast<std::size_t>(row.stride)); });
    const double up = BestNsAPixel([&] { RowPaths(five); });
    const double down = BestNsAPixel([&] { RowPaths(three); });
    std::printf("| %d (%d) | %.1f ns | %.1f ns | %.1f ns |\n", countX, row.stride / KernelLanes(), layer, up,
                down);
    ns[c][0] = layer, ns[c][1] = up, ns[c][2] = down;
    vectors[c] = row.stride / KernelLanes();
  }
  const double ghz = CoreGigahertz();
  if (ghz == 0) return 0;
  std::printf(
      "\nThe core's clock: %.2f GHz. Cycles a path (or the layer) and vector, and a path and candidate:\n\n",
      ghz);
  std::printf("| offsets (vectors) | cost layer | five paths | three paths |\n|---|---|---|---|\n");
  for (std::size_t c = 0; c < std::size(kCounts); ++c) {
    const auto cell = [&](int k, int paths) {
      const double cycles = ns[c][k] * ghz / paths;
      std::printf(" %.1f, %.2f |", cycles / vectors[c], cycles / kCounts[c]);
    };
    std::printf("| %d (%d) |", kCounts[c], vectors[c]);
    cell(0, 1), cell(1, 5), cell(2, 3);
    std::printf("\n");
  }
  return 0;
}
