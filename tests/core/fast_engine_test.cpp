#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/bmp_reader.h"
#include "search/depth_search.h"
#include "search/fast_engine.h"
#include "search/search_threads.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

using test::Area;
using test::Picture;
using test::SetArea;
using test::Uniform;

// Every row of one whole search, row after row, as the depth search asks them
// (or only every `every`-th row); the carried offset runs through all of them.
std::vector<Offset> Rows(RowSearch& rows, const WorkingState& state, const SearchPlan& plan, int every) {
  std::vector<Offset> all;
  std::vector<Offset> row(static_cast<std::size_t>(state.FrameWidth));
  for (int y = plan.FirstRow(); y <= plan.LastRow(state); y += every) {
    rows.Row(y, row.data());
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

// Engines search areas that no plan admits too (a single candidate), so the
// plan is made here rather than judged.
SearchPlan PlanWithRadius(const WorkingState& state, int radius) {
  SearchPlan plan;
  plan.area = test::AreaOf(state);
  plan.radius = radius;
  return plan;
}

std::vector<Offset> Search(WorkingState& state, int radius, Engine engine, int threads = 2, int every = 1) {
  const SearchPlan plan = PlanWithRadius(state, radius);
  return Rows(*MakeRowSearch(state, plan, engine, threads), state, plan, every);
}

std::vector<Offset> FastSearch(WorkingState& state, int radius, const FastSearchSplit& split) {
  const SearchPlan plan = PlanWithRadius(state, radius);
  return Rows(*MakeFastRowSearch(state, plan, split), state, plan, 1);
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<Offset>& fast, const std::vector<Offset>& literal, int width) {
  for (std::size_t i = 0; i < fast.size(); ++i)
    if (!(fast[i] == literal[i]))
      return "pixel " + std::to_string(i % width) + " of searched row " + std::to_string(i / width) +
             ": fast (" + std::to_string(fast[i].x) + "," + std::to_string(fast[i].y) + "), literal (" +
             std::to_string(literal[i].x) + "," + std::to_string(literal[i].y) + ")";
  return "sizes " + std::to_string(fast.size()) + " and " + std::to_string(literal.size());
}

// Runs the fast engine on every SIMD target this build carries, the plain
// scalar one included, on one and several threads, with blocks and shares as
// the engine chooses them and as each of `splits` sets them.
void ExpectSameAsLiteral(WorkingState& state, int radius, const std::string& label,
                         const std::vector<FastSearchSplit>& splits = {}) {
  const std::vector<Offset> literal = Search(state, radius, Engine::Literal);
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (int threads : {1, 3}) {
      const std::vector<Offset> fast = Search(state, radius, Engine::Fast, threads);
      EXPECT_TRUE(fast == literal) << label << " on " << hwy::TargetName(target) << ", " << threads
                                   << " threads: " << FirstDifference(fast, literal, state.FrameWidth);
    }
    for (const FastSearchSplit& split : splits) {
      const std::vector<Offset> fast = FastSearch(state, radius, split);
      EXPECT_TRUE(fast == literal) << label << " on " << hwy::TargetName(target) << ", " << split.threads
                                   << " threads, blocks of " << split.blockRows << " rows, " << split.shares
                                   << " shares: " << FirstDifference(fast, literal, state.FrameWidth);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Left all green, right magenta-ish noise: columns cost far above 32767 from R = 13.
Picture Magentaish(int w, int h, std::uint32_t seed) {
  Picture p = test::NoisePicture(w, h, seed);
  for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
    p.bgr[i] = static_cast<std::uint8_t>(200 + p.bgr[i] % 56);
    p.bgr[i + 1] = static_cast<std::uint8_t>(p.bgr[i + 1] % 40);
    p.bgr[i + 2] = static_cast<std::uint8_t>(200 + p.bgr[i + 2] % 56);
  }
  return p;
}

// Left half of the right frame seen shifted by `shift`, right half by the
// shift mirrored, so a carried offset never passes for a found one.
Picture TwoShifts(const Picture& left, Offset shift, std::uint32_t seed) {
  Picture right = test::Shifted(left, shift.x, shift.y, seed);
  const Picture other = test::Shifted(left, -shift.x, -shift.y, seed + 1);
  for (int y = 0; y < left.height; ++y)
    for (int x = left.width / 2; x < left.width; ++x) std::copy_n(other.At(x, y), 3, right.At(x, y));
  return right;
}

enum class Frames { Shifted, Identical, Uniform, Mismatched };

struct Case {
  const char* name;
  int width, height, radius;
  Area area;
  Frames frames;
  Offset shift;  // for Shifted: right(x, y) = left(x + dx, y + dy) on the left half
};

const Case kCases[] = {
    {"radius 0", 20, 12, 0, {{0, 0}, {5, 0}}, Frames::Shifted, {3, 0}},
    {"radius 1, both steps down", 23, 17, 1, {{4, 2}, {-3, -1}}, Frames::Shifted, {-2, 1}},
    {"radius 3, x up y down", 31, 22, 3, {{-6, 3}, {9, -4}}, Frames::Shifted, {5, -2}},
    {"radius 3, area beyond the right edge", 30, 18, 3, {{25, 0}, {40, 2}}, Frames::Shifted, {26, 1}},
    {"radius 3, area beyond the left edge", 30, 18, 3, {{-20, 1}, {-45, -1}}, Frames::Shifted, {-22, 0}},
    {"radius 3, rows below the frame", 24, 20, 3, {{0, -12}, {4, -8}}, Frames::Shifted, {2, -9}},
    // R 3 is the largest radius swept in 16-bit lanes: windows of the
    // costliest colours reach 49 x 1275, just under 65536.
    {"radius 3, mismatched colours, area beyond the edge",
     30,
     20,
     3,
     {{-3, 0}, {36, 1}},
     Frames::Mismatched,
     {0, 0}},
    {"radius 4, mismatched colours: the smallest radius in 32-bit lanes",
     29,
     21,
     4,
     {{-2, 1}, {7, -1}},
     Frames::Mismatched,
     {0, 0}},
    {"radius 12", 40, 31, 12, {{-3, -2}, {3, 2}}, Frames::Shifted, {1, 1}},
    {"radius 13, mismatched colours", 36, 30, 13, {{0, 0}, {3, 1}}, Frames::Mismatched, {0, 0}},
    {"radius 20, mismatched colours", 48, 44, 20, {{1, 0}, {-2, 1}}, Frames::Mismatched, {0, 0}},
    {"radius 20", 50, 46, 20, {{2, 1}, {-2, -1}}, Frames::Shifted, {-1, 1}},
    {"ties everywhere", 26, 15, 2, {{3, 2}, {-4, -3}}, Frames::Uniform, {0, 0}},
    // The first vertical offset inside the frame changes from row to row, so
    // the tie is won by a different group (and thread) on every row.
    {"ties across vertical offsets", 26, 15, 2, {{3, 9}, {-4, -9}}, Frames::Uniform, {0, 0}},
    {"identical frames", 33, 14, 3, {{0, 0}, {6, 2}}, Frames::Identical, {0, 0}},
    // Only the lower rows find a displaced row inside the frame: the rest carry.
    {"most pixels without a winner", 22, 20, 1, {{0, 6}, {2, 8}}, Frames::Shifted, {1, 7}},
    {"width 2R + 2", 8, 12, 3, {{0, 0}, {2, 1}}, Frames::Shifted, {1, 0}},
    {"width 2R + 1: no column ever valid", 7, 12, 3, {{0, 0}, {2, 1}}, Frames::Shifted, {1, 0}},
    {"height 2R + 3: one searched row", 19, 9, 3, {{-1, 0}, {3, 0}}, Frames::Shifted, {2, 0}},
    {"width 2, radius 0", 2, 5, 0, {{0, 0}, {1, 1}}, Frames::Shifted, {0, 0}},
    {"width 1, radius 0", 1, 4, 0, {{0, -1}, {0, 1}}, Frames::Shifted, {0, 0}},
    {"vertical area", 18, 40, 2, {{0, -9}, {0, 9}}, Frames::Shifted, {0, 4}},
    {"wide area", 70, 12, 1, {{-40, 0}, {40, 1}}, Frames::Shifted, {17, 0}},
};

TEST(FastEngine, GivesTheLiteralOffsetsOnEveryCase) {
  auto state = std::make_unique<WorkingState>();
  std::uint32_t seed = 100;
  for (const Case& c : kCases) {
    const Picture left = c.frames == Frames::Uniform      ? Uniform(c.width, c.height, 30, 90, 200)
                         : c.frames == Frames::Mismatched ? Uniform(c.width, c.height, 0, 255, 0)
                                                          : test::NoisePicture(c.width, c.height, ++seed);
    const Picture right = c.frames == Frames::Shifted      ? TwoShifts(left, c.shift, ++seed)
                          : c.frames == Frames::Mismatched ? Magentaish(c.width, c.height, ++seed)
                                                           : left;
    test::PutFrame(*state, true, left);
    test::PutFrame(*state, false, right);
    SetArea(*state, c.area);
    ExpectSameAsLiteral(*state, c.radius, c.name);
  }
}

// Random sizes, radii and areas, frames that match in places only.
TEST(FastEngine, GivesTheLiteralOffsetsOnRandomFrames) {
  auto state = std::make_unique<WorkingState>();
  std::uint32_t random = 12345;
  const auto next = [&random](int below) {
    random = random * 1103515245u + 12345u;
    return static_cast<int>((random >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int round = 0; round < 24; ++round) {
    const int radius = next(4) == 0 ? next(21) : next(4);
    const int width = 1 + next(3 * radius + 30);
    const int height = 2 * radius + 2 + next(12);
    const Picture left = test::NoisePicture(width, height, 500 + round);
    test::PutFrame(*state, true, left);
    test::PutFrame(*state, false, test::Shifted(left, next(9) - 4, next(5) - 2, 900 + round));
    const Offset far{next(21) - 10, next(11) - 5};
    SetArea(*state, {far, {far.x + next(25) - 12, far.y + next(9) - 4}});
    ExpectSameAsLiteral(*state, radius,
                        "round " + std::to_string(round) + " (" + std::to_string(width) + "x" +
                            std::to_string(height) + ", R " + std::to_string(radius) + ")");
  }
}

// oneTBB brought up ahead of the search, its worker idle or still starting,
// and let go again with or without a search meanwhile: the same offsets, and
// no thread left running at the end.
TEST(FastEngine, GivesTheLiteralOffsetsWithItsThreadsStartedEarly) {
  auto state = std::make_unique<WorkingState>();
  const Picture left = test::NoisePicture(61, 23, 77);
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, test::Shifted(left, 3, 0, 78));
  SetArea(*state, {{-2, 0}, {6, 0}});
  const std::vector<Offset> literal = Search(*state, 2, Engine::Literal, 1);
  for (int threads : {0, 1, 2, 3}) {
    { const EarlyThreads unused(threads); }
    const EarlyThreads early(threads);
    EXPECT_TRUE(Search(*state, 2, Engine::Fast, threads) == literal) << threads << " threads";
  }
}

// Blocks of rows and shares of columns chosen by the test, so that block and
// share boundaries fall on first rows, on rows whose displaced rows leave the
// frame, on one-column shares and on shares narrower than a window.
TEST(FastEngine, GivesTheLiteralOffsetsWhereverBlocksAndSharesStart) {
  const std::vector<FastSearchSplit> splits = {
      {1, 1, 1}, {2, 1, 5}, {3, 2, 4}, {2, 5, 3}, {3, 7, 1000}, {2, 64, 2},
  };
  struct SplitCase {
    int width, height, radius;
    Area area;
    Offset shift;
  };
  const SplitCase cases[] = {
      {23, 19, 0, {{-2, -3}, {4, 2}}, {1, -1}},
      {41, 30, 3, {{6, 4}, {-9, -6}}, {-4, 2}},
      {35, 24, 2, {{0, -14}, {3, -9}}, {1, -10}},
      {44, 38, 13, {{-1, 1}, {2, -1}}, {1, 0}},
  };
  auto state = std::make_unique<WorkingState>();
  std::uint32_t seed = 300;
  for (const SplitCase& c : cases) {
    const Picture left = test::NoisePicture(c.width, c.height, ++seed);
    test::PutFrame(*state, true, left);
    test::PutFrame(*state, false, TwoShifts(left, c.shift, ++seed));
    SetArea(*state, c.area);
    ExpectSameAsLiteral(
        *state, c.radius,
        std::to_string(c.width) + "x" + std::to_string(c.height) + ", R " + std::to_string(c.radius), splits);
  }
}

// A frame of a real size: many blocks and shares of the engine's own choice,
// and a flat stretch where the windows tie.
TEST(FastEngine, GivesTheLiteralOffsetsOnARealSizeFrame) {
  Picture left = test::NoisePicture(630, 480, 41);
  for (int y = 200; y < 260; ++y)
    for (int x = 100; x < 400; ++x) {
      std::uint8_t* pixel = left.At(x, y);
      pixel[0] = 40, pixel[1] = 120, pixel[2] = 200;
    }
  auto state = std::make_unique<WorkingState>();
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, TwoShifts(left, {5, 1}, 42));
  SetArea(*state, {{-3, -1}, {8, 1}});
  for (int radius : {3, 13})
    ExpectSameAsLiteral(*state, radius, "630x480, R " + std::to_string(radius), {{2, 0, 0}});
}

TEST(FastEngine, RowsAskedWithGapsCarryLikeTheLiteral) {
  auto state = std::make_unique<WorkingState>();
  const Picture left = test::NoisePicture(29, 30, 77);
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, test::Shifted(left, 3, 1, 78));
  SetArea(*state, {{0, 5}, {5, 1}});
  const auto literal = Search(*state, 2, Engine::Literal, 1, 3);
  const auto fast = Search(*state, 2, Engine::Fast, 2, 3);
  EXPECT_TRUE(fast == literal) << FirstDifference(fast, literal, state->FrameWidth);
}

// A search abandoned after any row, before, on or after a block's boundary,
// while the next block is being worked out ahead: the rows given so far are
// the literal ones, the engine's end waits for the threads still writing into
// the scratch, and the next search on the same state (the same scratch) finds
// every row as if nothing had run before it.
TEST(FastEngine, AbandonedAtEveryRowWaitsForTheBlockAheadAndLeavesTheScratchClean) {
  struct SplitCase {
    FastSearchSplit split;
    int radius;
  };
  const SplitCase cases[] = {
      {{2, 1, 0}, 1}, {{2, 3, 0}, 2}, {{3, 4, 5}, 1}, {{1, 2, 0}, 2}, {{2, 0, 0}, 3},
  };
  auto state = std::make_unique<WorkingState>();
  const Picture left = test::NoisePicture(37, 24, 610);
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, TwoShifts(left, {2, 1}, 611));
  SetArea(*state, {{-2, -1}, {5, 2}});
  for (const SplitCase& c : cases) {
    const SearchPlan plan = PlanWithRadius(*state, c.radius);
    const std::vector<Offset> literal = Search(*state, c.radius, Engine::Literal);
    const std::size_t width = static_cast<std::size_t>(state->FrameWidth);
    std::vector<Offset> row(width);
    for (int stop = plan.FirstRow(); stop <= plan.LastRow(*state) + 1; ++stop) {
      const std::string label = "blocks of " + std::to_string(c.split.blockRows) + ", " +
                                std::to_string(c.split.threads) + " threads, R " + std::to_string(c.radius) +
                                ", abandoned before row " + std::to_string(stop);
      {
        auto rows = MakeFastRowSearch(*state, plan, c.split);
        for (int y = plan.FirstRow(); y < stop; ++y) {
          rows->Row(y, row.data());
          const auto expected = literal.begin() + static_cast<std::ptrdiff_t>((y - plan.FirstRow()) * width);
          EXPECT_TRUE(std::equal(row.begin(), row.end(), expected)) << label << ", row " << y;
        }
      }
      const std::vector<Offset> again = FastSearch(*state, c.radius, c.split);
      EXPECT_TRUE(again == literal) << label << ": the next search "
                                    << FirstDifference(again, literal, state->FrameWidth);
    }
  }
}

// Cancel set by the pump before any row of a whole search with the fast
// engine: the rows before it are searched and stored, none after it.
TEST(FastEngine, CancelBeforeAnyRowStoresExactlyTheRowsBeforeIt) {
  auto state = std::make_unique<WorkingState>();
  const Picture left = test::NoisePicture(41, 26, 620);
  test::PutFrame(*state, true, left);
  test::PutFrame(*state, false, TwoShifts(left, {3, 1}, 621));
  SetArea(*state, {{-1, -1}, {6, 2}});
  SearchPlan plan = PlanWithRadius(*state, 2);
  plan.livePicture = false;
  std::vector<float> full;
  SearchRows(*state, plan, Engine::Fast, 2, {}, &full);
  const std::size_t width = static_cast<std::size_t>(state->FrameWidth);
  for (int cancelAt = plan.FirstRow(); cancelAt <= plan.LastRow(*state); ++cancelAt) {
    std::vector<float> part;
    const int searched = SearchRows(
        *state, plan, Engine::Fast, 2,
        [&](int y, const std::function<void()>&) {
          if (y == cancelAt) state->CancelRequested = true;
        },
        &part);
    EXPECT_EQ(searched, cancelAt - plan.FirstRow()) << "cancelled at row " << cancelAt;
    int stored = 0;
    for (int r = 0; r < state->FrameHeight; ++r) {
      const auto first = static_cast<std::ptrdiff_t>(r * width);
      const bool empty = std::all_of(part.begin() + first, part.begin() + first + width,
                                     [](float v) { return std::isinf(v); });
      if (empty) continue;
      ++stored;
      EXPECT_TRUE(std::equal(part.begin() + first, part.begin() + first + width, full.begin() + first))
          << "cancelled at row " << cancelAt << ", picture row " << r;
    }
    EXPECT_EQ(stored, searched) << "cancelled at row " << cancelAt;
  }
  state->CancelRequested = false;
}

// Crops of the real pairs: textures, flat walls and occlusions.
Picture Crop(const std::filesystem::path& file, int x0, int y0, int w, int h) {
  BmpReader reader;
  EXPECT_EQ(reader.Open(file.string()), BmpReader::Status::Ok) << file;
  Picture whole{reader.Width(), reader.Height(), {}};
  whole.bgr.resize(static_cast<std::size_t>(whole.width) * whole.height * 3);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(whole.width) * 3);
  for (int y = 0; y < whole.height; ++y) {
    reader.ReadRow(row.data());
    std::copy_n(row.begin(), whole.width * 3, whole.At(0, y));
  }
  Picture part{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y) std::copy_n(whole.At(x0, y0 + y), w * 3, part.At(0, y));
  return part;
}

TEST(FastEngine, GivesTheLiteralOffsetsOnRealPairs) {
  const auto dir = test::StereoDir();
  if (dir.empty()) GTEST_SKIP() << "the real stereo pairs are not beside the clone";
  struct RealCase {
    const char* scene;
    int x0, y0, radius;
    Area area;
  };
  const RealCase cases[] = {
      {"cones", 150, 120, 3, {{4, 0}, {54, 0}}},
      {"teddy", 200, 200, 1, {{14, -2}, {30, 3}}},
      {"tsukuba", 100, 100, 13, {{5, 0}, {14, 0}}},
  };
  auto state = std::make_unique<WorkingState>();
  for (const RealCase& c : cases) {
    test::PutFrame(*state, true, Crop(dir / c.scene / "left.bmp", c.x0, c.y0, 96, 40));
    test::PutFrame(*state, false, Crop(dir / c.scene / "right.bmp", c.x0, c.y0, 96, 40));
    SetArea(*state, c.area);
    ExpectSameAsLiteral(*state, c.radius, c.scene);
  }
}

}  // namespace
}  // namespace zorn
