// How the refined search does on real, imperfect pairs, beside OpenCV's
// StereoSGBM in the same run: Middlebury 2014 at quarter size as MiddEval3
// gives it (imperfectly rectified: the true offsets have a vertical part
// of up to about 1.3 px) and two KITTI street scenes.
//
// Middlebury is counted as Middlebury counts: every pixel the right view's
// mask calls non-occluded, a pixel without depth counted wrong; > 0.5, > 1
// and > 2 px, and the density of pixels with a depth.  KITTI is counted by
// its own measure: a pixel is wrong when it is more than 3 px and more than
// 5 % off; the 2012 pair on its non-occluded truth, the 2015 pair on all.
// KITTI's truth is the left view's, so both frames are mirrored and swapped
// for the refined search, whose reference is the right frame.
//
// Each pair is searched over the area its truth spans (Middlebury: the
// calibration's vmin .. vmax; KITTI: its known offsets), on row 0 and on
// rows -1 .. +1, and over the area --auto --align finds.  StereoSGBM
// searches the same horizontal range in MODE_SGBM, MODE_HH and
// MODE_SGBM_3WAY with block 5, its invalid pixels filled along the row from
// the farther side as the refined search fills its own.
//
// A second table turns the left camera of the rectified scenes of stereo/
// (yaw, pitch, roll about its centre, as a hand-held second shot does) and
// scores --auto --align --refine against the untouched pair's truth, less
// the common shift of every offset that a turn brings, on the pixels whose
// point the turned camera still sees; a third the same
// with the left frame aligned instead by the left half of an uncalibrated
// rectification (Hartley's, as OpenCV's stereoRectifyUncalibrated gives
// it), then --auto --refine.
//
//   zorn_real_pairs_quality [testdata folder] [--scenes a,b] [--row-cost N]
//                           [--planes] [--keystone]
//
// --planes runs the stages after the refined search (zorn-cli's --planes);
// --keystone the turned cameras alone, each with what --align made of it.

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frames/frame_store.h"
#include "offsets/estimate_offsets.h"
#include "refine/refined_search.h"
#include "search/depth_search.h"
#include "state/limits.h"
#include "support/stereo_scenes.h"

