// How good and how fast the refined search is, beside the defined search
// (fast engine) and OpenCV's StereoSGBM, on every real pair, in one run.
// A pixel is bad when its offset is more than 1 (or 2) pixels off the
// truth; only pixels known and visible in the left frame (mask 255) count.
// "Lean" is the mean signed error of the good pixels: on whole-pixel truth a
// fitted offset that leans one way shows there.  A scene whose offsets reach
// further than the longest search is searched, by every method alike, on
// the admissible run of offsets that holds most of its truth (see the lines
// above the table).
//
// StereoSGBM takes the left image as its reference and looks left; both
// frames are mirrored and swapped, so that it gives the right frame's
// disparities as the other two do.  Its settings: P1 = 8 * 3 * b^2,
// P2 = 32 * 3 * b^2, preFilterCap 63, uniquenessRatio 10, speckle window 100
// with range 2, disp12MaxDiff 1; the pixels it leaves invalid are filled
// along the row from the farther side, as the refined search fills its own.
// Of block sizes 5 and 7 and modes SGBM and HH the best (by > 1 px) is shown,
// with the time of its compute() alone.
//
//   zorn_refine_quality [stereo folder] [--scenes a,b] [--p1 N] [--p2 N] [--weight N]
//                       [--cap N] [--gamma N] [--paths 5|8]
//                       [--reach N]
//                       [--strip N] [--settle N] [--no-median] [--no-check] [--planes] [--edges] [--no-peer]
//                       [--no-largest]
//   zorn_refine_quality --rss K  the K-th 2048 x 1536 case alone, for its peak memory

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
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

using zorn::test::kScenes;
using zorn::test::Scene;
using zorn::test::Truth;
constexpr int kRadius = 3;

// Bad shares (> 1 px, > 2 px) of offsets given top row first; NaN counts
// bad.  `bias` is the mean signed error of the good ones (within 1 px): on
// whole-pixel truth it shows fitted offsets that lean one way.
struct Bad {
  double one = 0, two = 0, bias = 0;
};
Bad Judge(const Truth& truth, const Scene& scene, const std::function<double(int x, int row)>& offset) {
  long counted = 0, one = 0, two = 0;
  double signedSum = 0;
  for (int row = 0; row < truth.height; ++row)
    for (int x = 0; x < truth.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * truth.width + x;
      if (truth.mask[at] != 255) continue;
      const double signedError = offset(x, row) - static_cast<double>(truth.disparity[at]) / scene.scale;
      const double error = std::fabs(signedError);
      ++counted;
      if (!(error <= 1.0)) ++one;
      if (!(error <= 2.0)) ++two;
      if (error <= 1.0) signedSum += signedError;
    }
  const double good = static_cast<double>(std::max(1L, counted - one));
  return {100.0 * one / std::max(1L, counted), 100.0 * two / std::max(1L, counted), signedSum / good};
}

// The refined search's finer shares, its confidence and its unfilled
// density on one scene: > 0.5 / > 1 / > 2 px and the mean absolute error
// (unknown counted bad, its error left out of the mean); the > 1 px share
// among the most confident 50, 80 and 95 % of the counted pixels; and with
// --fill none the share of counted pixels that keep a depth, and the > 1 px
// share among those alone.
struct Finer {
  double half = 0, one = 0, two = 0, meanError = 0;
  double confident[3] = {};
  double density = 0, unfilledOne = 0;
};

double TruthAt(const Truth& truth, const Scene& scene, std::size_t at) {
  return static_cast<double>(truth.disparity[at]) / scene.scale;
}

