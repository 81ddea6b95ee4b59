#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "refine/edge_snap.h"
#include "refine/fresh_arrays.h"
#include "refine/refine_kernels.h"
#include "refine/refined_search.h"
#include "refine/row_aggregation.h"
#include "refine/row_choice.h"
#include "refine/row_median.h"
#include "refine/segment_planes.h"
#include "search/depth_search.h"
#include "search/search_threads.h"
#include "support/fixtures.h"
#include "support/stereo_scenes.h"
#include "view/depth_render.h"

namespace zorn {
namespace {

using namespace refine;

int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

template <typename T>
std::vector<T> Random(std::size_t count, int lo, int hi, std::mt19937& random) {
  std::uniform_int_distribution<int> pick(lo, hi);
  std::vector<T> values(count);
  for (T& v : values) v = static_cast<T>(pick(random));
  return values;
}

// Padding entries of a layer of `countX` candidates.
std::vector<std::uint16_t> Padding(int countX, int stride) {
  std::vector<std::uint16_t> padding(static_cast<std::size_t>(stride), kUnreachable);
  std::fill(padding.begin() + 1, padding.begin() + 1 + countX, 0);
  return padding;
}

// ---------------------------------------------------------------------------
// Every SIMD kernel against its scalar twin, on random data of awkward sizes.

// `body` once on every Highway target the build carries and the processor
// runs, told its name; the best target is chosen again afterwards.
void OnEveryTarget(const std::function<void(const std::string& target)>& body) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    body(hwy::TargetName(target));
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(RefineKernels, CostLayerEqualsItsScalarTwin) {
  struct Case {
    int width, countX, offsetMin;
  };
  // Offsets that keep every left column inside, some outside on either side,
  // and all of them beyond the frame.
  const Case cases[] = {{631, 37, 0}, {631, 149, -20}, {479, 40, 14}, {17, 5, -3}, {1, 1, 0}, {45, 9, 600}};
  OnEveryTarget([&](const std::string& target) {
    SCOPED_TRACE(target);
    std::mt19937 random(7);
    for (const Case& c : cases) {
      const int stride = RoundUp(c.countX + 2, KernelLanes());
      const std::size_t planeLength = static_cast<std::size_t>(c.width) + 2 * kPlaneMargin;
      std::vector<std::vector<std::uint16_t>> census;
      std::vector<std::vector<std::int16_t>> colour;
      CostLayerInput in;
      in.width = c.width;
      in.countX = c.countX;
      in.layerStride = stride;
      in.offsetMin = c.offsetMin;
      in.censusWeight = 5;
      in.colourCap = 90;
      in.invalidCost = 333;
      const std::vector<std::uint16_t> padding = Padding(c.countX, stride);
      in.padding = padding.data();
      for (int k = 0; k < 8; ++k) census.push_back(Random<std::uint16_t>(planeLength, 0, 65535, random));
      colour.push_back(Random<std::int16_t>(planeLength, 0, 255, random));
      colour.push_back(Random<std::int16_t>(planeLength, -255, 255, random));
      colour.push_back(Random<std::int16_t>(planeLength, -255, 255, random));
      colour.push_back(Random<std::int16_t>(planeLength, 0, 255, random));
      colour.push_back(Random<std::int16_t>(planeLength, -255, 255, random));
      colour.push_back(Random<std::int16_t>(planeLength, -255, 255, random));
      for (int k = 0; k < 4; ++k) {
        in.rightCensus[k] = census[k].data() + kPlaneMargin;
        in.leftCensus[k] = census[4 + k].data() + kPlaneMargin;
      }
      for (int k = 0; k < 3; ++k) {
        in.rightColour[k] = colour[k].data() + kPlaneMargin;
        in.leftColour[k] = colour[3 + k].data() + kPlaneMargin;
      }
      const std::size_t pixelStride = static_cast<std::size_t>(stride) * 2;  // as if two layers
      std::vector<std::uint16_t> simd(pixelStride * c.width, 1), scalar(simd);
      CostLayer(in, simd.data(), pixelStride);
      CostLayerScalar(in, scalar.data(), pixelStride);
      // Every entry of the layer, its padding unreachable.
      for (int x = 0; x < c.width; ++x)
        for (int p = 0; p < stride; ++p) {
          ASSERT_EQ(simd[x * pixelStride + p], scalar[x * pixelStride + p])
              << "width " << c.width << " x " << x << " p " << p;
          if (p == 0 || p > c.countX) {
            ASSERT_EQ(scalar[x * pixelStride + p], kUnreachable) << p;
          }
        }
      // The second layer's entries are not the first layer's to write.
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(simd[x * pixelStride + stride], 1);
    }
  });
}

// A row before as a path leaves it: unreachable padding, its own minima.
struct PathRowBefore {
  std::vector<std::uint16_t> values;
  std::vector<int> mins;
};
PathRowBefore RowBefore(int width, std::size_t entries, const std::vector<std::uint16_t>& padding,
                        std::size_t guard, std::mt19937& random) {
  const std::size_t stride = padding.size();
  PathRowBefore row{Random<std::uint16_t>(entries * width + 2 * guard, 0, 900, random),
                    std::vector<int>(static_cast<std::size_t>(width), kUnreachable)};
  for (int x = 0; x < width; ++x)
    for (std::size_t e = 0; e < entries; ++e) {
      std::uint16_t& v = row.values[guard + x * entries + e];
      if (padding[e % stride]) v = kUnreachable;
      row.mins[x] = std::min<int>(row.mins[x], v);
    }
  return row;
}

TEST(RefineKernels, RowPathsEqualsItsScalarTwin) {
  enum Sums { kFromNothing, kFromOthers, kNone };
  struct Case {
    int width, countX, layers;
    bool along, fresh;
    Sums sums;
  };
  // Then along the row in one layer of three to six vectors of 32 lanes
  // (from four on more than are kept in registers) and of one, fresh and
  // without sums; and the paths from the row before alone in one layer of
  // one to six vectors.
  const Case cases[] = {
      {631, 37, 1, true, false, kFromNothing}, {479, 41, 1, false, false, kFromOthers},
      {33, 7, 5, true, false, kFromNothing},   {33, 7, 5, false, false, kFromOthers},
      {33, 7, 5, false, false, kNone},         {33, 149, 3, true, true, kFromOthers},
      {34, 30, 1, true, false, kFromOthers},   {35, 30, 1, true, false, kFromNothing},
      {2, 3, 2, true, false, kFromNothing},    {1, 1, 1, true, false, kFromOthers},
      {97, 68, 1, true, false, kFromOthers},   {64, 100, 1, true, false, kFromNothing},
      {50, 149, 1, true, false, kFromOthers},  {40, 170, 1, true, false, kFromNothing},
      {45, 12, 1, true, true, kNone},          {61, 12, 1, false, false, kFromOthers},
      {62, 20, 1, false, true, kNone},         {47, 68, 1, false, false, kFromNothing},
      {39, 100, 1, false, false, kFromOthers}, {33, 149, 1, false, false, kFromNothing},
      {29, 170, 1, false, true, kFromOthers},
  };
  OnEveryTarget([&](const std::string& target) {
    std::mt19937 random(11);
    for (const Case& c : cases) {
      const int stride = RoundUp(c.countX + 2, KernelLanes());
      const std::size_t entries = static_cast<std::size_t>(stride) * c.layers;
      const std::size_t guard = 64;
      const std::vector<std::uint16_t> padding = Padding(c.countX, stride);
      // Unreachable at padding entries, as the cost layers leave them.
      auto cost = Random<std::uint16_t>(entries * c.width, 0, 400, random);
      for (std::size_t e = 0; e < cost.size(); ++e)
        if (padding[e % stride]) cost[e] = kUnreachable;
      PathRowBefore before[3];
      std::vector<int> p2[5];
      for (int k = 0; k < 3; ++k) before[k] = RowBefore(c.width, entries, padding, guard, random);
      for (auto& jumps : p2) jumps = Random<int>(static_cast<std::size_t>(c.width), 30, 300, random);
      // Large enough to saturate now and then.
      const auto sumStart = Random<std::uint16_t>(entries * c.width, 0, 64000, random);
      struct Result {
        std::vector<std::uint16_t> sum, current[3], along[2];
        std::vector<int> currentMin[3];
      } simd, scalar;
      for (Result* r : {&simd, &scalar}) {
        r->sum.assign(sumStart.size(), 7);
        RowPathsInput in;
        in.width = c.width;
        in.entries = entries;
        in.cost = cost.data();
        in.sumFrom = c.sums == kFromOthers ? sumStart.data() : nullptr;
        in.sum = c.sums == kNone ? nullptr : r->sum.data();
        in.layerStride = stride;
        in.layers = c.layers;
        in.p1 = 20;
        in.fresh = c.fresh;
        for (int k = 0; k < 3; ++k) {
          r->current[k].assign(entries * c.width + 2 * guard, 0);
          r->currentMin[k].assign(static_cast<std::size_t>(c.width), -1);
          in.previousRow[k] = before[k].values.data() + guard;
          in.previousMin[k] = before[k].mins.data();
          in.currentRow[k] = r->current[k].data() + guard;
          in.currentMin[k] = r->currentMin[k].data();
          in.acrossP2[k] = p2[k].data();
        }
        in.along = c.along;
        for (int side = 0; side < 2; ++side) {
          r->along[side].assign(2 * entries + 2 * guard, 0);
          in.alongScratch[side] = r->along[side].data() + guard;
          in.alongP2[side] = p2[3 + side].data();
        }
        (r == &simd ? RowPaths : RowPathsScalar)(in);
      }
      const std::string name = target + ", width " + std::to_string(c.width) + ", layers " +
                               std::to_string(c.layers) + (c.along ? ", along" : "") +
                               (c.fresh ? ", fresh" : "");
      EXPECT_EQ(simd.sum, scalar.sum) << name;
      // Where no sums are wanted none are written.
      if (c.sums == kNone) {
        EXPECT_EQ(simd.sum, std::vector<std::uint16_t>(sumStart.size(), 7)) << name;
      }
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(simd.current[k], scalar.current[k]) << name << ", path " << k;
        EXPECT_EQ(simd.currentMin[k], scalar.currentMin[k]) << name << ", path " << k;
      }
      for (int side = 0; side < 2; ++side) EXPECT_EQ(simd.along[side], scalar.along[side]) << name;
    }
  });
}

TEST(RefineKernels, LeftKeysAndBestEntriesEqualTheirScalarTwins) {
  struct Case {
    int width, countX, layers;
  };
  const Case cases[] = {{631, 37, 1}, {479, 149, 1}, {35, 9, 5}, {1, 1, 1}};
  OnEveryTarget([&](const std::string& target) {
    SCOPED_TRACE(target);
    std::mt19937 random(13);
    for (const Case& c : cases) {
      const int stride = RoundUp(c.countX + 2, KernelLanes());
      const std::size_t entries = static_cast<std::size_t>(stride) * c.layers;
      const std::vector<std::uint16_t> padding = Padding(c.countX, stride);
      // Few distinct costs, so that ties are common.
      auto sum = Random<std::uint16_t>(entries * c.width, 100, 130, random);
      for (std::size_t e = 0; e < sum.size(); ++e)
        if (padding[e % entries % stride]) sum[e] = kUnreachable;
      std::vector<std::uint32_t> keys(static_cast<std::size_t>(c.width) + stride, ~0u), keysScalar(keys);
      LeftKeys(sum.data(), entries, c.width, stride, c.layers, keys.data());
      LeftKeysScalar(sum.data(), entries, c.width, stride, c.layers, keysScalar.data());
      EXPECT_EQ(keys, keysScalar) << c.width;
      std::vector<std::int32_t> best(static_cast<std::size_t>(c.width)), bestScalar(best);
      BestEntries(sum.data(), entries, c.width, best.data());
      BestEntriesScalar(sum.data(), entries, c.width, bestScalar.data());
      EXPECT_EQ(best, bestScalar) << c.width;
    }
  });
}

TEST(RefineKernels, CensusRowEqualsItsScalarTwin) {
  OnEveryTarget([&](const std::string& target) {
    SCOPED_TRACE(target);
    std::mt19937 random(17);
    for (int width : {631, 479, 33, 16, 5}) {
      const int pad = kCensusHalfWidth;
      std::vector<std::vector<std::int16_t>> rows;
      const std::int16_t* window[2 * kCensusHalfHeight + 1];
      for (int r = 0; r <= 2 * kCensusHalfHeight; ++r) {
        // Few grey levels: equal neighbours must not count as darker.
        rows.push_back(
            Random<std::int16_t>(static_cast<std::size_t>(width) + 2 * pad + kPlaneMargin, 0, 6, random));
        window[r] = rows.back().data() + pad;
      }
      // Planes with room for whole vectors past the end, which only the
      // kernel writes.
      const std::size_t stride = static_cast<std::size_t>(width) + kPlaneMargin;
      std::vector<std::uint16_t> simd(4 * stride), scalar(simd);
      std::uint16_t* simdPlanes[4];
      std::uint16_t* scalarPlanes[4];
      for (int k = 0; k < 4; ++k) {
        simdPlanes[k] = simd.data() + k * stride;
        scalarPlanes[k] = scalar.data() + k * stride;
      }
      CensusRow(window, width, simdPlanes);
      CensusRowScalar(window, width, scalarPlanes);
      for (int k = 0; k < 4; ++k)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(simdPlanes[k][x], scalarPlanes[k][x]) << width << " x " << x;
    }
  });
}

TEST(RefineMedian, TakesTheMiddleOfEachNeighbourhoodWithItsEntry) {
  std::mt19937 random(19);
  const int width = 37;
  // Few distinct values make ties, where the entry is the pixel's own if it
  // holds the median, else the first in the window (row by row).
  for (int values : {1000, 3})
    for (int rows : {1, 2, 3}) {
      std::vector<float> fitted(static_cast<std::size_t>(rows) * width);
      std::vector<std::int32_t> entry(fitted.size());
      for (std::size_t i = 0; i < fitted.size(); ++i) {
        fitted[i] = static_cast<float>(random() % values) / 8.0f;
        entry[i] = static_cast<std::int32_t>(i);
      }
      std::vector<float> out(width);
      std::vector<std::int32_t> outEntry(width);
      MedianRow(fitted.data(), entry.data(), rows, width, out.data(), outEntry.data());
      for (int x = 0; x < width; ++x) {
        std::vector<float> window;
        for (int r = 0; r < rows; ++r)
          for (int c = std::max(0, x - 1); c <= std::min(width - 1, x + 1); ++c)
            window.push_back(fitted[r * width + c]);
        const std::vector<float> inOrder = window;
        std::sort(window.begin(), window.end());
        EXPECT_EQ(out[x], window[window.size() / 2]) << rows << " rows, x " << x;
        const int own = rows / 2 * width + x;
        int expected = own;
        if (fitted[own] != out[x]) {
          const auto first = std::find(inOrder.begin(), inOrder.end(), out[x]) - inOrder.begin();
          const int span = std::min(width - 1, x + 1) - std::max(0, x - 1) + 1;
          expected =
              static_cast<int>(first / span) * width + std::max(0, x - 1) + static_cast<int>(first % span);
        }
        EXPECT_EQ(outEntry[x], expected) << rows << " rows, x " << x;
      }
    }
}

// The large jump is p2 * gamma / (gamma + grey step), never below p1 + 1, or
// p2 where the predecessor lies outside the row or gamma is 0: whether it
// is worked out by division or looked up.
TEST(RefineJumps, FollowTheGreyStepIntoEachPixel) {
  struct Case {
    int p1, p2, gamma;
  };
  const Case cases[] = {{60, 180, 32}, {10, 500, 7}, {60, 180, 0}, {1, 60000, 1000}};
  std::mt19937 random(23);
  for (const Case& c : cases) {
    RefineParams params;
    params.p1 = c.p1;
    params.p2 = c.p2;
    params.p2Gamma = c.gamma;
    const LargeJumps jumps(params);
    for (int width : {1, 2, 37})
      for (int from : {-1, 0, 1}) {
        auto grey = Random<std::int16_t>(static_cast<std::size_t>(width), 0, 255, random);
        auto before = Random<std::int16_t>(grey.size(), 0, 255, random);
        if (width > 2) before[1] = 255, grey[1 - from] = 0;  // the largest step
        std::vector<int> out(grey.size(), -1);
        jumps.Row(grey.data(), before.data(), width, from, 777, out.data());
        for (int x = 0; x < width; ++x) {
          const int source = x + from;
          int expected = 777;
          if (source >= 0 && source < width)
            expected =
                c.gamma == 0
                    ? c.p2
                    : std::max(c.p1 + 1, c.p2 * c.gamma / (c.gamma + std::abs(grey[x] - before[source])));
          EXPECT_EQ(out[x], expected)
              << c.p2 << ", " << c.gamma << ", width " << width << ", from " << from << ", x " << x;
        }
      }
  }
}

// A search's large arrays start on a huge-page boundary, and one given back
// serves the next request of its size, not one of another size.
TEST(RefineFreshArrays, ALargeArrayServesTheNextOfItsSize) {
  const std::size_t count = (std::size_t{1} << 20) + 24;
  std::uint16_t* first = nullptr;
  {
    Fresh<std::uint16_t> array = FreshArray<std::uint16_t>(count);
    first = array.get();
    array[0] = 1;
    array[count - 1] = 2;
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % (std::uintptr_t{1} << 21), 0u);
  const Fresh<std::uint16_t> other = FreshArray<std::uint16_t>(count + 8);
  EXPECT_NE(other.get(), first);
  const Fresh<std::uint16_t> again = FreshArray<std::uint16_t>(count);
  EXPECT_EQ(again.get(), first);
}

// A search's middling arrays are cut from shared huge pages, none sharing
// a cache line with another; one given back serves the next request of its
// size, not a larger one.
TEST(RefineFreshArrays, AMiddlingArrayIsCutAndServesTheNextOfItsSize) {
  const std::size_t count = 40007;  // a size no other test gives back
  std::uint16_t* first = nullptr;
  {
    Fresh<std::uint16_t> array = FreshArray<std::uint16_t>(count);
    first = array.get();
    array[0] = 1;
    array[count - 1] = 2;
  }
  const Fresh<std::uint16_t> larger = FreshArray<std::uint16_t>(3 * count);
  EXPECT_NE(larger.get(), first);
  const Fresh<std::uint16_t> again = FreshArray<std::uint16_t>(count);
  EXPECT_EQ(again.get(), first);
  const Fresh<std::uint16_t> another = FreshArray<std::uint16_t>(count);
  EXPECT_TRUE(another.get() >= again.get() + count || another.get() + count <= again.get());
  for (const auto* array : {larger.get(), again.get(), another.get()})
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % 64, 0u);
}

