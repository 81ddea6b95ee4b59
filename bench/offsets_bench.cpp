// The automatic far and near offsets on the real pairs: the area chosen
// beside the true range and the suggested one, the bad-pixel share of the
// fast engine (R = 3) in both, the same with the left frame moved up or down
// and turned or scaled, and the time of an estimate.  A pixel counts as bad
// when its horizontal offset is more than one off the truth or its vertical
// offset is not the true one; only known pixels visible in the left frame
// count, in the rows the search covers.
//
// Options (for measuring the choices): --kind orb|akaze|sift, --side N,
// --features N, --margin PIXELS SHARE, --shares LOW HIGH, --no-neighbours,
// --only plain|shift|turn|time|matches|steps, --notices.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "frames/frame_store.h"
#include "offsets/estimate_offsets.h"
#include "offsets/pair_matches.h"
#include "search/depth_search.h"
#include "support/stereo_scenes.h"

namespace {

namespace fs = std::filesystem;
using zorn::Offset;

using zorn::test::BestAllowedStart;
using zorn::test::kScenes;
using zorn::test::ReadTruth;
using zorn::test::Scene;
using zorn::test::Truth;

// Bad share in per cent, or a negative number when the area is refused.
double BadShare(zorn::WorkingState& state, Offset far, Offset near, const Truth& truth, int trueY) {
  const zorn::SearchPlan plan = zorn::PlanSearch(state, {far, near, 3, 0});
  if (!plan.refusal.empty()) return -1.0;
  auto rows = zorn::MakeRowSearch(state, plan, zorn::Engine::Fast, 0);
  std::vector<Offset> chosen(static_cast<std::size_t>(state.FrameWidth));
  long counted = 0, bad = 0;
  for (int y = plan.FirstRow(); y <= plan.LastRow(state); ++y) {
    rows->Row(y, chosen.data());
    const int row = truth.height - 1 - y;
    for (int x = 0; x < truth.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * truth.width + x;
      if (truth.mask[at] != 255) continue;
      ++counted;
      const double expected = static_cast<double>(truth.disparity[at]) / truth.scale;
      if (std::fabs(chosen[x].x - expected) > 1.0 || chosen[x].y != trueY) ++bad;
    }
  }
  return counted ? 100.0 * static_cast<double>(bad) / static_cast<double>(counted) : 0.0;
}

std::string Difference(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", value);
  return text;
}

std::string Share(double value) {
  if (value < 0) return "refused";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", value);
  return text;
}

std::string Area(Offset far, Offset near) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d)..(%d,%d)", far.x, far.y, near.x, near.y);
  return text;
}

struct Frames {
  std::vector<std::int16_t> left, right;
};
Frames Keep(const zorn::WorkingState& state) {
  const std::size_t n = zorn::WorkingState::FrameIndex(state.FrameWidth, 0, 0);
  return {{state.LeftFrame.get(), state.LeftFrame.get() + n},
          {state.RightFrame.get(), state.RightFrame.get() + n}};
}
void Restore(zorn::WorkingState& state, const Frames& frames) {
  std::copy(frames.left.begin(), frames.left.end(), state.LeftFrame.get());
  std::copy(frames.right.begin(), frames.right.end(), state.RightFrame.get());
}

// The left frame moved up by `rows` (down when negative), its edge row repeated.
void MoveLeft(zorn::WorkingState& state, const Frames& original, int rows) {
  for (int x = 0; x < state.FrameWidth; ++x)
    for (int y = 0; y < state.FrameHeight; ++y) {
      const int from = std::clamp(y - rows, 0, state.FrameHeight - 1);
      for (int c = 0; c < 3; ++c)
        state.Left(x, y, c) = original.left[zorn::WorkingState::FrameIndex(x, from, c)];
    }
}

// The left frame turned by `degrees` and scaled by `scale` about its middle,
// with the sharpest resampling at hand: a camera's own picture is not
// blurred by one.
void TurnLeft(zorn::WorkingState& state, double degrees, double scale) {
  cv::Mat view = zorn::FrameColumns(state.LeftFrame.get(), state.FrameWidth, state.FrameHeight);
  const cv::Point2f middle(static_cast<float>(state.FrameHeight - 1) / 2.0f,
                           static_cast<float>(state.FrameWidth - 1) / 2.0f);
  cv::Mat turned;
  cv::warpAffine(view, turned, cv::getRotationMatrix2D(middle, degrees, scale), view.size(),
                 cv::INTER_LANCZOS4, cv::BORDER_REPLICATE);
  cv::max(turned, cv::Scalar::all(0), turned);
  cv::min(turned, cv::Scalar::all(255), turned);
  turned.copyTo(view);
}

