#include "camera_turn.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/calib3d.hpp>

namespace zorn {
namespace {

constexpr double kDegree = CV_PI / 180.0;
// Misses beyond this many pixels weigh less and less (Huber): a wrong
// match among the consistent ones pulls the fit only so far.
constexpr double kHuber = 1.0;
constexpr int kIterations = 50;
// A match this close to its row after the first fit takes part in the second.
constexpr double kInlier = 0.5;

// yaw, pitch, roll (radians), log zoom, and a vertical shift (pixels): a
// camera moved up or down between the shots shifts every row alike, which
// is no turn and which the search's rows absorb.
constexpr int kParameters = 5;
using Parameters = std::array<double, kParameters>;

CameraTurn TurnOf(const Parameters& p) {
  return {p[0] / kDegree, p[1] / kDegree, p[2] / kDegree, std::exp(p[3]), p[4]};
}

double MappedY(const cv::Matx33d& map, double x, double y) {
  const cv::Vec3d v = map * cv::Vec3d(x, y, 1.0);
  return v[1] / v[2];
}

std::vector<double> Misses(const std::vector<PointPair>& pairs, const CameraTurn& turn, int width, int height,
                           double focal) {
  const cv::Matx33d map = turn.Map(width, height, focal);
  std::vector<double> misses;
  misses.reserve(pairs.size());
  for (const PointPair& m : pairs) misses.push_back(MappedY(map, m.leftX, m.leftY) - turn.shift - m.rightY);
  return misses;
}

double MedianAbsolute(std::vector<double> values) {
  if (values.empty()) return 0;
  for (double& v : values) v = std::fabs(v);
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One damped Gauss-Newton step of the weighted misses; false when it would not help.
bool Step(const std::vector<PointPair>& pairs, int width, int height, double focal, Parameters& p,
          double& damping) {
  const auto missesOf = [&](const Parameters& q) { return Misses(pairs, TurnOf(q), width, height, focal); };
  const std::vector<double> misses = missesOf(p);
  constexpr double kDelta = 1e-6;
  std::array<std::vector<double>, kParameters> slopes;
  for (int k = 0; k < kParameters; ++k) {
    Parameters moved = p;
    moved[k] += kDelta;
    slopes[k] = missesOf(moved);
    for (std::size_t i = 0; i < misses.size(); ++i) slopes[k][i] = (slopes[k][i] - misses[i]) / kDelta;
  }
  cv::Matx<double, kParameters, kParameters> normal = cv::Matx<double, kParameters, kParameters>::zeros();
  cv::Vec<double, kParameters> gradient = cv::Vec<double, kParameters>::all(0);
  double cost = 0;
  for (std::size_t i = 0; i < misses.size(); ++i) {
    const double weight = std::fabs(misses[i]) <= kHuber ? 1.0 : kHuber / std::fabs(misses[i]);
    cost += weight * misses[i] * misses[i];
    for (int a = 0; a < kParameters; ++a) {
      gradient[a] += weight * slopes[a][i] * misses[i];
      for (int b = 0; b < kParameters; ++b) normal(a, b) += weight * slopes[a][i] * slopes[b][i];
    }
  }
  for (int a = 0; a < kParameters; ++a) normal(a, a) *= 1.0 + damping;
  cv::Vec<double, kParameters> change;
  if (!cv::solve(normal, -gradient, change, cv::DECOMP_SVD)) return false;
  Parameters next = p;
  for (int k = 0; k < kParameters; ++k) next[k] += change[k];
  double nextCost = 0;
  for (double miss : missesOf(next)) {
    const double weight = std::fabs(miss) <= kHuber ? 1.0 : kHuber / std::fabs(miss);
    nextCost += weight * miss * miss;
  }
  if (nextCost >= cost) {
    damping *= 10;
    return damping < 1e6;
  }
  damping = std::max(1e-6, damping / 10);
  p = next;
  return cost - nextCost > 1e-9 * cost;
}

}  // namespace

cv::Matx33d CameraTurn::Map(int width, int height, double focal) const {
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const cv::Matx33d from(focal, 0, cx, 0, focal, cy, 0, 0, 1);
  const cv::Matx33d to(focal * zoom, 0, cx, 0, focal * zoom, cy, 0, 0, 1);
  cv::Matx33d rotation;
  cv::Rodrigues(cv::Vec3d(pitch, yaw, roll) * kDegree, rotation);
  return to * rotation * from.inv();
}

double AssumedFocal(int width, int height) { return std::max(width, height); }

CameraTurn FitTurn(const std::vector<PointPair>& pairs, int width, int height, double focal,
                   double& residual) {
  Parameters p{0, 0, 0, 0, 0};
  // Huber weights find the turn near enough to tell the wrong matches; a
  // second fit without them is not pulled by them at all.
  std::vector<PointPair> kept = pairs;
  for (int round = 0; round < 2; ++round) {
    double damping = 1e-3;
    for (int i = 0; i < kIterations && Step(kept, width, height, focal, p, damping); ++i) {
    }
    const std::vector<double> misses = Misses(pairs, TurnOf(p), width, height, focal);
    const double within = std::max(kInlier, 3 * MedianAbsolute(misses));
    kept.clear();
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (std::fabs(misses[i]) <= within) kept.push_back(pairs[i]);
    if (kept.size() < 4) break;
  }
  const CameraTurn turn = TurnOf(p);
  residual = MedianAbsolute(Misses(pairs, turn, width, height, focal));
  return turn;
}

double VerticalReach(const CameraTurn& turn, int width, int height, double focal) {
  const cv::Matx33d map = turn.Map(width, height, focal);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double centre = MappedY(map, cx, cy) - cy;
  double reach = 0;
  for (double x : {0.0, cx, width - 1.0})
    for (double y : {0.0, cy, height - 1.0})
      reach = std::max(reach, std::fabs(MappedY(map, x, y) - y - centre));
  return reach;
}

}  // namespace zorn