TEST(RefineFit, ParabolaShiftsTowardsTheLowerNeighbour) {
  struct Case {
    int before, best, after;
    float shift;
  };
  const Case cases[] = {
      {20, 10, 20, 0.0f},            // symmetric
      {30, 10, 20, 1.0f / 6.0f},     // (30 - 20) / (2 * 30)
      {20, 10, 30, -1.0f / 6.0f},    // mirrored
      {10, 10, 50, -0.5f},           // a flat side holds at half a pixel
      {kUnreachable, 10, 20, 0.0f},  // padding on one side: no fit
      {10, 10, 10, 0.0f},            // flat: no curve
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ParabolaShift(c.before, c.best, c.after), c.shift) << c.before << " " << c.after;
}

// The best cost against the best of the candidates that are not its own
// horizontal neighbours; two layers of four entries each.
TEST(RefineFit, ConfidenceIsTheMarginToTheBestRival) {
  constexpr std::uint16_t U = kUnreachable;
  struct Case {
    std::vector<std::uint16_t> cost;
    int best;
    std::uint16_t confidence;
  };
  const Case cases[] = {
      {{U, 10, 11, 50, U, 60, 70, U}, 1, 2 + 52426},  // rival 50: (50 - 10) / 50 of 65533
      {{U, 40, 10, 40, U, 40, 40, U}, 2, 2 + 49150},  // the other layer's 40 counts, the neighbours do not
      {{U, 20, 20, 20, U, 20, 20, U}, 1, 2},          // a flat row: no margin, but measured
      {{U, 10, 12, U, U, U, U, U}, 1, 65535},         // nothing but its neighbours
      {{U, 70, 10, U, U, 10, U, U}, 2, 2},            // a tie in the other layer
  };
  for (const Case& c : cases)
    EXPECT_EQ(Confidence(c.cost.data(), static_cast<int>(c.cost.size()), 4, c.best), c.confidence)
        << "best " << c.best;
}

