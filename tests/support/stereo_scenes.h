#pragma once
// The real stereo pairs beside the clone, as the tests and the benchmarks
// read them: each scene's suggested offsets, its ground truth and its mask,
// and its frames taken into a working state.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "state/working_state.h"

namespace zorn::test {

struct Scene {
  const char* name;
  int scale;  // ground-truth value per pixel of disparity
  int farX;   // the suggested offsets of the pairs' README
  int nearX;
};
// Every scene, the eight that fit one search first, then aloe and art_full,
// whose true range is longer than the longest search.
extern const std::vector<Scene> kScenes;

// Binary PGM, 8 bits, no comments, rows top to bottom.
std::vector<std::uint8_t> ReadPgm(const std::filesystem::path& path, int& width, int& height);

// The right frame's ground truth: disparity x scale (0 unknown) and the mask
// (255 known and visible in the left frame), rows top to bottom.
struct Truth {
  int width = 0, height = 0, scale = 1;
  std::vector<std::uint8_t> disparity, mask;
  double low = 0, high = 0;  // over every known pixel, in pixels
};
Truth ReadTruth(const std::filesystem::path& sceneDir, int scale);

// Reads the scene's left.bmp and right.bmp as the window loads frames;
// false when either is missing or refused.
bool LoadScenePair(WorkingState& state, const std::filesystem::path& sceneDir);

// The far X of the longest admissible area that holds the true offsets of
// the most visible pixels: the fair area for a scene whose range is longer.
int BestAllowedStart(const Truth& truth);

}  // namespace zorn::test