struct Options {
  zorn::OffsetTuning tuning;
  std::string only;
  bool notices = false;  // what alignment says it found
  fs::path root = ZORN_STEREO_DIR;
};

Options Parse(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--kind") {
      const std::string kind = next();
      options.tuning.kind = kind == "sift"    ? zorn::FeatureKind::Sift
                            : kind == "akaze" ? zorn::FeatureKind::Akaze
                                              : zorn::FeatureKind::Orb;
    } else if (arg == "--side") {
      options.tuning.workingSide = std::stoi(next());
    } else if (arg == "--features") {
      options.tuning.features = std::stoi(next());
    } else if (arg == "--margin") {
      options.tuning.marginPixels = std::stod(next());
      options.tuning.marginShare = std::stod(next());
    } else if (arg == "--shares") {
      options.tuning.lowShare = std::stod(next());
      options.tuning.highShare = std::stod(next());
    } else if (arg == "--align") {
      options.tuning.alignRounds = std::stoi(next());
      options.tuning.interpolation = std::stoi(next());
    } else if (arg == "--strongest") {
      options.tuning.strongest = std::stoi(next());
    } else if (arg == "--no-dense") {
      options.tuning.dense = false;
    } else if (arg == "--dense") {
      options.tuning.denseSide = std::stoi(next());
      options.tuning.denseShare = std::stod(next());
      options.tuning.denseReach = std::stod(next());
    } else if (arg == "--no-neighbours") {
      options.tuning.neighbourCheck = false;
    } else if (arg == "--notices") {
      options.notices = true;
    } else if (arg == "--only") {
      options.only = next();
    } else {
      options.root = arg;
    }
  }
  return options;
}

// Medians of the wall time and of the processor time of all threads: on a
// machine shared with other work the first grows with the load, the second
// much less.
std::string Milliseconds(const zorn::WorkingState& state, const zorn::OffsetTuning& tuning, int runs) {
  std::vector<double> times, cpu;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    const zorn::OffsetEstimate estimate = zorn::EstimateOffsets(state, tuning);
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!estimate.found) std::printf("  (not found: %s)\n", estimate.notice.c_str());
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.1f ms (best %.1f ms) | %.1f ms", times[times.size() / 2], times[0],
                cpu[cpu.size() / 2]);
  return text;
}

// Calls `each` with every scene whose pair loads and its ground truth;
// `fittingOnly` keeps the scenes whose suggested area fits one search.
template <typename Each>
void ForEachScene(const Options& options, zorn::WorkingState& state, bool fittingOnly, Each each) {
  for (const Scene& scene : kScenes) {
    if (fittingOnly && scene.nearX - scene.farX > zorn::kLongestSearch) continue;
    const fs::path dir = options.root / scene.name;
    if (!zorn::test::LoadScenePair(state, dir)) continue;
    each(scene, ReadTruth(dir, scene.scale));
  }
}

// The real pairs as they are: the automatic area against the suggested one.
void PlainPairs(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  // Where the suggested area is longer than the longest search, the
  // reference is the longest allowed area that holds the most visible
  // pixels' true offsets.
  std::printf(
      "| scene | true range | suggested | automatic | matches | bad, suggested | bad, automatic | "
      "difference |\n|---|---|---|---|---|---|---|---|\n");
  ForEachScene(options, state, false, [&](const Scene& scene, const Truth& truth) {
    const zorn::OffsetEstimate estimate = zorn::EstimateOffsets(state, tuning);
    Offset far{scene.farX, 0}, near{scene.nearX, 0};
    const bool tooLong = near.x - far.x > zorn::kLongestSearch;
    if (tooLong) far.x = BestAllowedStart(truth), near.x = far.x + zorn::kLongestSearch;
    const double suggested = BadShare(state, far, near, truth, 0);
    const double automatic =
        estimate.found ? BadShare(state, estimate.farOffset, estimate.nearOffset, truth, 0) : -1.0;
    std::printf("| %s | %.2f .. %.2f | %s%s | %s%s | %d | %s | %s | %s |\n", scene.name, truth.low,
                truth.high, Area(far, near).c_str(), tooLong ? " (longest allowed)" : "",
                estimate.found ? Area(estimate.farOffset, estimate.nearOffset).c_str() : "none",
                estimate.clipped ? " (narrowed)" : "", estimate.matches, Share(suggested).c_str(),
                Share(automatic).c_str(),
                suggested >= 0 && automatic >= 0 ? Difference(automatic - suggested).c_str() : "");
  });
}