// An overruled pixel keeps a quarter of its confidence but stays measured;
// one that was not measured stays filled.
TEST(RefineFit, QuarteredStaysOnItsSideOfMeasured) {
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 1},  {1, 1},    {2, 2},        {9, 2},
                                                           {12, 3}, {100, 25}, {65535, 16383}};
  for (const auto& [given, kept] : cases) EXPECT_EQ(Quartered(given), kept) << given;
}

// One row's choices with the check from the left view, over offsets 0..24
// (the far end 0): every cost 200 but the one each pixel's `best` gives,
// {offset, cost}.
struct ChosenRow {
  std::vector<int> offset;
  std::vector<float> fitted;
  std::vector<std::uint8_t> checked;
};

ChosenRow ChooseRow(int width, const std::function<std::pair<int, std::uint16_t>(int)>& best) {
  WorkingState state;
  state.FrameWidth = width;
  state.FrameHeight = 1;
  const Geometry g(state, AreaBetween({0, 0}, {24, 0}), KernelLanes());
  std::vector<std::uint16_t> sums(static_cast<std::size_t>(width) * g.entries);
  for (int x = 0; x < width; ++x) {
    std::uint16_t* cost = sums.data() + static_cast<std::size_t>(x) * g.entries;
    for (int e = 0; e < g.entries; ++e) cost[e] = g.padding[e % g.layerStride] ? kUnreachable : 200;
    const auto [offset, least] = best(x);
    cost[offset - g.minX + 1] = least;
  }
  RowChoice choice(g, {0, 0}, true);
  std::vector<std::int32_t> entry(static_cast<std::size_t>(width));
  ChosenRow row{{},
                std::vector<float>(static_cast<std::size_t>(width)),
                std::vector<std::uint8_t>(static_cast<std::size_t>(width))};
  choice.Choose(sums.data(), entry.data(), row.fitted.data(), nullptr, row.checked.data());
  for (const std::int32_t e : entry) row.offset.push_back(g.OffsetOf(e).x);
  return row;
}