namespace zorn {
namespace {

namespace fs = std::filesystem;
constexpr int kRadius = 3;
constexpr float kUnknown = std::numeric_limits<float>::infinity();

// Offsets of the right frame's pixels, top row first; +inf where unknown.
struct Offsets {
  int width = 0, height = 0;
  std::vector<float> values;
  float At(int x, int row) const { return values[static_cast<std::size_t>(row) * width + x]; }
};

// The truth and which of its pixels count.
struct Truth {
  Offsets offsets;
  std::vector<std::uint8_t> counted;
};

enum class Measure { Middlebury, Kitti };

struct Pair {
  std::string name;
  cv::Mat left, right;  // as the refined search takes them: the right frame is the reference
  Truth truth;
  Measure measure = Measure::Middlebury;
  int farX = 0, nearX = 0;
};

struct Score {
  double half = 0, one = 0, two = 0, kitti = 0, density = 0;
};

Score Judge(const Truth& truth, const Offsets& found) {
  long counted = 0, half = 0, one = 0, two = 0, kitti = 0, known = 0;
  for (int row = 0; row < truth.offsets.height; ++row)
    for (int x = 0; x < truth.offsets.width; ++x) {
      if (!truth.counted[static_cast<std::size_t>(row) * truth.offsets.width + x]) continue;
      const float value = found.At(x, row);
      const double truthValue = truth.offsets.At(x, row);
      const double error = std::isfinite(value) ? std::fabs(value - truthValue) : 1e9;
      ++counted;
      known += std::isfinite(value) ? 1 : 0;
      half += error > 0.5;
      one += error > 1.0;
      two += error > 2.0;
      kitti += error > 3.0 && error > 0.05 * std::fabs(truthValue);
    }
  const double n = static_cast<double>(std::max(1L, counted));
  return {100.0 * half / n, 100.0 * one / n, 100.0 * two / n, 100.0 * kitti / n, 100.0 * known / n};
}

void PutFrame(const cv::Mat& picture, WorkingState& state, Side side) {
  state.FrameWidth = picture.cols;
  state.FrameHeight = picture.rows;
  (side == Side::Left ? state.LeftSize : state.RightSize) = {picture.cols, picture.rows};
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x)
      for (int c = 0; c < 3; ++c)
        (side == Side::Left ? state.Left(x, y, c) : state.Right(x, y, c)) =
            picture.at<cv::Vec3b>(picture.rows - 1 - y, x)[c];
}

void PutPair(const Pair& pair, WorkingState& state) {
  PutFrame(pair.left, state, Side::Left);
  PutFrame(pair.right, state, Side::Right);
  ClearDepthMap(state, {});
}

// The refined search's settings, as the command line gives them.
RefineParams gParams;

// The refined search over an area; its fitted offsets, unknown where it gave none.
Offsets Refined(WorkingState& state, Offset far, Offset near, double& seconds) {
  Offsets found{state.FrameWidth, state.FrameHeight, {}};
  const SearchPlan plan = PlanSearch(state, {far, near, kRadius, 0, false});
  if (!plan.refusal.empty()) {
    std::printf("(refused %d,%d .. %d,%d: %s) ", far.x, far.y, near.x, near.y, plan.refusal.c_str());
    found.values.assign(static_cast<std::size_t>(found.width) * found.height, kUnknown);
    return found;
  }
  const auto start = std::chrono::steady_clock::now();
  RefineRows(state, plan, 0, {}, &found.values, gParams);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return found;
}

// Invalid disparities take the farther of the nearest valid ones along the row.
void FillInvalid(cv::Mat& disparity, float invalid) {
  for (int row = 0; row < disparity.rows; ++row) {
    float* d = disparity.ptr<float>(row);
    std::vector<float> fromLeft(static_cast<std::size_t>(disparity.cols), invalid);
    float last = invalid;
    for (int x = 0; x < disparity.cols; ++x) {
      if (d[x] != invalid) last = d[x];
      fromLeft[static_cast<std::size_t>(x)] = last;
    }
    float next = invalid;
    for (int x = disparity.cols - 1; x >= 0; --x) {
      if (d[x] != invalid) {
        next = d[x];
        continue;
      }
      const float a = fromLeft[static_cast<std::size_t>(x)];
      d[x] = a == invalid ? next : (next == invalid ? a : std::min(a, next));
    }
  }
}

// StereoSGBM on the pair, mirrored so that its left reference is our right frame.
Offsets Peer(const Pair& pair, int mode, double& seconds) {
  cv::Mat mirrored[2];
  cv::flip(pair.right, mirrored[0], 1);
  cv::flip(pair.left, mirrored[1], 1);
  const int block = 5;
  const int disparities = (pair.nearX - pair.farX + 1 + 15) / 16 * 16;
  const auto matcher = cv::StereoSGBM::create(pair.farX, disparities, block, 8 * 3 * block * block,
                                              32 * 3 * block * block, 1, 63, 10, 100, 2, mode);
  cv::Mat raw, flipped, disparity;
  const auto start = std::chrono::steady_clock::now();
  matcher->compute(mirrored[0], mirrored[1], raw);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  raw.convertTo(flipped, CV_32F, 1.0 / 16);
  cv::flip(flipped, disparity, 1);
  FillInvalid(disparity, static_cast<float>(pair.farX - 1));
  Offsets found{disparity.cols, disparity.rows, {}};
  for (int row = 0; row < disparity.rows; ++row)
    for (int x = 0; x < disparity.cols; ++x) {
      const float value = disparity.at<float>(row, x);
      found.values.push_back(value < static_cast<float>(pair.farX) ? kUnknown : value);
    }
  return found;
}

// calib.txt's "key=value" lines.
double CalibValue(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

// A one-channel PFM (Middlebury's disparities), top row first.  OpenCV's
// reader scales the values, so the benchmark reads the format itself.
cv::Mat ReadPfm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string kind;
  int width = 0, height = 0;
  double scale = 0;
  in >> kind >> width >> height >> scale;
  in.get();
  if (!in || kind != "Pf" || width <= 0 || height <= 0 || scale >= 0) return {};  // little-endian only
  cv::Mat values(height, width, CV_32F);
  for (int row = height - 1; row >= 0; --row)
    in.read(reinterpret_cast<char*>(values.ptr<float>(row)),
            static_cast<std::streamsize>(width * sizeof(float)));
  return in ? values : cv::Mat();
}

bool ReadMiddlebury(const fs::path& dir, Pair& pair) {
  pair.left = cv::imread((dir / "im0.png").string(), cv::IMREAD_COLOR);
  pair.right = cv::imread((dir / "im1.png").string(), cv::IMREAD_COLOR);
  const cv::Mat truth = ReadPfm(dir / "disp1GT.pfm");
  const cv::Mat mask = cv::imread((dir / "mask1nocc.png").string(), cv::IMREAD_GRAYSCALE);
  if (pair.left.empty() || pair.right.empty() || truth.empty() || mask.empty()) return false;
  pair.name = dir.filename().string();
  pair.measure = Measure::Middlebury;
  pair.farX = static_cast<int>(std::floor(CalibValue(dir / "calib.txt", "vmin")));
  pair.nearX = static_cast<int>(std::ceil(CalibValue(dir / "calib.txt", "vmax")));
  pair.truth.offsets = {truth.cols, truth.rows, {}};
  for (int row = 0; row < truth.rows; ++row)
    for (int x = 0; x < truth.cols; ++x) {
      const float value = truth.at<float>(row, x);
      pair.truth.offsets.values.push_back(value);
      pair.truth.counted.push_back(mask.at<std::uint8_t>(row, x) == 255 && std::isfinite(value));
    }
  return true;
}

// A KITTI pair: the left view's truth, so the frames mirrored and swapped.
bool ReadKitti(const fs::path& dir, const std::string& leftFolder, const std::string& rightFolder,
               const std::string& truthFolder, Pair& pair) {
  const std::string file = dir.filename().string() + ".png";
  const cv::Mat left = cv::imread((dir / leftFolder / file).string(), cv::IMREAD_COLOR);
  const cv::Mat right = cv::imread((dir / rightFolder / file).string(), cv::IMREAD_COLOR);
  const cv::Mat truth = cv::imread((dir / truthFolder / file).string(), cv::IMREAD_UNCHANGED);
  if (left.empty() || right.empty() || truth.empty() || truth.depth() != CV_16U) return false;
  cv::flip(left, pair.right, 1);
  cv::flip(right, pair.left, 1);
  pair.name = "KITTI " + dir.filename().string() + " (" + truthFolder + ")";
  pair.measure = Measure::Kitti;
  pair.truth.offsets = {truth.cols, truth.rows, {}};
  float most = 0;
  for (int row = 0; row < truth.rows; ++row)
    for (int x = 0; x < truth.cols; ++x) {
      const std::uint16_t raw = truth.at<std::uint16_t>(row, truth.cols - 1 - x);
      pair.truth.offsets.values.push_back(raw == 0 ? kUnknown : raw / 256.0f);
      pair.truth.counted.push_back(raw != 0);
      if (raw != 0) most = std::max(most, raw / 256.0f);
    }
  pair.farX = 0;
  pair.nearX = std::min(kLongestSearch, static_cast<int>(std::ceil(most)) + 1);
  return true;
}

std::vector<Pair> ReadPairs(const fs::path& root) {
  std::vector<Pair> pairs;
  const fs::path middlebury = root / "middlebury2014q";
  if (fs::exists(middlebury)) {
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(middlebury))
      if (entry.is_directory()) dirs.push_back(entry.path());
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& dir : dirs) {
      Pair pair;
      if (ReadMiddlebury(dir, pair)) pairs.push_back(std::move(pair));
    }
  }
  Pair kitti2012, kitti2015;
  if (ReadKitti(root / "kitti" / "000070_10", "colored_0", "colored_1", "disp_noc", kitti2012))
    pairs.push_back(std::move(kitti2012));
  if (ReadKitti(root / "kitti" / "000046_10", "image_2", "image_3", "disp_occ_0", kitti2015))
    pairs.push_back(std::move(kitti2015));
  return pairs;
}