void EstimateSteps(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  // Where the time of one estimate goes, teddy.
  zorn::test::LoadScenePair(state, options.root / "teddy");
  for (int run = 0; run < 3; ++run) {
    const int w = state.FrameWidth, h = state.FrameHeight;
    auto t0 = std::chrono::steady_clock::now();
    auto lap = [&] {
      const auto now = std::chrono::steady_clock::now();
      const double ms = std::chrono::duration<double, std::milli>(now - t0).count();
      t0 = now;
      return ms;
    };
    const cv::Mat l = zorn::GreyColumns(zorn::FrameColumns(state.LeftFrame.get(), w, h), 1.0);
    const cv::Mat r = zorn::GreyColumns(zorn::FrameColumns(state.RightFrame.get(), w, h), 1.0);
    const double grey = lap();
    const zorn::Features left = zorn::DetectFeatures(l, tuning), right = zorn::DetectFeatures(r, tuning);
    const double detect = lap();
    const auto first = zorn::KeepConsistent(zorn::MatchStrongest(left, right, 1.0, tuning), 1.0, tuning);
    const double strongest = lap();
    const auto along = zorn::MatchAlongRows(left, right, first.model, -1e9, 1e9, 1.0, tuning);
    const double rows = lap();
    const auto consistent = zorn::KeepConsistent(along, 1.0, tuning);
    const double keep = lap();
    std::printf(
        "grey %.1f ms, features %.1f ms, strongest %.1f ms, along rows %.1f ms, consistent %.1f ms (%zu)\n",
        grey, detect, strongest, rows, keep, consistent.pairs.size());
  }
}

void MatchSpread(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  // Where the consistent matches fall against the truth: how many are
  // wrong, and how the spread of the matches compares with the pixels'.
  std::printf(
      "| scene | matches | wrong (> 2 px) | matches 1 %% .. 99 %% | truth 1 %% .. 99 %% | truth min .. max "
      "|\n");
  ForEachScene(options, state, false, [&](const Scene& scene, const Truth& truth) {
    const int w = state.FrameWidth, h = state.FrameHeight;
    const double factor = std::min(1.0, static_cast<double>(tuning.workingSide) / std::max(w, h));
    const auto consistent = zorn::ConsistentPairs(
        zorn::GreyColumns(zorn::FrameColumns(state.LeftFrame.get(), w, h), factor),
        zorn::GreyColumns(zorn::FrameColumns(state.RightFrame.get(), w, h), factor), factor, tuning);
    int wrong = 0;
    std::vector<double> offsets, truths;
    for (const auto& m : consistent.pairs) {
      const int x = static_cast<int>(std::lround(m.rightX)),
                row = h - 1 - static_cast<int>(std::lround(m.rightY));
      const std::uint8_t v = truth.disparity[static_cast<std::size_t>(row) * w + x];
      if (v != 0 && std::fabs(m.OffsetX() - static_cast<double>(v) / scene.scale) > 2) ++wrong;
      offsets.push_back(m.OffsetX());
    }
    for (std::size_t i = 0; i < truth.mask.size(); ++i)
      if (truth.mask[i] == 255) truths.push_back(static_cast<double>(truth.disparity[i]) / scene.scale);
    std::sort(offsets.begin(), offsets.end());
    std::sort(truths.begin(), truths.end());
    auto at = [](const std::vector<double>& v, double share) {
      return v.empty() ? 0.0 : v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
    };
    std::printf("| %s | %zu | %d | %.1f .. %.1f | %.1f .. %.1f | %.1f .. %.1f |\n", scene.name,
                consistent.pairs.size(), wrong, at(offsets, 0.01), at(offsets, 0.99), at(truths, 0.01),
                at(truths, 0.99), truth.low, truth.high);
  });
}

// The left frame moved up or down: the true offsets get a vertical part.
void ShiftedPairs(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  std::printf(
      "\n| scene | left frame moved | automatic | bad, suggested | bad, automatic | difference "
      "|\n|---|---|---|---|---|---|\n");
  ForEachScene(options, state, true, [&](const Scene& scene, const Truth& truth) {
    const Frames original = Keep(state);
    for (int rows : {-8, -3, -1, 1, 3, 8}) {
      MoveLeft(state, original, rows);
      const zorn::OffsetEstimate estimate = zorn::EstimateOffsets(state, tuning);
      const double suggested = BadShare(state, {scene.farX, rows}, {scene.nearX, rows}, truth, rows);
      const double automatic =
          estimate.found ? BadShare(state, estimate.farOffset, estimate.nearOffset, truth, rows) : -1.0;
      std::printf("| %s | %+d rows | %s | %s | %s | %s |\n", scene.name, rows,
                  estimate.found ? Area(estimate.farOffset, estimate.nearOffset).c_str() : "none",
                  Share(suggested).c_str(), Share(automatic).c_str(),
                  automatic >= 0 ? Difference(automatic - suggested).c_str() : "");
    }
  });
}