Finer JudgeFiner(const Truth& truth, const Scene& scene, const std::vector<float>& fitted,
                 const std::vector<std::uint16_t>& confidence, const std::vector<float>& unfilled) {
  Finer f;
  std::vector<std::pair<std::uint16_t, bool>> ranked;  // confidence, bad > 1 px
  long counted = 0, half = 0, one = 0, two = 0, known = 0, knownBad = 0;
  double errorSum = 0;
  for (std::size_t at = 0; at < truth.mask.size(); ++at) {
    if (truth.mask[at] != 255) continue;
    const double error = std::fabs(fitted[at] - TruthAt(truth, scene, at));
    ++counted;
    half += !(error <= 0.5);
    one += !(error <= 1.0);
    two += !(error <= 2.0);
    if (std::isfinite(error)) errorSum += error;
    ranked.push_back({confidence[at], !(error <= 1.0)});
    if (std::isfinite(unfilled[at])) {
      ++known;
      knownBad += !(std::fabs(unfilled[at] - TruthAt(truth, scene, at)) <= 1.0);
    }
  }
  const double n = static_cast<double>(std::max(1L, counted));
  f.half = 100.0 * half / n;
  f.one = 100.0 * one / n;
  f.two = 100.0 * two / n;
  f.meanError = errorSum / n;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  const double shares[] = {0.5, 0.8, 0.95};
  for (int i = 0; i < 3; ++i) {
    const auto take = static_cast<std::size_t>(shares[i] * static_cast<double>(ranked.size()));
    long bad = 0;
    for (std::size_t k = 0; k < take; ++k) bad += ranked[k].second;
    f.confident[i] = 100.0 * bad / static_cast<double>(std::max<std::size_t>(1, take));
  }
  f.density = 100.0 * known / n;
  f.unfilledOne = 100.0 * knownBad / static_cast<double>(std::max(1L, known));
  return f;
}

template <typename Work>
double BestSeconds(int repeats, const Work& work) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

struct Peer {
  Bad bad;
  double seconds = 0;
  int block = 0;
  const char* mode = "";
};

// Invalid disparities take the farther of the nearest valid ones along the row.
void FillInvalid(cv::Mat& disparity, float invalid) {
  for (int row = 0; row < disparity.rows; ++row) {
    float* d = disparity.ptr<float>(row);
    std::vector<float> fromLeft(disparity.cols, invalid);
    float last = invalid;
    for (int x = 0; x < disparity.cols; ++x) {
      if (d[x] != invalid) last = d[x];
      fromLeft[x] = last;
    }
    float next = invalid;
    for (int x = disparity.cols - 1; x >= 0; --x) {
      if (d[x] != invalid) {
        next = d[x];
        continue;
      }
      const float a = fromLeft[x];
      d[x] = a == invalid ? next : (next == invalid ? a : std::min(a, next));
    }
  }
}

Peer RunPeer(const cv::Mat& left, const cv::Mat& right, const Scene& scene, const Truth& truth, int repeats) {
  cv::Mat mirrored[2];
  cv::flip(right, mirrored[0], 1);
  cv::flip(left, mirrored[1], 1);
  const int disparities = (scene.nearX - scene.farX + 1 + 15) / 16 * 16;
  Peer best;
  best.bad.one = 1e9;
  for (int block : {5, 7})
    for (int mode : {int{cv::StereoSGBM::MODE_SGBM}, int{cv::StereoSGBM::MODE_HH}}) {
      const auto matcher = cv::StereoSGBM::create(scene.farX, disparities, block, 8 * 3 * block * block,
                                                  32 * 3 * block * block, 1, 63, 10, 100, 2, mode);
      cv::Mat raw;
      const double seconds = BestSeconds(repeats, [&] { matcher->compute(mirrored[0], mirrored[1], raw); });
      cv::Mat disparity, flipped;
      raw.convertTo(flipped, CV_32F, 1.0 / 16);
      cv::flip(flipped, disparity, 1);
      FillInvalid(disparity, static_cast<float>(scene.farX - 1));
      const Bad bad = Judge(truth, scene, [&](int x, int row) { return disparity.at<float>(row, x); });
      if (bad.one < best.bad.one)
        best = {bad, seconds, block, mode == cv::StereoSGBM::MODE_HH ? "HH" : "SGBM"};
    }
  return best;
}