std::string Cell(const Pair& pair, const Score& score) {
  char text[96];
  if (pair.measure == Measure::Kitti)
    std::snprintf(text, sizeof text, "%.2f (%.1f %%)", score.kitti, score.density);
  else
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f (%.1f %%)", score.half, score.one, score.two,
                  score.density);
  return text;
}

void Row(const Pair& pair, WorkingState& state) {
  std::printf("| %s | %d .. %d |", pair.name.c_str(), pair.farX, pair.nearX);
  double seconds = 0;
  PutPair(pair, state);
  const Score flat = Judge(pair.truth, Refined(state, {pair.farX, 0}, {pair.nearX, 0}, seconds));
  std::printf(" %s | %.0f ms |", Cell(pair, flat).c_str(), seconds * 1e3);
  PutPair(pair, state);
  const Score rows = Judge(pair.truth, Refined(state, {pair.farX, -1}, {pair.nearX, 1}, seconds));
  std::printf(" %s | %.0f ms |", Cell(pair, rows).c_str(), seconds * 1e3);
  PutPair(pair, state);
  const OffsetEstimate estimate = AlignAndEstimate(state);
  if (estimate.found) {
    const Score automatic =
        Judge(pair.truth, Refined(state, estimate.farOffset, estimate.nearOffset, seconds));
    std::printf(" %d,%d .. %d,%d%s: %s |", estimate.farOffset.x, estimate.farOffset.y, estimate.nearOffset.x,
                estimate.nearOffset.y, estimate.aligned ? ", aligned" : "", Cell(pair, automatic).c_str());
  } else {
    std::printf(" none: %s |", estimate.notice.c_str());
  }
  for (const int mode :
       {int{cv::StereoSGBM::MODE_SGBM}, int{cv::StereoSGBM::MODE_HH}, int{cv::StereoSGBM::MODE_SGBM_3WAY}}) {
    const Score peer = Judge(pair.truth, Peer(pair, mode, seconds));
    std::printf(" %s, %.0f ms |", Cell(pair, peer).c_str(), seconds * 1e3);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// The picture of one frame of the state, top row first.
cv::Mat PictureOf(WorkingState& state, Side side) {
  cv::Mat picture(state.FrameHeight, state.FrameWidth, CV_8UC3);
  for (int y = 0; y < state.FrameHeight; ++y)
    for (int x = 0; x < state.FrameWidth; ++x)
      for (int c = 0; c < 3; ++c)
        picture.at<cv::Vec3b>(state.FrameHeight - 1 - y, x)[c] =
            static_cast<std::uint8_t>(side == Side::Left ? state.Left(x, y, c) : state.Right(x, y, c));
  return picture;
}

// A camera turned by yaw, pitch and roll (degrees) about its centre: the
// map K R K^-1 of picture points, the focal length as long as the frame is
// wide.
cv::Matx33d TurnMap(const cv::Mat& picture, double yaw, double pitch, double roll) {
  const double f = picture.cols, cx = picture.cols / 2.0, cy = picture.rows / 2.0;
  const cv::Matx33d k(f, 0, cx, 0, f, cy, 0, 0, 1);
  cv::Matx33d rotation;
  cv::Rodrigues(cv::Vec3d(pitch, yaw, roll) * (CV_PI / 180.0), rotation);
  return k * rotation * k.inv();
}

cv::Mat Turned(const cv::Mat& picture, const cv::Matx33d& turn) {
  cv::Mat turned;
  cv::warpPerspective(picture, turned, cv::Mat(turn), picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return turned;
}

// The truth of the turned pair counts only what the turned left camera
// still sees: a pixel whose point the turn takes out of the left frame has
// no match in it, as an occluded one has none.
Truth SeenAfterTurn(Truth truth, const cv::Matx33d& turn, int width, int height) {
  for (int row = 0; row < truth.offsets.height; ++row)
    for (int x = 0; x < truth.offsets.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(row) * truth.offsets.width + x;
      if (!truth.counted[at]) continue;
      const cv::Vec3d moved = turn * cv::Vec3d(x + truth.offsets.values[at], row, 1.0);
      const double u = moved[0] / moved[2], v = moved[1] / moved[2];
      if (u < 0 || v < 0 || u > width - 1 || v > height - 1) truth.counted[at] = 0;
    }
  return truth;
}

// A turned camera moves every offset by about the same amount (a yaw of
// 1° by about a hundredth of the frame's width), which no program can tell
// from a nearer scene: the offsets are judged less their median difference
// from the truth.
Offsets LessCommonShift(const Truth& truth, Offsets found) {
  std::vector<float> differences;
  for (std::size_t at = 0; at < found.values.size(); ++at)
    if (truth.counted[at] && std::isfinite(found.values[at]))
      differences.push_back(found.values[at] - truth.offsets.values[at]);
  if (differences.empty()) return found;
  std::nth_element(differences.begin(), differences.begin() + differences.size() / 2, differences.end());
  const float shift = differences[differences.size() / 2];
  for (float& value : found.values) value -= shift;
  return found;
}

struct Turn {
  const char* name;
  double yaw, pitch, roll;
};
const Turn kTurns[] = {{"untouched", 0, 0, 0}, {"yaw 1°", 1, 0, 0},      {"yaw 2°", 2, 0, 0},
                       {"pitch 1°", 0, 1, 0},  {"roll 0.5°", 0, 0, 0.5}, {"all four", 2, 1, 0.5}};

// The left half of an uncalibrated rectification: the fundamental matrix
// from ORB matches (RANSAC, 1 px), Hartley's homographies H1 and H2 that
// put both frames on common rows, and the left frame taken by H2^-1 H1 into
// the right frame's own coordinates, which the depth map keeps.  Empty
// where the matches give no fundamental matrix.
cv::Mat HartleyLeft(const cv::Mat& left, const cv::Mat& right) {
  const cv::Ptr<cv::ORB> orb = cv::ORB::create(3000);
  std::vector<cv::KeyPoint> leftPoints, rightPoints;
  cv::Mat leftDescriptors, rightDescriptors;
  orb->detectAndCompute(left, cv::noArray(), leftPoints, leftDescriptors);
  orb->detectAndCompute(right, cv::noArray(), rightPoints, rightDescriptors);
  std::vector<cv::DMatch> matches;
  cv::BFMatcher(cv::NORM_HAMMING, true).match(leftDescriptors, rightDescriptors, matches);
  std::vector<cv::Point2f> from, to;
  for (const cv::DMatch& m : matches) {
    from.push_back(leftPoints[m.queryIdx].pt);
    to.push_back(rightPoints[m.trainIdx].pt);
  }
  if (from.size() < 8) return {};
  std::vector<std::uint8_t> inlier;
  const cv::Mat fundamental = cv::findFundamentalMat(from, to, cv::FM_RANSAC, 1.0, 0.999, inlier);
  if (fundamental.rows != 3) return {};
  std::vector<cv::Point2f> keptFrom, keptTo;
  for (std::size_t i = 0; i < from.size(); ++i)
    if (inlier[i]) keptFrom.push_back(from[i]), keptTo.push_back(to[i]);
  cv::Mat h1, h2;
  if (!cv::stereoRectifyUncalibrated(keptFrom, keptTo, fundamental, left.size(), h1, h2, 1.0)) return {};
  cv::Mat warped;
  cv::warpPerspective(left, warped, h2.inv() * h1, left.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  return warped;
}

// --auto over the pair as it stands and the refined search over its area,
// judged less the common shift: "none" where no area is found.
std::string AutoRefined(const Truth& truth, WorkingState& state, const OffsetEstimate& estimate) {
  if (!estimate.found) return "none";
  double seconds = 0;
  const Offsets found = Refined(state, estimate.farOffset, estimate.nearOffset, seconds);
  char cell[32];
  std::snprintf(cell, sizeof cell, "%.2f", Judge(truth, LessCommonShift(truth, found)).one);
  return cell;
}

void KeystoneTable(const fs::path& stereo, WorkingState& state, const std::vector<std::string>& only,
                   bool tellAlign) {
  std::printf(
      "\n--auto --align --refine with the left camera turned, > 1 px of the non-occluded pixels that the "
      "turned camera still sees, less the common shift; after the slash the left frame aligned by Hartley's "
      "uncalibrated rectification's left "
      "half, then --auto --refine:\n\n| scene "
      "|");
  for (const Turn& turn : kTurns) std::printf(" %s |", turn.name);
  std::printf("\n|---|---|---|---|---|---|---|\n");
  for (const test::Scene& scene : test::kScenes) {
    if (scene.nearX - scene.farX > kLongestSearch) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), scene.name) == only.end()) continue;
    if (!test::LoadScenePair(state, stereo / scene.name)) continue;
    const test::Truth truth = test::ReadTruth(stereo / scene.name, scene.scale);
    Pair pair;
    pair.name = scene.name;
    pair.left = PictureOf(state, Side::Left);
    pair.right = PictureOf(state, Side::Right);
    pair.truth.offsets = {truth.width, truth.height, {}};
    for (std::size_t at = 0; at < truth.disparity.size(); ++at) {
      pair.truth.offsets.values.push_back(static_cast<float>(truth.disparity[at]) /
                                          static_cast<float>(scene.scale));
      pair.truth.counted.push_back(truth.mask[at] == 255);
    }
    std::printf("| %s |", scene.name);
    const cv::Mat untouched = pair.left;
    for (const Turn& turn : kTurns) {
      const cv::Matx33d map = TurnMap(untouched, turn.yaw, turn.pitch, turn.roll);
      const cv::Mat turned = Turned(untouched, map);
      const Truth seen = SeenAfterTurn(pair.truth, map, turned.cols, turned.rows);
      pair.left = turned;
      PutPair(pair, state);
      const OffsetEstimate estimate = AlignAndEstimate(state);
      const std::string ours = AutoRefined(seen, state, estimate);
      pair.left = HartleyLeft(turned, pair.right);
      std::string hartley = "none";
      if (!pair.left.empty()) {
        PutPair(pair, state);
        hartley = AutoRefined(seen, state, EstimateOffsets(state));
      }
      std::printf(" %s / %s |", ours.c_str(), hartley.c_str());
      if (tellAlign && estimate.found)
        std::printf(" %d,%d .. %d,%d%s |", estimate.farOffset.x, estimate.farOffset.y, estimate.nearOffset.x,
                    estimate.nearOffset.y, estimate.notice.c_str());
      std::fflush(stdout);
    }
    std::printf("\n");
  }
}

}  // namespace
}  // namespace zorn

