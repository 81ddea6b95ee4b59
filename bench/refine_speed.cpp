// How fast the refined search is beside OpenCV's semi-global matchers, in one
// run: on every real pair and on a 2048 x 1536 pair with 148 horizontal
// offsets, the refined search alone (in this process, every core), a whole
// `zorn-cli --refine` process (from its start to its exit, writing a depth
// map), and StereoSGBM's compute() in its three modes with block 5 over the
// same offsets (rounded up to the 16 it needs).  Each figure is the median
// of its runs; G/s counts candidate evaluations (pixels x offsets, the
// peer's rounded offsets for the peer) a second; the peak is the largest
// resident set of a zorn-cli process (measured through GNU time).  The
// search in a zorn-cli process (its --timings) is the first of its process:
// beside the search in this one, which runs again and again, it shows what
// a single run pays for starting the threads and clearing new memory.
//
// StereoSGBM takes the left image as its reference and looks left: both
// frames are mirrored and swapped, as in refine_quality.cpp.
//
//   zorn_refine_speed [stereo folder] [--scenes a,b] [--repeats N] [--threads N] [--no-large]
//                     [--search-only] [--cli zorn-cli]
//
// --threads sets the refined search's threads in this process (0, every
// core, by default); zorn-cli and the peer take every core.  --search-only
// leaves zorn-cli and the peer out, for a profiler; --cli times another
// build's zorn-cli (by default this build's).
//
// Run it alone on the machine (flock /tmp/zorn-cpu.lock ...): every figure
// is a time.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "frames/frame_store.h"
#include "peer_frames.h"
#include "refine/refined_search.h"
#include "search/depth_search.h"
#include "search/search_area.h"
#include "state/limits.h"
#include "support/stereo_scenes.h"