// Near the frame's right side a surface at offset 20 leaves the left frame:
// the pixels beyond have no match, and their wrong bests (offset 1) fail the
// check.  They are no pixels hidden behind an object, so they take the
// surface beside them, not the farther offset beyond them: not that of a
// lone pixel whose wrong best passed the check by chance (it is taken as
// failed), nor that of a run of passes at offset 3 (which is kept).
TEST(RowChoice, WhereASurfaceLeavesTheLeftFrameItGoesOn) {
  constexpr int kWidth = 60, kSurface = 20, kBehind = 3;
  struct Case {
    int behindFrom, behindTo;  // the pixels whose best is kBehind
    bool kept;
  };
  const Case cases[] = {{kWidth - 6, kWidth - 6, false}, {kWidth - 9, kWidth - 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept ? "a run" : "a lone pass");
    const ChosenRow row = ChooseRow(kWidth, [&](int x) -> std::pair<int, std::uint16_t> {
      if (x + kSurface < kWidth) return {kSurface, 10};
      if (x >= c.behindFrom && x <= c.behindTo) return {kBehind, 5};
      return {1, 50};
    });
    for (int x = kWidth - kSurface; x < c.behindFrom; ++x) EXPECT_EQ(row.offset[x], kSurface) << x;
    for (int x = c.behindFrom; x <= c.behindTo; ++x) {
      if (x + kBehind >= kWidth) continue;
      EXPECT_EQ(row.checked[x], c.kept) << x;
      EXPECT_EQ(row.offset[x], c.kept ? kBehind : kSurface) << x;
    }
  }
}

// A run hidden from the left view (offset 0, which the left view does not
// agree with) between a background at 10 and a near object at 20 takes the
// background, though the pixel right beside it passed the check with a
// wrong offset 2 that is farther still: the background is the median of the
// checked pixels nearest on each side.
TEST(RowChoice, AHiddenRunTakesItsBackgroundPastAWrongPass) {
  constexpr int kWidth = 70, kWrong = 30, kNear = 40;
  const ChosenRow row = ChooseRow(kWidth, [&](int x) -> std::pair<int, std::uint16_t> {
    if (x < kWrong) return {10, 10};
    if (x == kWrong) return {2, 5};
    if (x < kNear) return {0, 50};
    return {20, 10};
  });
  ASSERT_TRUE(row.checked[kWrong]);
  EXPECT_EQ(row.offset[kWrong], 2);
  for (int x = kWrong + 1; x < kNear; ++x) {
    EXPECT_FALSE(row.checked[x]) << x;
    EXPECT_EQ(row.offset[x], 10) << x;
    EXPECT_EQ(row.fitted[x], 10.0f) << x;
  }
}

// ---------------------------------------------------------------------------
// The whole search.

constexpr std::int32_t kUntouched = -777;

struct Pair {
  int width, height;
  Offset shift;  // right(x, y) = left(x + shift.x, y + shift.y)
  Offset far, near;
};

void Prepare(WorkingState& state, const Pair& pair) {
  const test::Picture left = test::NoisePicture(pair.width, pair.height, 3);
  test::PutFrame(state, true, left);
  test::PutFrame(state, false, test::Shifted(left, pair.shift.x, pair.shift.y, 5));
  test::SetArea(state, {pair.far, pair.near});
  SetupDepthBitmap(state, pair.width, pair.height);
  for (int x = 0; x < pair.width; ++x)
    for (int y = 0; y < pair.height; ++y) state.Depth(x, y) = kUntouched;
}