struct Options {
  fs::path root = ZORN_STEREO_DIR;
  std::vector<std::string> scenes;
  RefineParams params;
  bool peer = true;
  bool largest = true;
};

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The largest cases: art_full scaled up to 2048 x 1536, 148 horizontal
// offsets, 40 x 5 offsets, and 106 x 106 offsets (stopped after a few rows:
// its memory is all taken at the start, its time is told per row).
struct LargeCase {
  const char* name;
  int farX, farY, nearX, nearY;
  int rows;  // rows searched before a cancel; 0 all
};
const LargeCase kLargeCases[] = {
    {"148 offsets (40,0 .. 187,0)", 40, 0, 187, 0, 0},
    {"40 x 5 offsets (40,-2 .. 79,2)", 40, -2, 79, 2, 0},
    {"106 x 106 offsets (0,-52 .. 105,53), first 8 rows", 0, -52, 105, 53, 8},
};

int LargestCase(const Options& options, int which) {
  const LargeCase& large = kLargeCases[which];
  auto state = std::make_unique<WorkingState>();
  cv::Mat left, right;
  const fs::path dir = options.root / "art_full";
  if (!zorn::bench::LoadFrameAndPicture(dir / "left.bmp", *state, Side::Left, left) ||
      !zorn::bench::LoadFrameAndPicture(dir / "right.bmp", *state, Side::Right, right))
    return 1;
  cv::Mat big[2];
  cv::resize(left, big[0], cv::Size(kMaxWidth, kMaxHeight), 0, 0, cv::INTER_LINEAR);
  cv::resize(right, big[1], cv::Size(kMaxWidth, kMaxHeight), 0, 0, cv::INTER_LINEAR);
  state->FrameWidth = kMaxWidth;
  state->FrameHeight = kMaxHeight;
  state->LeftSize = state->RightSize = {kMaxWidth, kMaxHeight};
  for (int y = 0; y < kMaxHeight; ++y)
    for (int x = 0; x < kMaxWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        state->Left(x, y, c) = big[0].at<cv::Vec3b>(kMaxHeight - 1 - y, x)[c];
        state->Right(x, y, c) = big[1].at<cv::Vec3b>(kMaxHeight - 1 - y, x)[c];
      }
  ClearDepthMap(*state, {});
  std::vector<float> offsetX;
  const SearchPlan plan =
      PlanSearch(*state, {{large.farX, large.farY}, {large.nearX, large.nearY}, kRadius, 0});
  const SearchPump pump = [&](int y, const std::function<void()>&) {
    if (large.rows > 0 && y >= plan.FirstRow() + large.rows) state->CancelRequested = true;
  };
  const auto start = std::chrono::steady_clock::now();
  const int rows = RefineRows(*state, plan, 0, pump, &offsetX, options.params);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("| 2048 x 1536, %s | %d rows | %.2f s | %.0f MiB |\n", large.name, rows, seconds,
              PeakKiB() / 1024.0);
  return 0;
}

Options Parse(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (arg == "--scenes" && i + 1 < argc) {
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        options.scenes.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg == "--p1") {
      options.params.p1 = number();
    } else if (arg == "--p2") {
      options.params.p2 = number();
    } else if (arg == "--weight") {
      options.params.censusWeight = number();
    } else if (arg == "--cap") {
      options.params.colourCap = number();
    } else if (arg == "--gamma") {
      options.params.p2Gamma = number();
    } else if (arg == "--paths") {
      options.params.paths = number();
    } else if (arg == "--strip") {
      options.params.stripRows = number();
    } else if (arg == "--settle") {
      options.params.settleRows = number();
    } else if (arg == "--reach") {
      options.params.reachBeyond = number();
    } else if (arg == "--no-median") {
      options.params.median = false;
    } else if (arg == "--planes") {
      options.params.planes = true;
    } else if (arg == "--edges") {
      options.params.edges = true;
    } else if (arg == "--no-check") {
      options.params.checkLeft = false;
    } else if (arg == "--rss") {
      ++i;  // its case, read by main
    } else if (arg == "--no-largest") {
      options.largest = false;
    } else if (arg == "--no-peer") {
      options.peer = false;
    } else if (arg.rfind("--", 0) != 0) {
      options.root = arg;
    }
  }
  return options;
}