namespace zorn {
namespace {

namespace fs = std::filesystem;
constexpr int kRadius = 3;
constexpr int kPeerBlock = 5;
constexpr const char* kGnuTime = "/usr/bin/time";

struct Options {
  fs::path root = ZORN_STEREO_DIR;
  std::vector<std::string> scenes;
  int repeats = 11;
  int threads = 0;  // the refined search's; 0 every core
  bool searchOnly = false;
  std::string cli = ZORN_CLI_PATH;
  bool large = true;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MedianSeconds(int repeats, const std::function<void()>& work) {
  std::vector<double> seconds;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(seconds);
}

// One whole zorn-cli process: its wall time and whether it succeeded.
struct Process {
  double seconds = 0;
  bool ok = false;
};

// `errors`, when given, receives the process's standard error.  Spawned, not
// forked: a fork copies this large process's page tables first, which took
// up to a dozen milliseconds that no user's shell pays.
Process Spawn(const std::vector<std::string>& args, const fs::path& errors = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errors.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const bool spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned) waitpid(child, &status, 0);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The peak resident MiB of one zorn-cli process, through GNU time: a child
// forked from this large process would count this one's resident pages as
// its own.  Negative where GNU time is missing.
double PeakMiB(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path report = scratch / "peak.txt";
  std::vector<std::string> timed = {kGnuTime, "-f", "%M", "-o", report.string()};
  timed.insert(timed.end(), args.begin(), args.end());
  if (!fs::exists(kGnuTime) || !Spawn(timed, scratch / "errors.txt").ok) return -1;
  std::ifstream in(report);
  long kib = -1;
  in >> kib;
  return kib < 0 ? -1 : kib / 1024.0;
}

// The search's milliseconds in a --timings line, or a negative number.
double TimedSearchMs(const fs::path& errors) {
  std::ifstream in(errors);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string mark = "поиск ";
  const std::size_t at = text.find(mark);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + mark.size());
}

struct Pair {
  std::string name;
  fs::path left, right;
  int farX = 0, nearX = 0;
};

void Row(const Options& options, const Pair& pair, const fs::path& scratch) {
  auto state = std::make_unique<WorkingState>();
  cv::Mat left, right;
  if (!zorn::bench::LoadFrameAndPicture(pair.left, *state, Side::Left, left) ||
      !zorn::bench::LoadFrameAndPicture(pair.right, *state, Side::Right, right)) {
    std::printf("| %s | not readable |\n", pair.name.c_str());
    return;
  }
  ClearDepthMap(*state, {});
  const SearchPlan plan = PlanSearch(*state, {{pair.farX, 0}, {pair.nearX, 0}, kRadius, 0});
  if (!plan.refusal.empty()) {
    std::printf("| %s | refused: %s |\n", pair.name.c_str(), plan.refusal.c_str());
    return;
  }
  const bool big = state->FrameWidth > 1000;
  const int repeats = big ? std::max(1, options.repeats / 3) : options.repeats;
  const double pixels = static_cast<double>(state->FrameWidth) * state->FrameHeight;
  const int candidates = pair.nearX - pair.farX + 1;
  const double evaluations = pixels * candidates;
  const auto rate = [](double count, double seconds) { return count / seconds * 1e-9; };

  const double refined = MedianSeconds(repeats, [&] { RefineRows(*state, plan, options.threads); });

  if (options.searchOnly) {
    std::printf("| %s | %dx%d | %d | %.1f ms, %.2f G/s |\n", pair.name.c_str(), state->FrameWidth,
                state->FrameHeight, candidates, refined * 1e3, rate(evaluations, refined));
    return;
  }
  const std::string far = std::to_string(pair.farX) + ",0", near = std::to_string(pair.nearX) + ",0";
  const std::vector<std::string> args = {options.cli,
                                         "-q",
                                         "--timings",
                                         "--refine",
                                         "--far",
                                         far,
                                         "--near",
                                         near,
                                         "--depth-map",
                                         (scratch / "depth.bmp").string(),
                                         pair.left.string(),
                                         pair.right.string()};
  std::vector<double> whole, first;
  bool ok = true;
  const fs::path errors = scratch / "errors.txt";
  for (int i = 0; i < repeats; ++i) {
    const Process p = Spawn(args, errors);
    whole.push_back(p.seconds);
    first.push_back(TimedSearchMs(errors));
    ok = ok && p.ok;
  }
  std::printf("| %s | %dx%d | %d | %.1f ms, %.2f G/s | %.1f ms | %.1f ms%s | %.0f MiB |", pair.name.c_str(),
              state->FrameWidth, state->FrameHeight, candidates, refined * 1e3, rate(evaluations, refined),
              Median(first), Median(whole) * 1e3, ok ? "" : " (failed)", PeakMiB(args, scratch));

  cv::Mat mirrored[2];
  cv::flip(right, mirrored[0], 1);
  cv::flip(left, mirrored[1], 1);
  const int disparities = (candidates + 15) / 16 * 16;
  const int p1 = 8 * 3 * kPeerBlock * kPeerBlock, p2 = 32 * 3 * kPeerBlock * kPeerBlock;
  for (int mode :
       {int{cv::StereoSGBM::MODE_SGBM}, int{cv::StereoSGBM::MODE_SGBM_3WAY}, int{cv::StereoSGBM::MODE_HH}}) {
    const auto matcher =
        cv::StereoSGBM::create(pair.farX, disparities, kPeerBlock, p1, p2, 1, 63, 10, 100, 2, mode);
    cv::Mat raw;
    const double seconds = MedianSeconds(repeats, [&] { matcher->compute(mirrored[0], mirrored[1], raw); });
    std::printf(" %.1f ms, %.2f G/s |", seconds * 1e3, rate(pixels * disparities, seconds));
  }
  std::printf("\n");
  std::fflush(stdout);
}

// art_full scaled to the largest frame, written where zorn-cli can read it.
bool LargePair(const Options& options, const fs::path& scratch, Pair& pair) {
  const cv::Mat left = cv::imread((options.root / "art_full" / "left.bmp").string());
  const cv::Mat right = cv::imread((options.root / "art_full" / "right.bmp").string());
  if (left.empty() || right.empty()) return false;
  cv::Mat big[2];
  cv::resize(left, big[0], cv::Size(kMaxWidth, kMaxHeight), 0, 0, cv::INTER_LINEAR);
  cv::resize(right, big[1], cv::Size(kMaxWidth, kMaxHeight), 0, 0, cv::INTER_LINEAR);
  pair = {"art_full scaled", scratch / "large_left.bmp", scratch / "large_right.bmp", 40, 187};
  return cv::imwrite(pair.left.string(), big[0]) && cv::imwrite(pair.right.string(), big[1]);
}

Options Parse(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scenes" && i + 1 < argc) {
      const std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        options.scenes.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg == "--repeats" && i + 1 < argc) {
      options.repeats = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--threads" && i + 1 < argc) {
      options.threads = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--cli" && i + 1 < argc) {
      options.cli = argv[++i];
    } else if (arg == "--search-only") {
      options.searchOnly = true;
    } else if (arg == "--no-large") {
      options.large = false;
    } else {
      options.root = arg;
    }
  }
  return options;
}

int Run(const Options& options) {
  if (!fs::exists(options.root / "teddy")) {
    std::printf("no stereo pairs at %s\n", options.root.c_str());
    return 0;
  }
  char pattern[] = "/tmp/zorn_refine_speed_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path scratch = pattern;
  std::printf(
      "| pair | frame | offsets | refined search | zorn-cli --refine, its search | whole | its peak | "
      "SGBM compute() | SGBM_3WAY | HH |\n|---|---|---|---|---|---|---|---|---|---|\n");
  for (const test::Scene& scene : test::kScenes) {
    if (!options.scenes.empty() &&
        std::find(options.scenes.begin(), options.scenes.end(), scene.name) == options.scenes.end())
      continue;
    const fs::path dir = options.root / scene.name;
    Pair pair{scene.name, dir / "left.bmp", dir / "right.bmp", scene.farX, scene.nearX};
    // A range longer than the longest search: the admissible run holding most of the truth.
    if (scene.nearX - scene.farX > kLongestSearch) {
      pair.farX = test::BestAllowedStart(test::ReadTruth(dir, scene.scale));
      pair.nearX = pair.farX + kLongestSearch;
    }
    Row(options, pair, scratch);
  }
  Pair large;
  if (options.large && LargePair(options, scratch, large)) Row(options, large, scratch);
  std::printf("(OpenCV %s, %d threads; the refined search on every core, %u here)\n", CV_VERSION,
              cv::getNumThreads(), std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
  fs::remove_all(scratch);
  return 0;
}

}  // namespace
}  // namespace zorn

int main(int argc, char* argv[]) { return zorn::Run(zorn::Parse(argc, argv)); }