TEST(RefineRows, FindsAKnownShiftExactlyInTheInterior) {
  const Pair pairs[] = {
      {120, 90, {7, 0}, {2, 0}, {13, 0}},    // along the row
      {120, 90, {7, 0}, {13, 0}, {2, 0}},    // far and near the other way round
      {96, 80, {5, 2}, {1, -2}, {9, 3}},     // with a vertical part
      {96, 80, {-4, -1}, {0, 0}, {-8, -3}},  // both axes running down
      // Three rows and two: the rows away from the middle one cost a little
      // more, which clear evidence still outweighs.
      {96, 80, {5, 1}, {2, 0}, {9, 2}},
      {96, 80, {5, 2}, {2, 0}, {9, 2}},
      {96, 80, {5, 0}, {2, 0}, {9, 2}},
      {96, 80, {5, 1}, {2, 0}, {9, 1}},
  };
  for (const Pair& pair : pairs) {
    WorkingState state;
    Prepare(state, pair);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
    ASSERT_TRUE(plan.refusal.empty());
    std::vector<float> offsetX;
    const int rows = RefineRows(state, plan, 2, {}, &offsetX);
    EXPECT_EQ(rows, plan.LastRow(state) - plan.FirstRow() + 1);
    const int expected = Distance(pair.shift.x - pair.far.x, pair.shift.y - pair.far.y);
    // The interior: every window and every candidate inside both frames.
    const int margin = 12;
    int wrong = 0;
    for (int y = margin; y < pair.height - margin; ++y)
      for (int x = margin; x < pair.width - margin; ++x) {
        const float fitted = offsetX[static_cast<std::size_t>(pair.height - 1 - y) * pair.width + x];
        if (state.Depth(x, y) != expected || std::fabs(fitted - pair.shift.x) > 0.25f) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "shift " << pair.shift.x << "," << pair.shift.y << " far " << pair.far.x;
  }
}

// The search looks one offset beyond either end of the area along the row,
// yet every choice stays inside it: a shift at an end is found exactly, and
// a shift just outside lands on the nearest end, never beyond it.
TEST(RefineRows, ChoicesStayInsideTheAreaAtItsEnds) {
  struct Case {
    Pair pair;
    int endX;  // the horizontal offset every interior pixel must get
  };
  const Case cases[] = {
      {{120, 90, {7, 0}, {7, 0}, {13, 0}}, 7},    // at the far end
      {{120, 90, {7, 0}, {2, 0}, {7, 0}}, 7},     // at the near end
      {{120, 90, {7, 0}, {7, 0}, {2, 0}}, 7},     // at the far end, running down
      {{120, 90, {6, 0}, {7, 0}, {13, 0}}, 7},    // just beyond the far end
      {{120, 90, {14, 0}, {7, 0}, {13, 0}}, 13},  // just beyond the near end
      {{96, 80, {5, 2}, {5, -2}, {9, 3}}, 5},     // at an end, with a vertical part
  };
  for (const Case& c : cases) {
    const Pair& pair = c.pair;
    WorkingState state;
    Prepare(state, pair);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
    ASSERT_TRUE(plan.refusal.empty());
    std::vector<float> offsetX;
    RefineRows(state, plan, 2, {}, &offsetX);
    const int expected = Distance(c.endX - pair.far.x, pair.shift.y - pair.far.y);
    const float low = static_cast<float>(std::min(pair.far.x, pair.near.x));
    const float high = static_cast<float>(std::max(pair.far.x, pair.near.x));
    const bool exact = c.endX == pair.shift.x;
    const int margin = 12;
    int wrong = 0, outside = 0;
    for (int y = 0; y < pair.height; ++y)
      for (int x = 0; x < pair.width; ++x) {
        const float fitted = offsetX[static_cast<std::size_t>(pair.height - 1 - y) * pair.width + x];
        if (fitted < low || fitted > high) ++outside;
        const bool interior =
            y >= margin && y < pair.height - margin && x >= margin && x < pair.width - margin;
        if (!interior) continue;
        if (state.Depth(x, y) != expected) ++wrong;
        // Beyond the area the fit is held at the end itself.
        if (exact ? std::fabs(fitted - c.endX) > 0.25f : fitted != static_cast<float>(c.endX)) ++wrong;
      }
    EXPECT_EQ(outside, 0) << "shift " << pair.shift.x << " far " << pair.far.x << " near " << pair.near.x;
    EXPECT_EQ(wrong, 0) << "shift " << pair.shift.x << " far " << pair.far.x << " near " << pair.near.x;
  }
}

// Rows below R and above H - R - 2 are never written, the grey pixels of
// searched rows are the defined grey of their depths, and every row has a
// fitted offset.
// The rows a window of the radius does not fit in get their depths too,
// from windows clipped at the frame's edge: the true one wherever the left
// frame holds the match.
TEST(RefineRows, WritesEveryRowWithItsGrey) {
  WorkingState state;
  const Pair pair{64, 48, {3, 0}, {0, 0}, {6, 0}};
  for (int radius : {0, 3, 5}) {
    Prepare(state, pair);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, radius, 4));
    std::vector<float> offsetX;
    EXPECT_EQ(RefineRows(state, plan, 1, {}, &offsetX), plan.LastRow(state) - plan.FirstRow() + 1);
    for (int y = 0; y < pair.height; ++y) {
      const bool searched = plan.FirstRow() <= y && y <= plan.LastRow(state);
      for (int x = 0; x < pair.width; ++x) {
        const float fitted = offsetX[static_cast<std::size_t>(pair.height - 1 - y) * pair.width + x];
        ASSERT_NE(state.Depth(x, y), kUntouched) << "radius " << radius << " row " << y;
        ASSERT_FALSE(std::isinf(fitted));
        const std::uint32_t word = state.DepthPixels[x + (pair.height - 1 - y) * pair.width];
        ASSERT_EQ(word, GreyWord(state.Depth(x, y), plan.brightness, plan.contrast));
        const bool matchable = x >= 4 && x + pair.shift.x + 4 < pair.width;
        if (searched || !matchable) continue;
        ASSERT_EQ(state.Depth(x, y), pair.shift.x) << "radius " << radius << " row " << y << " column " << x;
      }
    }
  }
}

