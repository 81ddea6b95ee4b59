// The camera's turn between two shots, found from matches whose left points
// were seen through a known turn: warping back by the fit puts every point
// on its row again, whatever the parallax and despite wrong matches.

#include "offsets/camera_turn.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zorn {
namespace {

constexpr int kWidth = 640, kHeight = 480;

cv::Point2d Apply(const cv::Matx33d& map, double x, double y) {
  const cv::Vec3d v = map * cv::Vec3d(x, y, 1.0);
  return {v[0] / v[2], v[1] / v[2]};
}

// Matches of a level pair with parallax 5..60 px whose left frame was then
// shot through `turn`; every tenth match is wrong by up to 20 rows.
std::vector<PointPair> TurnedMatches(const CameraTurn& turn, double focal, std::mt19937& random) {
  std::uniform_real_distribution<double> x(0, kWidth - 1), y(0, kHeight - 1), parallax(5, 60), wrong(-20, 20);
  const cv::Matx33d shot = turn.Map(kWidth, kHeight, focal);
  std::vector<PointPair> pairs;
  for (int i = 0; i < 400; ++i) {
    const double rightX = x(random), rightY = y(random);
    const cv::Point2d left = Apply(shot, rightX + parallax(random), rightY);
    const double miss = i % 10 == 9 ? wrong(random) : 0.0;
    pairs.push_back({static_cast<float>(left.x), static_cast<float>(left.y + miss),
                     static_cast<float>(rightX), static_cast<float>(rightY)});
  }
  return pairs;
}

TEST(CameraTurn, WarpingBackByTheFitLevelsEveryRow) {
  const CameraTurn cases[] = {
      {0, 0, 0, 1},   {1, 0, 0, 1},      {2, 0, 0, 1},       {0, 1, 0, 1},
      {0, 0, 0.5, 1}, {2, 1, 0.5, 1.02}, {-3, -2, -1, 0.98},
  };
  std::mt19937 random(5);
  const double focal = AssumedFocal(kWidth, kHeight);
  for (const CameraTurn& shot : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << shot.yaw << " pitch " << shot.pitch << " roll " << shot.roll
                                    << " zoom " << shot.zoom);
    double residual = -1;
    const CameraTurn fit = FitTurn(TurnedMatches(shot, focal, random), kWidth, kHeight, focal, residual);
    EXPECT_LT(residual, 0.05);
    // Across the frame, shot and fit together move a point along its row only
    // (but for the shift of every row alike, which the fit reports),
    // and by the same amount everywhere to within a fraction of a pixel.
    const cv::Matx33d both = fit.Map(kWidth, kHeight, focal) * shot.Map(kWidth, kHeight, focal);
    const double shift = Apply(both, kWidth / 2.0, kHeight / 2.0).x - kWidth / 2.0;
    for (double px : {0.0, kWidth / 2.0, kWidth - 1.0})
      for (double py : {0.0, kHeight / 2.0, kHeight - 1.0}) {
        const cv::Point2d back = Apply(both, px, py);
        EXPECT_NEAR(back.y - fit.shift, py, 0.1) << px << ", " << py;
        EXPECT_NEAR(back.x - px, shift, 0.5) << px << ", " << py;
      }
  }
}

TEST(CameraTurn, VerticalReachIsWhatTheTurnMovesRowsAcrossTheFrame) {
  const double focal = AssumedFocal(kWidth, kHeight);
  EXPECT_DOUBLE_EQ(VerticalReach({}, kWidth, kHeight, focal), 0.0);
  // A roll of 0.5° lifts one side of the frame and lowers the other.
  EXPECT_NEAR(VerticalReach({0, 0, 0.5, 1}, kWidth, kHeight, focal),
              (kWidth - 1) / 2.0 * std::tan(0.5 * CV_PI / 180), 0.05);
  // A pitch moves every row by about the same amount: little reach.
  EXPECT_LT(VerticalReach({0, 1, 0, 1}, kWidth, kHeight, focal), 2.0);
  EXPECT_GT(VerticalReach({2, 0, 0, 1}, kWidth, kHeight, focal), 1.0);
}

}  // namespace
}  // namespace zorn
