// The field of the matches' fine vertical offsets over the frame: false
// matches and patches on an edge stray far from it and must not bend it.

#include "offsets/vertical_spread.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace zorn {
namespace {

// At is sampled at this frame's corners, middle and edge midpoints, from 0 to one less than each
// size.
constexpr int kWidth = 640, kHeight = 480;

TEST(RowField, FitFollowsTheRowsAndIgnoresStrays) {
  struct Case {
    const char* name;
    std::function<double(double, double)> rows;
    double strayShare;
  };
  const Case cases[] = {
      {"a constant", [](double, double) { return 0.3; }, 0.0},
      {"a tilt", [](double x, double y) { return -0.2 + 0.001 * x - 0.0015 * y; }, 0.15},
      {"a bowl", [](double x, double y) { return 0.4 * ((x - 320) / 640) * ((x - 320) / 640) - 0.001 * y; },
       0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh generator with one seed for every case keeps each case's points and strays the same
    // on every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(0, kWidth), up(0, kHeight), stray(-1.5, 1.5);
    std::normal_distribution<double> noise(0, 0.08);
    // With this share, a point's offset is the field plus a stray drawn evenly from -1.5 to 1.5
    // instead of noise with spread 0.08.
    std::bernoulli_distribution isStray(c.strayShare);
    std::vector<FineOffset> fine;
    for (int i = 0; i < 400; ++i) {
      const double x = across(random), y = up(random);
      fine.push_back({x, y, c.rows(x, y) + (isStray(random) ? stray(random) : noise(random))});
    }
    RowField field(kWidth, kHeight);
    ASSERT_TRUE(field.Fit(fine, 12));
    for (const double x : {0.0, 320.0, 639.0})
      for (const double y : {0.0, 240.0, 479.0})
        EXPECT_NEAR(field.At(x, y), c.rows(x, y), 0.1) << x << "," << y;
    // Lowering by 1 moves the whole field down one: the middle is held to a closer 0.06.
    field.Lower(1);
    EXPECT_NEAR(field.At(320, 240), c.rows(320, 240) - 1, 0.06);
  }
}

TEST(RowField, TooFewOffsetsGiveNoField) {
  // Four points at the corners of a 10 × 10 square are too few for Fit with 12, which refuses
  // them.
  const std::vector<FineOffset> fine = {{0, 0, 0.1}, {10, 0, 0.2}, {0, 10, 0.3}, {10, 10, 0.1}};
  RowField field(kWidth, kHeight);
  EXPECT_FALSE(field.Fit(fine, 12));
}

}  // namespace
}  // namespace zorn
