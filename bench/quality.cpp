// How good the depths are: the share of bad pixels against the ground truth
// of the real stereo pairs, for the suggested far and near offsets.  A pixel
// is bad when its depth is more than one off the true depth; only pixels that
// are known and visible in the left frame count.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frames/frame_store.h"
#include "search/depth_search.h"
#include "support/stereo_scenes.h"

namespace {

namespace fs = std::filesystem;

using zorn::test::kScenes;
using zorn::test::Scene;

void Search(zorn::WorkingState& state, const Scene& scene, int radius) {
  zorn::SearchRows(state, zorn::PlanSearch(state, {{scene.farX, 0}, {scene.nearX, 0}, radius, 0}),
                   zorn::Engine::Fast, 0);
}

double BadShare(const zorn::WorkingState& state, const Scene& scene, const fs::path& dir) {
  int w = 0, h = 0;
  const auto truth = zorn::test::ReadPgm(dir / "gt_right.pgm", w, h);
  const auto mask = zorn::test::ReadPgm(dir / "mask_right.pgm", w, h);
  long counted = 0, bad = 0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * w + x;
      if (mask[at] != 255) continue;
      const double expected = static_cast<double>(truth[at]) / scene.scale - scene.farX;
      const int y = h - 1 - row;  // the depth map counts rows from the bottom
      ++counted;
      if (std::fabs(state.Depth(x, y) - expected) > 1.0) ++bad;
    }
  return counted ? 100.0 * bad / counted : 0.0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(ZORN_STEREO_DIR);
  if (!fs::exists(root)) {
    std::printf("no stereo pairs at %s\n", root.string().c_str());
    return 0;
  }
  zorn::WorkingState state;
  std::printf("| scene | R = 2 | R = 3 | R = 5 |\n|---|---|---|---|\n");
  for (const Scene& scene : kScenes) {
    const fs::path dir = root / scene.name;
    // The eight scenes that fit one search.
    if (scene.nearX - scene.farX > zorn::kLongestSearch || !zorn::test::LoadScenePair(state, dir)) continue;
    zorn::ClearDepthMap(state, {});
    std::printf("| %s |", scene.name);
    for (int radius : {2, 3, 5}) {
      Search(state, scene, radius);
      std::printf(" %.1f %% |", BadShare(state, scene, dir));
    }
    std::printf("\n");
  }
  return 0;
}