// Without filling, a pixel whose every candidate lies beyond the left frame's
// edge has no offset, in every row, while the depth map, which has no value
// for that, stays filled within the area; with filling every pixel has one.
// The confidence says the same: 0 without depth, 1 filled, high where the
// texture leaves no doubt.
TEST(RefineRows, WithoutFillingWhatTheLeftFrameCannotSeeHasNoOffset) {
  const Pair pair{96, 64, {10, 0}, {8, 0}, {12, 0}};
  const int seenBelow = pair.width - pair.far.x;  // x + 8 beyond column 95 from here on
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "filled" : "unfilled");
    WorkingState state;
    Prepare(state, pair);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
    RefineParams params;
    params.fill = fill;
    std::vector<float> offsetX;
    std::vector<std::uint16_t> confidence;
    RefineRows(state, plan, 2, {}, &offsetX, params, &confidence);
    int unknownInside = 0;
    std::vector<std::uint16_t> seen;
    for (int y = 0; y < pair.height; ++y)
      for (int x = 0; x < pair.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(pair.height - 1 - y) * pair.width + x;
        const float fitted = offsetX[at];
        ASSERT_TRUE(state.Depth(x, y) >= 0 && state.Depth(x, y) <= plan.length) << x << ", " << y;
        ASSERT_EQ(confidence[at] == 0, std::isinf(fitted)) << x << ", " << y;
        if (x >= seenBelow) {
          ASSERT_EQ(std::isinf(fitted), !fill) << x << ", " << y;
          ASSERT_EQ(confidence[at], fill ? 1 : 0) << x << ", " << y;
          continue;
        }
        if (x >= 8 && x + pair.shift.x + 8 < pair.width) seen.push_back(confidence[at]);
        ASSERT_TRUE(!fill || !std::isinf(fitted)) << x << ", " << y;
        // Where the true match is in the left frame, nearly every pixel has one.
        if (x + pair.shift.x < pair.width) unknownInside += std::isinf(fitted);
      }
    EXPECT_LT(unknownInside, seenBelow * pair.height / 50);
    std::nth_element(seen.begin(), seen.begin() + seen.size() / 2, seen.end());
    EXPECT_GT(seen[seen.size() / 2], 16384);
  }
}

// Both frames' planes built side by side on several threads are those each
// frame's planes are alone on one.
TEST(RefinePlanes, BuiltSideBySideEqualThoseBuiltAlone) {
  const int width = 150, height = 70;
  WorkingState state;
  test::PutFrame(state, true, test::NoisePicture(width, height, 5));
  test::PutFrame(state, false, test::NoisePicture(width, height, 7));
  const refine::FramePlanes alone[2] = {refine::FramePlanes(state, true, 1),
                                        refine::FramePlanes(state, false, 1)};
  for (int threads : {1, 2, 3}) {
    const refine::FramePair pair(state, threads);
    const refine::FramePlanes* both[2] = {&pair.left, &pair.right};
    for (int side = 0; side < 2; ++side)
      for (int y = 0; y < height; ++y) {
        const auto same = [&](const auto* a, const auto* b) { return std::equal(a, a + width, b); };
        for (int plane = 0; plane < 4; ++plane)
          ASSERT_TRUE(same(both[side]->Census(plane, y), alone[side].Census(plane, y)))
              << threads << " threads, side " << side << ", census " << plane << ", row " << y;
        for (int plane = 0; plane < 3; ++plane)
          ASSERT_TRUE(same(both[side]->Colour(plane, y), alone[side].Colour(plane, y)))
              << threads << " threads, side " << side << ", colour " << plane << ", row " << y;
        ASSERT_TRUE(same(both[side]->GreyRow(y), alone[side].GreyRow(y)))
            << threads << " threads, side " << side << ", row " << y;
      }
  }
}

// A slanted surface whose checked offsets lie on one plane but for a few
// strays, with some pixels only filled: the planes put both back on it and
// leave the rest as they were, within the area.
TEST(SegmentPlanes, StraysAndFilledOffsetsTakeTheirSegmentsPlane) {
  const int width = 96, height = 64;
  WorkingState state;
  test::Picture flat{width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 90)};
  test::PutFrame(state, false, flat);
  const refine::FramePlanes right(state, false, 1);
  const auto plane = [](int x, int y) { return static_cast<float>(6.0 + 0.1 * x + 0.03 * y); };
  std::vector<float> fitted(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> checked(fitted.size(), 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      fitted[at] = plane(x, y) + 0.2f * static_cast<float>((x * 7 + y * 3) % 5 - 2) / 2;  // within 0.2
      if ((x * 13 + y * 29) % 37 == 0) fitted[at] += 5;                                   // a stray
      if ((x * 11 + y * 17) % 41 == 0) checked[at] = 0, fitted[at] = 4;                   // filled
    }
  const std::vector<float> before = fitted;
  std::vector<std::uint8_t> replaced;
  refine::FitSegmentPlanes(right, fitted, checked, 4.0f, 17.0f, replaced);
  int strays = 0, moved = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      const bool wrong = std::fabs(before[at] - plane(x, y)) > 1;
      strays += wrong;
      ASSERT_EQ(replaced[at] != 0, wrong) << x << ", " << y;
      if (wrong) {
        ASSERT_NEAR(fitted[at], std::clamp(plane(x, y), 4.0f, 17.0f), 0.2f) << x << ", " << y;
        ++moved;
      } else {
        ASSERT_EQ(fitted[at], before[at]) << x << ", " << y;
      }
    }
  EXPECT_GT(strays, 100);
  EXPECT_EQ(moved, strays);
}

// A near surface's offsets spill over its edge into a wide textureless
// background as a ramp eight pixels long, and a patch of the background's
// colour lies three pixels nearer and another 1.2 pixels: the background's
// region takes the ramp back onto its plane (within a pixel: the ramp's
// first steps lie near enough to support the plane and stay), keeps the
// patch (another surface) and the middle of the bulge (its plane does not
// hold there) and leaves the near surface alone.  Segments alone keep the ramp: each
// along the edge holds it as its own plane.
TEST(SegmentPlanes, ARampIntoATexturelessBackgroundTakesTheBackgroundsPlane) {
  const int width = 192, height = 64, edge = 154, ramp = 8;
  const auto inPatch = [](int x, int y) { return x >= 14 && x < 28 && y >= 28 && y < 42; };
  const auto inBulge = [](int x, int y) { return x >= 60 && x < 84 && y >= 20 && y < 44; };
  // Where most of the region around lies on the bulge.
  const auto inBulgesMiddle = [](int x, int y) { return x >= 68 && x < 76 && y >= 28 && y < 36; };
  test::Picture picture{width, height,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        picture.At(x, y)[c] = static_cast<std::uint8_t>(
            x >= edge ? 190 - 30 * c + (x * 5 + y * 3) % 23
                      : 30 + (x + 2 * y) % 3 + (inPatch(x, y) || inBulge(x, y) ? 4 : 0));
  WorkingState state;
  test::PutFrame(state, false, picture);
  const refine::FramePlanes right(state, false, 1);
  const auto background = [](int x, int y) { return static_cast<float>(4.0 + 0.02 * x + 0.01 * y); };
  const float nearOffset = 9.0f;
  std::vector<float> truth(static_cast<std::size_t>(width) * height), spilt(truth.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      truth[at] = x >= edge
                      ? nearOffset
                      : background(x, y) + (inPatch(x, y) ? 3.0f : 0.0f) + (inBulge(x, y) ? 1.2f : 0.0f);
      const int intoRamp = x - (edge - ramp);
      spilt[at] =
          intoRamp >= 0 && x < edge ? background(x, y) + 0.25f * static_cast<float>(intoRamp + 1) : truth[at];
    }
  const std::vector<std::uint8_t> checked(truth.size(), 1);
  const auto planesOf = [&](const refine::PlaneParams& params) {
    std::vector<float> fitted = spilt;
    std::vector<std::uint8_t> replaced;
    refine::FitSegmentPlanes(right, fitted, checked, 3.0f, 10.0f, replaced, params);
    return fitted;
  };
  const std::vector<float> fitted = planesOf({});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      if (inBulgesMiddle(x, y)) {
        ASSERT_EQ(fitted[at], truth[at]) << x << ", " << y;
      } else if (!inBulge(x, y)) {
        ASSERT_NEAR(fitted[at], truth[at], 1.0f) << x << ", " << y;
      }
    }
  // The regions and the segments on one thread give the same offsets.
  tbb::task_arena oneThread(1);
  std::vector<float> onOneThread;
  oneThread.execute([&] { onOneThread = planesOf({}); });
  EXPECT_EQ(onOneThread, fitted);
  refine::PlaneParams segmentsAlone;
  segmentsAlone.alike = 0;
  const std::vector<float> alone = planesOf(segmentsAlone);
  int offTheBackground = 0;
  for (int y = 0; y < height; ++y)
    for (int x = edge - ramp; x < edge; ++x)
      offTheBackground += std::fabs(alone[static_cast<std::size_t>(y) * width + x] - background(x, y)) > 1;
  EXPECT_GT(offTheBackground, height);
}