int main(int argc, char* argv[]) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(ZORN_STEREO_DIR).parent_path();
  std::vector<std::string> only;
  bool keystoneOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scenes" && i + 1 < argc) {
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        only.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (arg == "--keystone") {
      keystoneOnly = true;
    } else if (arg == "--row-cost" && i + 1 < argc) {
      zorn::gParams.rowCost = std::atoi(argv[++i]);
    } else if (arg == "--planes") {
      zorn::gParams.planes = zorn::gParams.edges = true;
    } else {
      root = arg;
    }
  }
  if (keystoneOnly) {
    auto state = std::make_unique<zorn::WorkingState>();
    zorn::KeystoneTable(root / "stereo", *state, only, true);
    return 0;
  }
  const std::vector<zorn::Pair> pairs = zorn::ReadPairs(root);
  if (pairs.empty()) {
    std::printf("no real pairs under %s\n", root.c_str());
    return 0;
  }
  std::printf(
      "Middlebury: > 0.5 / > 1 / > 2 px of the non-occluded pixels (density); KITTI: > 3 px and > 5 %% "
      "(density).\n\n"
      "| pair | offsets | refined, row 0 | time | refined, rows -1..+1 | time | --auto --align --refine | "
      "StereoSGBM SGBM | HH | 3WAY |\n|---|---|---|---|---|---|---|---|---|---|\n");
  auto state = std::make_unique<zorn::WorkingState>();
  for (const zorn::Pair& pair : pairs) {
    const bool chosen = only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& name) {
                          return pair.name.find(name) != std::string::npos;
                        });
    if (chosen) zorn::Row(pair, *state);
  }
  std::printf("(OpenCV %s, %d threads; the refined search on every core)\n", CV_VERSION, cv::getNumThreads());
  if (only.empty() && fs::exists(root / "stereo")) zorn::KeystoneTable(root / "stereo", *state, {}, false);
  return 0;
}
