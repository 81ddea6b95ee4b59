// The plane through the matches' fine vertical offsets: false matches and
// patches on an edge stray far from it and must not tilt it.

#include "offsets/vertical_spread.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zorn {
namespace {

TEST(RowPlane, FitIgnoresStrayOffsets) {
  struct Case {
    RowPlane truth;
    double strayShare;
  };
  const Case cases[] = {
      {{0.3, 0.0, 0.0}, 0.0}, {{-0.2, 0.001, -0.0015}, 0.15}, {{0.45, -0.0009, 0.002}, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stray " << c.strayShare);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(0, 640), up(0, 480), stray(-1.5, 1.5);
    std::normal_distribution<double> noise(0, 0.08);
    std::bernoulli_distribution isStray(c.strayShare);
    std::vector<FineOffset> fine;
    for (int i = 0; i < 400; ++i) {
      const double x = across(random), y = up(random);
      fine.push_back({x, y, c.truth.At(x, y) + (isStray(random) ? stray(random) : noise(random))});
    }
    RowPlane plane;
    ASSERT_TRUE(FitRowPlane(fine, 12, plane));
    for (const double x : {0.0, 639.0})
      for (const double y : {0.0, 479.0})
        EXPECT_NEAR(plane.At(x, y), c.truth.At(x, y), 0.05) << x << "," << y;
  }
}

TEST(RowPlane, TooFewOffsetsGiveNoPlane) {
  const std::vector<FineOffset> fine = {{0, 0, 0.1}, {10, 0, 0.2}, {0, 10, 0.3}};
  RowPlane plane;
  EXPECT_FALSE(FitRowPlane(fine, 12, plane));
}

}  // namespace
}  // namespace zorn