// A near square whose offsets spill three pixels over its left and right
// edges into the background, on a slanted background: the spill goes back
// to the picture's edge, the slant keeps its fractions, an unknown offset
// stays unknown, and the same comes out on one thread and on two.
TEST(EdgeSnap, OffsetsThatSpillOverAnEdgeGoBackToIt) {
  const int width = 80, height = 48;
  const auto inSquare = [](int x, int y) { return x >= 30 && x < 50 && y >= 12 && y < 36; };
  test::Picture picture{width, height,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)  // the square's rows are the same from the top and from the bottom
        picture.At(x, y)[c] =
            static_cast<std::uint8_t>(inSquare(x, y) ? 200 - 20 * c : 40 + 15 * c + (x + y) % 3);
  WorkingState state;
  test::PutFrame(state, false, picture);
  const refine::FramePlanes right(state, false, 1);
  const auto background = [](int x, int y) { return static_cast<float>(4.0 + 0.05 * x + 0.02 * y); };
  std::vector<float> fitted(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool spilled = y >= 12 && y < 36 && x >= 27 && x < 53;
      fitted[static_cast<std::size_t>(y) * width + x] = spilled ? 14.0f : background(x, y);
    }
  fitted[static_cast<std::size_t>(5) * width + 5] = std::numeric_limits<float>::infinity();
  std::vector<float> results[2];
  for (int threads : {1, 2}) {
    tbb::task_arena arena(threads);
    std::vector<float>& snapped = results[threads - 1];
    snapped = fitted;
    std::vector<std::uint8_t> moved;
    arena.execute([&] { refine::SnapToEdges(right, snapped, moved); });
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        if (x == 5 && y == 5) {
          ASSERT_TRUE(std::isinf(snapped[at]));
          continue;
        }
        const float truth = inSquare(x, y) ? 14.0f : background(x, y);
        ASSERT_NEAR(snapped[at], truth, 0.5f) << x << ", " << y;
        ASSERT_EQ(moved[at] != 0, snapped[at] != fitted[at]) << x << ", " << y;
      }
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(RefineRows, CancelStopsBeforeTheNextRowAndStoresTheFinishedOnes) {
  for (int threads : {1, 2}) {
    WorkingState state;
    const Pair pair{80, 120, {4, 0}, {0, 0}, {9, 0}};
    Prepare(state, pair);
    const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
    const int stopRow = 40;
    std::vector<int> pumped;
    bool published = false;
    const SearchPump pump = [&](int y, const std::function<void()>& publish) {
      pumped.push_back(y);
      if (y == stopRow - 1) {
        publish();
        published = state.Depth(10, stopRow - 2) != kUntouched;
      }
      if (y == stopRow) state.CancelRequested = true;
    };
    const int rows = RefineRows(state, plan, threads, pump);
    EXPECT_EQ(rows, stopRow - plan.FirstRow());
    EXPECT_TRUE(published) << "publish stores the rows searched so far";
    ASSERT_EQ(pumped.size(), static_cast<std::size_t>(rows + 1));
    for (std::size_t i = 0; i < pumped.size(); ++i)
      EXPECT_EQ(pumped[i], plan.FirstRow() + static_cast<int>(i));
    for (int y = 0; y < pair.height; ++y)
      for (int x = 0; x < pair.width; ++x) {
        const bool stored = plan.FirstRow() <= y && y < stopRow;
        ASSERT_EQ(state.Depth(x, y) != kUntouched, stored) << threads << " threads, row " << y;
      }
  }
}

TEST(RefineRows, RefusedPlanSearchesNothing) {
  WorkingState state;
  const Pair pair{40, 30, {2, 0}, {0, 0}, {4, 0}};
  Prepare(state, pair);
  SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
  plan.refusal = kEmptyMessage;
  EXPECT_EQ(RefineRows(state, plan, 1), 0);
  EXPECT_EQ(state.Depth(20, 10), kUntouched);
}

// A wide two-dimensional area on a small frame: every row still comes out,
// and every pixel whose match lies inside the left frame finds it.
TEST(RefineRows, SearchesALargeTwoDimensionalArea) {
  WorkingState state;
  const Pair pair{72, 40, {10, 3}, {-20, -20}, {20, 20}};
  Prepare(state, pair);
  const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 2, 0));
  ASSERT_TRUE(plan.refusal.empty());
  std::vector<float> offsetX;
  EXPECT_EQ(RefineRows(state, plan, 2, {}, &offsetX), plan.LastRow(state) - plan.FirstRow() + 1);
  const int expected = Distance(pair.shift.x - pair.far.x, pair.shift.y - pair.far.y);
  int checked = 0, wrong = 0;
  for (int y = plan.FirstRow(); y <= std::min(plan.LastRow(state), pair.height - 1 - pair.shift.y); ++y)
    for (int x = 0; x + pair.shift.x < pair.width; ++x) {
      const float fitted = offsetX[static_cast<std::size_t>(pair.height - 1 - y) * pair.width + x];
      ++checked;
      if (state.Depth(x, y) != expected || std::fabs(fitted - pair.shift.x) > 0.25f) {
        ADD_FAILURE() << "x " << x << " y " << y << ": depth " << state.Depth(x, y) << ", offset " << fitted;
        if (++wrong == 5) return;
      }
    }
  EXPECT_GT(checked, pair.width * pair.height / 2);
}

