/*
 * Reads the real stereo pairs for tests and benchmarks. It holds the table of scenes with their
 * scale and suggested offsets, and reads ground truth from binary PGM files. It loads frames
 * through BmpReader and TakeFrame, the same way the window does. BestAllowedStart picks the far X
 * of a search that covers the most visible pixels when a scene's range is too long for one search.
 */
#include "support/stereo_scenes.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "files/bmp_reader.h"
#include "frames/frame_store.h"

namespace zorn::test {

const std::vector<Scene> kScenes = {
    {"tsukuba", 16, 5, 14}, {"venus", 8, 3, 20},      {"sawtooth", 8, 3, 18},  {"teddy", 4, 14, 53},
    {"cones", 4, 4, 54},    {"art", 3, 8, 75},        {"reindeer", 3, 21, 67}, {"baby1", 3, 11, 46},
    {"aloe", 1, 37, 211},   {"art_full", 1, 21, 225},
};

std::vector<std::uint8_t> ReadPgm(const std::filesystem::path& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
  in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size()));
  return values;
}

Truth ReadTruth(const std::filesystem::path& sceneDir, int scale) {
  Truth truth;
  truth.scale = scale;
  truth.disparity = ReadPgm(sceneDir / "gt_right.pgm", truth.width, truth.height);
  // Both files write width and height, so the mask's dimensions are the ones kept; they are taken
  // to match.
  truth.mask = ReadPgm(sceneDir / "mask_right.pgm", truth.width, truth.height);
  int low = 255, high = 0;
  // Zero values are unknown and skipped; if every value is zero, low stays 255 and high 0. Values
  // from 32 to 224 at scale 16 give 2 to 14 pixels.
  for (std::uint8_t v : truth.disparity)
    if (v != 0) low = std::min<int>(low, v), high = std::max<int>(high, v);
  truth.low = static_cast<double>(low) / scale;
  truth.high = static_cast<double>(high) / scale;
  return truth;
}

namespace {

bool LoadFrame(WorkingState& state, const std::filesystem::path& path, Side side) {
  BmpReader reader;
  // Any status but Ok refuses the frame, and the && in LoadScenePair skips the right frame once
  // the left one fails.
  if (reader.Open(path.string()) != BmpReader::Status::Ok) return false;
  TakeFrame(state, reader, side, {});
  return true;
}

}  // namespace

bool LoadScenePair(WorkingState& state, const std::filesystem::path& sceneDir) {
  return LoadFrame(state, sceneDir / "left.bmp", Side::Left) &&
         LoadFrame(state, sceneDir / "right.bmp", Side::Right);
}

// Counts visible pixels by whole-pixel disparity (value 37 at scale 16 counts as 2). A window of
// kLongestSearch + 1 disparities then slides over the counts. The strict > keeps the lowest start
// among ties.
int BestAllowedStart(const Truth& truth) {
  std::vector<long> count(256, 0);
  for (std::size_t i = 0; i < truth.mask.size(); ++i)
    if (truth.mask[i] == 255) ++count[static_cast<std::size_t>(truth.disparity[i] / truth.scale)];
  int best = 0;
  long bestCount = -1;
  for (int start = 0; start + kLongestSearch < 256; ++start) {
    long inside = 0;
    for (int d = start; d <= start + kLongestSearch; ++d) inside += count[static_cast<std::size_t>(d)];
    if (inside > bestCount) bestCount = inside, best = start;
  }
  return best;
}

}  // namespace zorn::test
