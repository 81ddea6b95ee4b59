// Depth search speed, the literal MatchRow against the fast engine, as
// pixel-candidate evaluations per second (one evaluation: one window cost of
// one pixel for one candidate offset).
//
// On the large frames the literal version would take minutes per search, so
// it matches a few rows from the middle of the frame and its rate stands for
// the whole search; the engine always searches every row.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/bmp_reader.h"
#include "search/depth_search.h"
#include "search/search_area.h"

namespace zorn {
namespace {

constexpr int kLiteralRowsOnLargeFrames = 4;

struct Pair {
  std::vector<std::uint8_t> left, right;  // bottom row first, three bytes a pixel
  int width = 0;
  int height = 0;
};

bool ReadPicture(const std::filesystem::path& file, std::vector<std::uint8_t>& bgr, int& width, int& height) {
  BmpReader reader;
  if (reader.Open(file.string()) != BmpReader::Status::Ok) return false;
  width = reader.Width();
  height = reader.Height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  bgr.resize(rowBytes * height);
  for (int y = 0; y < height; ++y) reader.ReadRow(&bgr[rowBytes * y]);
  return true;
}

// Puts the pair into the frames, scaled to width x height by nearest neighbour.
bool LoadScene(WorkingState& state, const std::string& scene, int width = 0, int height = 0) {
  const std::filesystem::path dir = std::filesystem::path(ZORN_STEREO_DIR) / scene;
  std::vector<std::uint8_t> pixels[2];
  int w = 0, h = 0;
  if (!ReadPicture(dir / "left.bmp", pixels[0], w, h) || !ReadPicture(dir / "right.bmp", pixels[1], w, h))
    return false;
  state.FrameWidth = width > 0 ? width : w;
  state.FrameHeight = height > 0 ? height : h;
  SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
  for (int side = 0; side < 2; ++side)
    for (int x = 0; x < state.FrameWidth; ++x)
      for (int y = 0; y < state.FrameHeight; ++y) {
        const std::uint8_t* source =
            &pixels[side][rowBytes * (y * h / state.FrameHeight) + 3 * (x * w / state.FrameWidth)];
        for (int c = 0; c < 3; ++c) (side == 0 ? state.Left(x, y, c) : state.Right(x, y, c)) = source[c];
      }
  return true;
}

struct Case {
  const char* scene;
  int width, height;  // 0: the scene's own size
  Offset far, near;
  int radius;
};

const Case kCases[] = {
    {"cones", 0, 0, {4, 0}, {67, 0}, 3},              // 1: 64 horizontal offsets
    {"art_full", 2048, 1536, {0, 0}, {31, 7}, 3},     // 2: 32 x 8
    {"art_full", 2048, 1536, {0, 0}, {31, 7}, 20},    // 3: 32 x 8 at the largest radius
    {"art_full", 2048, 1536, {0, 0}, {104, 104}, 3},  // 4: 105 x 105
    {"art_full", 0, 0, {10, 0}, {40, 0}, 3},          // 5: 31 horizontal offsets, a rectified pair
    {"art_full", 0, 0, {0, 0}, {63, 0}, 3},           // 6: 64 horizontal offsets
    {"aloe", 0, 0, {37, -3}, {140, 3}, 3},            // 7: 104 x 7
};
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];
constexpr int kLongCase = 3;  // the 105 x 105 one: one search is long enough to time

WorkingState& Prepared(benchmark::State& bench, const Case& c, SearchPlan& plan) {
  static auto state = std::make_unique<WorkingState>();
  static const Case* loaded = nullptr;
  if (loaded == nullptr || std::string(loaded->scene) != c.scene || loaded->width != c.width) {
    loaded = LoadScene(*state, c.scene, c.width, c.height) ? &c : nullptr;
    if (loaded == nullptr) bench.SkipWithError("the real stereo pairs are not beside the clone");
  }
  plan = PlanSearch(*state, {c.far, c.near, c.radius, 0});
  if (!plan.refusal.empty()) bench.SkipWithError(plan.refusal.c_str());
  return *state;
}

double Candidates(const SearchPlan& plan) { return double(plan.area.countX) * plan.area.countY; }

void Report(benchmark::State& bench, double evaluations) {
  bench.counters["evaluations/s"] = benchmark::Counter(evaluations, benchmark::Counter::kIsRate);
}

void BM_Literal(benchmark::State& bench, const Case& c) {
  SearchPlan plan;
  WorkingState& state = Prepared(bench, c, plan);
  if (bench.error_occurred()) return;
  const bool large = c.width > 0;
  const int first = large ? state.FrameHeight / 2 : plan.FirstRow();
  const int last = large ? first + kLiteralRowsOnLargeFrames - 1 : plan.LastRow(state);
  std::vector<Offset> chosen(state.FrameWidth);
  double evaluations = 0;
  for (auto _ : bench) {
    auto rows = MakeRowSearch(state, plan, Engine::Literal, 1);
    for (int y = first; y <= last; ++y) rows->Row(y, chosen.data());
    evaluations += double(last - first + 1) * state.FrameWidth * Candidates(plan);
  }
  bench.counters["rows"] = last - first + 1;
  Report(bench, evaluations);
}

void BM_Engine(benchmark::State& bench, const Case& c) {
  SearchPlan plan;
  WorkingState& state = Prepared(bench, c, plan);
  if (bench.error_occurred()) return;
  double evaluations = 0;
  for (auto _ : bench) {
    // As the window and zorn-cli search: the depths and grey pixels stored too.
    SearchRows(state, plan, Engine::Fast, 0);
    evaluations += double(plan.LastRow(state) - plan.FirstRow() + 1) * state.FrameWidth * Candidates(plan);
  }
  Report(bench, evaluations);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  bench.counters["peak_rss_MiB"] = usage.ru_maxrss / 1024.0;
}

void Register() {
  for (int i = 0; i < kCaseCount; ++i) {
    const Case& c = kCases[i];
    const std::string name = "case" + std::to_string(i + 1);
    if (i < kLongCase)  // on the others the literal engine takes minutes; whole_runs.py times it whole
      benchmark::RegisterBenchmark((name + "/literal").c_str(), BM_Literal, c)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    auto* engine = benchmark::RegisterBenchmark((name + "/engine").c_str(), BM_Engine, c);
    engine->UseRealTime()->Unit(benchmark::kMillisecond);
    if (i == kLongCase) engine->Iterations(1);
  }
}

}  // namespace
}  // namespace zorn

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorn::Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