// A pair that matches ambiguously (flat blocks of colour, two depths,
// independent noise on either frame), so that the chosen offsets follow the
// paths' history and would show any division of the rows that moved with
// the thread count.
void PrepareAmbiguous(WorkingState& state, int width, int height, Offset far, Offset near) {
  const test::Picture blocks = test::NoisePicture(width / 12 + 1, height / 9 + 1, 17);
  const test::Picture noise[2] = {test::NoisePicture(width, height, 23),
                                  test::NoisePicture(width, height, 29)};
  test::Picture left = noise[0], right = noise[1];
  const int dy = far.y != near.y ? 1 : 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int shift = x < width / 2 ? 5 : 8;
      const int lx = std::min(width - 1, x + shift), ly = std::min(height - 1, y + dy);
      for (int c = 0; c < 3; ++c) {
        const auto noisy = [&](int bx, int by, const test::Picture& n) {
          return static_cast<std::uint8_t>(
              std::clamp(blocks.At(bx / 12, by / 9)[c] + n.At(x, y)[c] / 16 - 8, 0, 255));
        };
        left.At(x, y)[c] = noisy(x, y, noise[0]);
        right.At(x, y)[c] = noisy(lx, ly, noise[1]);
      }
    }
  test::PutFrame(state, true, left);
  test::PutFrame(state, false, right);
  test::SetArea(state, {far, near});
  SetupDepthBitmap(state, width, height);
}

// More threads than cores, as --threads may ask: oneTBB runs them without a
// word on standard error (it would warn, in English, that it ignores the
// request), for the fast engine, the refined search and its stages alike.
TEST(SearchThreads, MoreThanTheCoresRunWithoutAWarning) {
  const int threads = SearchThreads(0) + 2;
  WorkingState state;
  PrepareAmbiguous(state, 97, 263, {2, 0}, {13, 0});
  const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
  ASSERT_TRUE(plan.refusal.empty());
  testing::internal::CaptureStderr();
  SearchRows(state, plan, Engine::Fast, threads);
  RefineParams params;
  params.planes = params.edges = true;
  RefineRows(state, plan, threads, {}, nullptr, params);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The window, the command line and the Python module compare their depth
// maps byte for byte whatever cores each has: the result may not depend on
// how many threads search.
TEST(RefineRows, GivesTheSameBytesWhateverTheThreadCount) {
  struct Case {
    int width, height;
    Offset far, near;
    bool planes = false;  // with the planes and the edges after the search
  };
  const Case cases[] = {
      {97, 1031, {2, 0}, {13, 0}},       // along the row, four shares of rows
      {83, 347, {1, -2}, {10, 2}},       // a two-dimensional area
      {61, 29, {0, 0}, {11, 0}},         // fewer rows than one share
      {97, 263, {2, 0}, {13, 0}, true},  // the stages that run on every core after it
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> firstDepths;
    std::vector<std::uint32_t> firstPixels, firstBits;
    for (int threads : {1, 2, 3}) {
      WorkingState state;
      PrepareAmbiguous(state, c.width, c.height, c.far, c.near);
      const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
      ASSERT_TRUE(plan.refusal.empty());
      std::vector<float> offsetX;
      // A pause before the first row lets the workers wake and take shares
      // of their own, so that the calling thread waits and works ahead too.
      const SearchPump pump = [&](int y, const std::function<void()>&) {
        if (y == plan.FirstRow() && threads > 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      };
      RefineParams params;
      params.planes = params.edges = c.planes;
      RefineRows(state, plan, threads, pump, &offsetX, params);
      std::vector<std::int32_t> depths;
      for (int x = 0; x < c.width; ++x)
        for (int y = 0; y < c.height; ++y) depths.push_back(state.Depth(x, y));
      const std::vector<std::uint32_t> pixels(
          state.DepthPixels, state.DepthPixels + static_cast<std::size_t>(c.width) * c.height);
      std::vector<std::uint32_t> bits(offsetX.size());
      std::memcpy(bits.data(), offsetX.data(), bits.size() * sizeof(float));
      if (threads == 1) {
        firstDepths = depths;
        firstPixels = pixels;
        firstBits = bits;
        continue;
      }
      const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                               std::to_string(threads) + " threads against 1";
      EXPECT_TRUE(depths == firstDepths) << "depths differ, " << what;
      EXPECT_TRUE(pixels == firstPixels) << "depth pixels differ, " << what;
      EXPECT_TRUE(bits == firstBits) << "fitted offsets differ, " << what;
    }
  }
}

// ---------------------------------------------------------------------------
// A real scene, when the pairs are beside the clone.

double BadShare(const WorkingState& state, const std::filesystem::path& dir, int scale, int far) {
  int w = 0, h = 0;
  const auto truth = test::ReadPgm(dir / "gt_right.pgm", w, h);
  const auto mask = test::ReadPgm(dir / "mask_right.pgm", w, h);
  long counted = 0, bad = 0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * w + x;
      if (mask[at] != 255) continue;
      ++counted;
      const double expected = static_cast<double>(truth[at]) / scale - far;
      if (std::fabs(state.Depth(x, h - 1 - row) - expected) > 1.0) ++bad;
    }
  return static_cast<double>(bad) / std::max(1L, counted);
}

TEST(RefineRows, BeatsTheDefinedSearchOnTeddy) {
  const std::filesystem::path root = test::StereoDir();
  if (root.empty()) GTEST_SKIP() << "the real stereo pairs are not beside the clone";
  const std::filesystem::path dir = root / "teddy";
  WorkingState state;
  for (auto [name, side] : {std::pair{"left.bmp", Side::Left}, std::pair{"right.bmp", Side::Right}}) {
    BmpReader reader;
    ASSERT_EQ(reader.Open((dir / name).string()), BmpReader::Status::Ok);
    TakeFrame(state, reader, side, {});
  }
  ClearDepthMap(state, {});
  test::SetArea(state, {{14, 0}, {53, 0}});
  const SearchPlan plan = PlanSearch(state, test::ParamsOf(state, 3, 0));
  SearchRows(state, plan, Engine::Fast, 0);
  const double defined = BadShare(state, dir, 4, 14);
  RefineRows(state, plan, 0);
  const double refined = BadShare(state, dir, 4, 14);
  EXPECT_LT(refined, 0.8 * defined) << "defined " << defined << ", refined " << refined;
}

}  // namespace
}  // namespace zorn