bool Selected(const Options& options, const Scene& scene) {
  return options.scenes.empty() ||
         std::find(options.scenes.begin(), options.scenes.end(), scene.name) != options.scenes.end();
}

// The offsets every method searches: the scene's own, or where those reach
// further than the longest search admitted, the admissible run of that
// length holding the most known offsets, so that no refusal is bypassed and
// all three methods still search the same area.  `held` is the share of the
// known offsets inside it.
struct Searched {
  Scene scene;
  bool narrowed = false;
  double held = 100.0;
};

Searched SearchedRange(const Scene& scene, const Truth& truth) {
  Searched searched{scene};
  if (scene.nearX - scene.farX <= kLongestSearch) return searched;
  searched.scene.farX = zorn::test::BestAllowedStart(truth);
  searched.scene.nearX = searched.scene.farX + kLongestSearch;
  searched.narrowed = true;
  long known = 0, inside = 0;
  for (std::size_t at = 0; at < truth.disparity.size(); ++at)
    if (truth.mask[at] == 255) {
      const int offset = truth.disparity[at] / scene.scale;
      ++known;
      if (searched.scene.farX <= offset && offset <= searched.scene.nearX) ++inside;
    }
  searched.held = 100.0 * static_cast<double>(inside) / static_cast<double>(std::max(1L, known));
  return searched;
}

