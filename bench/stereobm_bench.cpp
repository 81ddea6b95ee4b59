// The peer beside the fast engine, in one run: OpenCV's StereoBM on the same
// pair turned grey, with as many disparities as the engine has horizontal
// offsets and a block as wide as the engine's window.  Each side is timed
// from its loaded frames to its finished depth map, best of five.
//
// StereoBM takes the left image as its reference and looks left for the
// match; the engine takes the right frame and looks right.  Both frames are
// mirrored and swapped for StereoBM, so the two match the very same pixels.

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "frames/frame_store.h"
#include "peer_frames.h"
#include "search/depth_search.h"
#include "search/search_area.h"

namespace zorn {
namespace {

constexpr int kRepeats = 5;

struct Case {
  const char* scene;
  int far;  // horizontal offsets far .. far + disparities - 1
  int disparities;
};

const Case kCases[] = {
    {"art_full", 10, 32},
    {"art_full", 0, 64},
    {"aloe", 37, 112},
};
constexpr int kRadius = 3;

template <typename Work>
double BestSeconds(const Work& work) {
  double best = 1e30;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

double EngineSeconds(WorkingState& state, const Case& c) {
  const SearchPlan plan = PlanSearch(state, {{c.far, 0}, {c.far + c.disparities - 1, 0}, kRadius, 0});
  return BestSeconds([&] { SearchRows(state, plan, Engine::Fast, 0); });
}

double StereoBmSeconds(const cv::Mat& left, const cv::Mat& right, const Case& c) {
  cv::Mat grey[2], mirrored[2];
  cv::cvtColor(right, grey[0], cv::COLOR_BGR2GRAY);
  cv::cvtColor(left, grey[1], cv::COLOR_BGR2GRAY);
  for (int i = 0; i < 2; ++i) cv::flip(grey[i], mirrored[i], 1);
  const cv::Ptr<cv::StereoBM> matcher = cv::StereoBM::create(c.disparities, 2 * kRadius + 1);
  matcher->setMinDisparity(c.far);
  cv::Mat disparity;
  return BestSeconds([&] { matcher->compute(mirrored[0], mirrored[1], disparity); });
}

}  // namespace
}  // namespace zorn

int main() {
  using namespace zorn;
  auto state = std::make_unique<WorkingState>();
  std::printf(
      "\n| pair, R 3 (block 7) | disparities | engine | StereoBM (OpenCV %s, %d threads) | engine / StereoBM "
      "|\n",
      CV_VERSION, cv::getNumThreads());
  std::printf("|---|---|---|---|---|\n");
  for (const Case& c : kCases) {
    const std::filesystem::path dir = std::filesystem::path(ZORN_STEREO_DIR) / c.scene;
    cv::Mat left, right;
    if (!zorn::bench::LoadFrameAndPicture(dir / "left.bmp", *state, Side::Left, left) ||
        !zorn::bench::LoadFrameAndPicture(dir / "right.bmp", *state, Side::Right, right)) {
      std::fprintf(stderr, "%s: the real stereo pairs are not beside the clone\n", dir.c_str());
      return 1;
    }
    const double engine = EngineSeconds(*state, c);
    const double peer = StereoBmSeconds(left, right, c);
    // Evaluations: pixels given a depth times disparities tried.
    const double engineRate =
        double(state->FrameWidth) * (state->FrameHeight - 2 * kRadius - 1) * c.disparities / engine;
    const double peerRate = double(state->FrameWidth) * state->FrameHeight * c.disparities / peer;
    std::printf("| %s %d x %d | %d (%d .. %d) | %.2f x 10^9/s (%.1f ms) | %.2f x 10^9/s (%.1f ms) | %.2f |\n",
                c.scene, state->FrameWidth, state->FrameHeight, c.disparities, c.far,
                c.far + c.disparities - 1, engineRate / 1e9, engine * 1e3, peerRate / 1e9, peer * 1e3,
                engineRate / peerRate);
  }
  return 0;
}