// The left frame turned or scaled, then aligned.
void TurnedPairs(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  std::printf(
      "\n| scene | left frame | automatic after alignment | bad, suggested (untouched pair) | bad, "
      "suggested (aligned pair) | bad, automatic (aligned pair) | difference to untouched | difference to "
      "aligned |\n|---|---|---|---|---|---|---|---|\n");
  struct Turn {
    const char* name;
    double degrees, scale;
  };
  const Turn turns[] = {{"turned 0.5°", 0.5, 1.0}, {"turned 1°", 1.0, 1.0}, {"scaled 1 %", 0.0, 1.01}};
  ForEachScene(options, state, true, [&](const Scene& scene, const Truth& truth) {
    const Frames original = Keep(state);
    const double suggested = BadShare(state, {scene.farX, 0}, {scene.nearX, 0}, truth, 0);
    for (const Turn& turn : turns) {
      Restore(state, original);
      TurnLeft(state, turn.degrees, turn.scale);
      const zorn::OffsetEstimate estimate = zorn::AlignAndEstimate(state, tuning);
      if (options.notices) std::printf("%s\n", estimate.notice.c_str());
      const double automatic =
          estimate.found ? BadShare(state, estimate.farOffset, estimate.nearOffset, truth, 0) : -1.0;
      // The same suggested area on the aligned pair: what the resampling
      // costs, apart from the area chosen.
      const double resampled = BadShare(state, {scene.farX, 0}, {scene.nearX, 0}, truth, 0);
      std::printf("| %s | %s%s | %s | %s | %s | %s | %s | %s |\n", scene.name, turn.name,
                  estimate.aligned ? "" : " (not aligned)",
                  estimate.found ? Area(estimate.farOffset, estimate.nearOffset).c_str() : "none",
                  Share(suggested).c_str(), Share(resampled).c_str(), Share(automatic).c_str(),
                  automatic >= 0 ? Difference(automatic - suggested).c_str() : "",
                  automatic >= 0 ? Difference(automatic - resampled).c_str() : "");
    }
  });
}

// The time of one estimate, small and large.
void EstimateTimes(const Options& options, zorn::WorkingState& state) {
  const zorn::OffsetTuning& tuning = options.tuning;
  std::printf("\n| pair | estimate, median of 15 | processor time, median |\n|---|---|---|\n");
  if (zorn::test::LoadScenePair(state, options.root / "teddy"))
    std::printf("| teddy 450 × 375 | %s |\n", Milliseconds(state, tuning, 15).c_str());
  if (zorn::test::LoadScenePair(state, options.root / "art_full")) {
    for (zorn::Side side : {zorn::Side::Left, zorn::Side::Right}) {
      std::int16_t* frame = side == zorn::Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
      const cv::Mat view = zorn::FrameColumns(frame, state.FrameWidth, state.FrameHeight).clone();
      cv::Mat large = zorn::FrameColumns(frame, zorn::kMaxWidth, zorn::kMaxHeight);
      cv::resize(view, large, large.size(), 0, 0, cv::INTER_LINEAR);
    }
    state.FrameWidth = zorn::kMaxWidth, state.FrameHeight = zorn::kMaxHeight;
    state.LeftSize = state.RightSize = {zorn::kMaxWidth, zorn::kMaxHeight};
    std::printf("| art_full scaled up to 2048 × 1536 | %s |\n", Milliseconds(state, tuning, 15).c_str());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = Parse(argc, argv);
  if (!fs::exists(options.root)) {
    std::printf("no stereo pairs at %s\n", options.root.string().c_str());
    return 0;
  }
  auto wanted = [&](const char* section) { return options.only.empty() || options.only == section; };
  zorn::WorkingState state;
  if (wanted("plain")) PlainPairs(options, state);
  if (options.only == "steps") EstimateSteps(options, state);
  if (options.only == "matches") MatchSpread(options, state);
  if (wanted("shift")) ShiftedPairs(options, state);
  if (wanted("turn")) TurnedPairs(options, state);
  if (wanted("time")) EstimateTimes(options, state);
  return 0;
}