void Heading(const Options& options) {
  for (const Scene& scene : kScenes) {
    const fs::path dir = options.root / scene.name;
    if (!Selected(options, scene) || !fs::exists(dir / "gt_right.pgm")) continue;
    const Searched searched = SearchedRange(scene, zorn::test::ReadTruth(dir, scene.scale));
    if (searched.narrowed)
      std::printf(
          "%s: its offsets %d .. %d reach beyond the longest search (%d); every method searches %d .. %d, "
          "which holds %.2f %% of its known offsets (the others count bad for all).\n",
          scene.name, scene.farX, scene.nearX, kLongestSearch, searched.scene.farX, searched.scene.nearX,
          searched.held);
  }
  std::printf(
      "\n| scene | offsets | defined > 1 / > 2 px | time | refined (fitted) > 1 / > 2 | lean | refined "
      "(integer) "
      "> 1 / > 2 | time | StereoSGBM > 1 / > 2 | lean | block, mode | compute() "
      "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void PrintFiner(const std::vector<std::pair<const char*, Finer>>& finer) {
  std::printf(
      "\nThe refined search, fitted offsets, every counted pixel (unknown is bad):\n\n"
      "| scene | > 0.5 / > 1 / > 2 px | mean error | > 1 px among the most confident 50 / 80 / 95 %% | "
      "--fill none: density, > 1 px of those |\n|---|---|---|---|---|\n");
  for (const auto& [name, f] : finer)
    std::printf("| %s | %.2f / %.2f / %.2f %% | %.3f px | %.2f / %.2f / %.2f %% | %.2f %%, %.2f %% |\n", name,
                f.half, f.one, f.two, f.meanError, f.confident[0], f.confident[1], f.confident[2], f.density,
                f.unfilledOne);
}

int Table(const Options& options, const char* self) {
  auto state = std::make_unique<WorkingState>();
  std::vector<std::pair<const char*, Finer>> finer;
  Heading(options);
  for (const Scene& named : kScenes) {
    if (!Selected(options, named)) continue;
    const fs::path dir = options.root / named.name;
    cv::Mat left, right;
    if (!zorn::bench::LoadFrameAndPicture(dir / "left.bmp", *state, Side::Left, left) ||
        !zorn::bench::LoadFrameAndPicture(dir / "right.bmp", *state, Side::Right, right))
      continue;
    const Truth truth = zorn::test::ReadTruth(dir, named.scale);
    const Scene scene = SearchedRange(named, truth).scene;
    ClearDepthMap(*state, {});
    const SearchPlan plan = PlanSearch(*state, {{scene.farX, 0}, {scene.nearX, 0}, kRadius, 0});
    if (!plan.refusal.empty()) {
      std::printf("| %s | %d .. %d | refused: %s |\n", scene.name, scene.farX, scene.nearX,
                  plan.refusal.c_str());
      continue;
    }
    const int repeats = state->FrameWidth > 1000 ? 2 : 5;
    const int height = state->FrameHeight;
    // The depth map's rows count from the bottom; rows a search leaves
    // without depth (the defined search's border) count bad.
    bool everyRow = false;
    const auto depthOffset = [&](int x, int row) {
      const int y = height - 1 - row;
      if (!everyRow && (y < plan.FirstRow() || y > plan.LastRow(*state)))
        return std::numeric_limits<double>::quiet_NaN();
      return static_cast<double>(state->Depth(x, y) + scene.farX);
    };
    const double definedSeconds = BestSeconds(repeats, [&] { SearchRows(*state, plan, Engine::Fast, 0); });
    const Bad defined = Judge(truth, scene, depthOffset);
    everyRow = true;

    std::vector<float> offsetX;
    const double refinedSeconds =
        BestSeconds(repeats, [&] { RefineRows(*state, plan, 0, {}, &offsetX, options.params); });
    const Bad fitted = Judge(truth, scene, [&](int x, int row) {
      if (offsetX.empty()) return std::numeric_limits<double>::quiet_NaN();
      const float value = offsetX[static_cast<std::size_t>(row) * state->FrameWidth + x];
      return std::isinf(value) ? std::numeric_limits<double>::quiet_NaN() : double{value};
    });
    const Bad integer = Judge(truth, scene, depthOffset);
    std::vector<std::uint16_t> confidence;
    std::vector<float> unfilled;
    RefineRows(*state, plan, 0, {}, &offsetX, options.params, &confidence);
    RefineParams withoutFill = options.params;
    withoutFill.fill = false;
    RefineRows(*state, plan, 0, {}, &unfilled, withoutFill);
    finer.push_back({scene.name, JudgeFiner(truth, scene, offsetX, confidence, unfilled)});
    std::printf(
        "| %s | %d .. %d | %.2f / %.2f %% | %.1f ms | %.2f / %.2f %% | %+.3f | %.2f / %.2f %% | %.1f ms |",
        scene.name, scene.farX, scene.nearX, defined.one, defined.two, definedSeconds * 1e3, fitted.one,
        fitted.two, fitted.bias, integer.one, integer.two, refinedSeconds * 1e3);
    if (options.peer) {
      const Peer peer = RunPeer(left, right, scene, truth, repeats);
      std::printf(" %.2f / %.2f %% | %+.3f | %d, %s | %.1f ms |\n", peer.bad.one, peer.bad.two, peer.bad.bias,
                  peer.block, peer.mode, peer.seconds * 1e3);
    } else {
      std::printf(" | | | |\n");
    }
    std::fflush(stdout);
  }
  std::printf("(OpenCV %s, %d threads; the refined search on every core)\n", CV_VERSION, cv::getNumThreads());
  PrintFiner(finer);
  // Each large case in a process of its own, so that its peak is its own.
  if (!options.largest) return 0;
  std::printf("\n| case | rows | time | peak resident (whole process) |\n|---|---|---|---|\n");
  for (int which = 0; which < static_cast<int>(std::size(kLargeCases)); ++which) {
    std::fflush(stdout);
    const std::string index = std::to_string(which);
    const pid_t child = fork();
    if (child == 0) {
      execl(self, self, options.root.c_str(), "--rss", index.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}

}  // namespace
}  // namespace zorn

int main(int argc, char* argv[]) {
  const zorn::Options options = zorn::Parse(argc, argv);
  if (!std::filesystem::exists(options.root / "teddy")) {
    std::printf("no stereo pairs at %s\n", options.root.c_str());
    return 0;
  }
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rss") == 0) return zorn::LargestCase(options, std::atoi(argv[i + 1]) % 3);
  return zorn::Table(options, argv[0]);
}
