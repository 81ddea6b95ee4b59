// The automatic far and near offsets: generated pairs with known offsets,
// turned and scaled left frames, pictures with nothing to match, and the
// real pairs against their ground truth.

#include "offsets/estimate_offsets.h"

#include "offsets/camera_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frames/frame_store.h"
#include "search/depth_search.h"
#include "support/fixtures.h"
#include "support/stereo_scenes.h"

namespace zorn {
namespace {

// Smooth noise of several sizes, defined at any point, so that a frame can
// be sampled shifted, turned or scaled without resampling another frame.
double Lattice(long long ix, long long iy, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full ^ seed * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h & 0xFFFF) / 65535.0;
}

double Smooth(double x, double y, double cell, std::uint32_t seed) {
  const double fx = x / cell, fy = y / cell;
  const long long ix = static_cast<long long>(std::floor(fx)), iy = static_cast<long long>(std::floor(fy));
  const double tx = fx - static_cast<double>(ix), ty = fy - static_cast<double>(iy);
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double bottom = Lattice(ix, iy, seed) * (1 - sx) + Lattice(ix + 1, iy, seed) * sx;
  const double top = Lattice(ix, iy + 1, seed) * (1 - sx) + Lattice(ix + 1, iy + 1, seed) * sx;
  return bottom * (1 - sy) + top * sy;
}

std::int16_t Texture(double x, double y, int channel, std::uint32_t seed) {
  const std::uint32_t s = seed * 3 + static_cast<std::uint32_t>(channel);
  const double v =
      0.4 * Smooth(x, y, 23.0, s) + 0.3 * Smooth(x, y, 9.0, s + 101) + 0.3 * Smooth(x, y, 4.0, s + 202);
  return static_cast<std::int16_t>(std::clamp(std::lround(255.0 * (v - 0.5) * 1.6 + 128.0), 0L, 255L));
}

// Colour of a frame pixel, x from the left and y up from the bottom, from 0.
using Painter = std::function<std::int16_t(double x, double y, int channel)>;

void Paint(WorkingState& state, bool left, int width, int height, const Painter& painter) {
  state.FrameWidth = width;
  state.FrameHeight = height;
  (left ? state.LeftSize : state.RightSize) = {width, height};
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      for (int c = 0; c < 3; ++c) (left ? state.Left(x, y, c) : state.Right(x, y, c)) = painter(x, y, c);
}

Painter Textured(std::uint32_t seed, double dx = 0, double dy = 0) {
  return [=](double x, double y, int c) { return Texture(x - dx, y - dy, c, seed); };
}

// A pair whose right pixel (x, y) is the left pixel (x + dx, y + dy).
void ShiftedPair(WorkingState& state, int width, int height, Offset offset) {
  Paint(state, false, width, height, Textured(7));
  Paint(state, true, width, height, Textured(7, offset.x, offset.y));
}

bool Contains(const OffsetEstimate& e, int x) {
  return std::min(e.farOffset.x, e.nearOffset.x) <= x && x <= std::max(e.farOffset.x, e.nearOffset.x);
}

TEST(EstimateOffsets, ShiftedPairGivesItsOffset) {
  struct Case {
    Offset offset;
  };
  const Case cases[] = {{{12, 0}}, {{5, 3}}, {{20, -6}}, {{-7, 0}}, {{0, 9}}};
  WorkingState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
    ShiftedPair(state, 320, 240, c.offset);
    const OffsetEstimate e = EstimateOffsets(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_FALSE(e.clipped);
    EXPECT_TRUE(Contains(e, c.offset.x));
    EXPECT_LE(e.nearOffset.x - e.farOffset.x, 4);
    // Not the one offset alone: Start refuses an empty area.
    EXPECT_GE(e.nearOffset.x - e.farOffset.x, 1);
    // A constant vertical shift is one row.
    EXPECT_EQ(e.farOffset.y, c.offset.y);
    EXPECT_EQ(e.nearOffset.y, c.offset.y);
    // The crosshairs' difference is the offset of the feature they mark.
    EXPECT_NEAR(e.farMatch.leftX - e.farMatch.rightX, c.offset.x, 1);
    EXPECT_NEAR(e.farMatch.leftY - e.farMatch.rightY, c.offset.y, 1);
    EXPECT_GE(e.farMatch.rightX, 1);
    EXPECT_LE(e.farMatch.rightX, 320);
    EXPECT_GE(e.farMatch.rightY, 1);
    EXPECT_LE(e.farMatch.rightY, 240);
    EXPECT_NE(e.notice.find(std::to_string(e.matches)), std::string::npos);
  }
}

// Every match at one whole offset, as a pair of noise shifted by whole
// pixels gives: the area is more than that one offset, which Start would
// refuse as empty.
TEST(EstimateOffsets, OneWholeOffsetEverywhereGivesASearchableArea) {
  const test::Picture left = test::NoisePicture(64, 48, 5);
  for (const Offset shift : {Offset{4, 1}, Offset{-3, 0}}) {
    SCOPED_TRACE(testing::Message() << "offset " << shift.x << ", " << shift.y);
    WorkingState state;
    test::PutFrame(state, true, left);
    test::PutFrame(state, false, test::Shifted(left, shift.x, shift.y, 6));
    const OffsetEstimate e = EstimateOffsets(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_TRUE(Contains(e, shift.x));
    EXPECT_FALSE(e.farOffset.x == e.nearOffset.x && e.farOffset.y == e.nearOffset.y) << e.notice;
  }
}

// A vertical offset of under half a pixel either way that changes across
// the frame, as real rigs leave: the rows of the area cover it, and the
// notice says why; a constant vertical offset keeps one row (above).
TEST(EstimateOffsets, SubpixelVerticalSpreadWidensTheRows) {
  WorkingState state;
  const double dx = 9;
  auto wobble = [](double x) { return 0.45 * std::sin(2 * M_PI * x / 80.0); };
  Paint(state, false, 320, 240, Textured(7));
  Paint(state, true, 320, 240,
        [&](double x, double y, int c) { return Texture(x - dx, y - wobble(x - dx), c, 7); });
  const OffsetEstimate e = EstimateOffsets(state);
  ASSERT_TRUE(e.found) << e.notice;
  EXPECT_EQ(std::min(e.farOffset.y, e.nearOffset.y), -1);
  EXPECT_EQ(std::max(e.farOffset.y, e.nearOffset.y), 1);
  EXPECT_GT(e.rowSpread, 0.5);
  EXPECT_NE(e.notice.find("строки от -1 до 1"), std::string::npos) << e.notice;
  EXPECT_TRUE(Contains(e, 9));
}

// A nearer rectangle in front of a background: far is the background's
// offset and near the rectangle's, each with a small margin.
TEST(EstimateOffsets, TwoPlanesGiveBothEnds) {
  struct Case {
    int far, near;
  };
  const Case cases[] = {{8, 30}, {-4, 15}, {40, 90}};
  WorkingState state;
  const int width = 400, height = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "planes at " << c.far << " and " << c.near);
    auto inFront = [](double x, double y) { return x >= 120 && x < 280 && y >= 80 && y < 220; };
    Paint(state, false, width, height, [&](double x, double y, int ch) {
      return inFront(x, y) ? Texture(x, y, ch, 11) : Texture(x, y, ch, 12);
    });
    Paint(state, true, width, height, [&](double x, double y, int ch) {
      return inFront(x - c.near, y) ? Texture(x - c.near, y, ch, 11) : Texture(x - c.far, y, ch, 12);
    });
    const OffsetEstimate e = EstimateOffsets(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_LE(e.farOffset.x, c.far);
    EXPECT_GE(e.nearOffset.x, c.near);
    const int margin = 2 + (c.near - c.far) / 5;
    EXPECT_GE(e.farOffset.x, c.far - margin);
    EXPECT_LE(e.nearOffset.x, c.near + margin);
    EXPECT_EQ(e.farOffset.y, 0);
    EXPECT_EQ(e.nearOffset.y, 0);
    EXPECT_NEAR(e.farMatch.leftX - e.farMatch.rightX, c.far, 1);
    EXPECT_NEAR(e.nearMatch.leftX - e.nearMatch.rightX, c.near, 1);
  }
}

// The same, the nearer rectangle faint enough that the features gather on
// the background, and the rows off by about half a pixel (0.3 to 0.7 across
// the frame), which the area's two rows stand for: the near end still comes
// from block matching, as it does with one row.
TEST(EstimateOffsets, FaintNearPlaneIsFoundOnTwoRows) {
  WorkingState state;
  const int width = 400, height = 300, far = 8, near = 14;
  auto inFront = [](double x, double y) { return x >= 120 && x < 280 && y >= 80 && y < 220; };
  auto faint = [](double x, double y, int ch) {
    return static_cast<std::int16_t>(128 + (Texture(x, y, ch, 11) - 128) / 5);
  };
  auto rise = [&](double x) { return 0.3 + 0.4 * x / width; };
  Paint(state, false, width, height,
        [&](double x, double y, int ch) { return inFront(x, y) ? faint(x, y, ch) : Texture(x, y, ch, 12); });
  Paint(state, true, width, height, [&](double x, double y, int ch) {
    const double up = y - rise(x);
    return inFront(x - near, up) ? faint(x - near, up, ch) : Texture(x - far, up, ch, 12);
  });
  const OffsetEstimate e = EstimateOffsets(state);
  ASSERT_TRUE(e.found) << e.notice;
  EXPECT_EQ(std::abs(e.nearOffset.y - e.farOffset.y), 1) << e.notice;
  EXPECT_LE(e.farOffset.x, far);
  EXPECT_GE(e.nearOffset.x, near) << e.notice;
}

std::vector<std::int16_t> LeftPixels(const WorkingState& state) {
  const std::size_t n = WorkingState::FrameIndex(state.FrameWidth, 0, 0);
  return {state.LeftFrame.get(), state.LeftFrame.get() + n};
}

// The left frame of a pair with offset (d, 0), turned by `degrees` and
// scaled by `scale` about its middle.
void TurnedPair(WorkingState& state, int width, int height, int d, double degrees, double scale) {
  Paint(state, false, width, height, Textured(21));
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  const double turn = degrees * M_PI / 180.0;
  Paint(state, true, width, height, [&](double x, double y, int c) {
    const double u = (x - cx) / scale, v = (y - cy) / scale;
    return Texture(std::cos(turn) * u - std::sin(turn) * v + cx - d,
                   std::sin(turn) * u + std::cos(turn) * v + cy, c, 21);
  });
}

TEST(AlignAndEstimate, TurnedOrScaledLeftFrameIsAligned) {
  struct Case {
    double degrees, scale;
  };
  const Case cases[] = {{1.0, 1.0}, {-0.7, 1.0}, {0.0, 1.01}, {0.5, 0.99}, {2.0, 1.02}};
  WorkingState state;
  const int d = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << "°, scale " << c.scale);
    TurnedPair(state, 400, 300, d, c.degrees, c.scale);
    // Unaligned, the vertical offsets spread over several rows.
    const OffsetEstimate before = EstimateOffsets(state);
    ASSERT_TRUE(before.found) << before.notice;
    EXPECT_GE(std::abs(before.nearOffset.y - before.farOffset.y), 2);

    const OffsetEstimate e = AlignAndEstimate(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_TRUE(e.aligned);
    EXPECT_LE(std::abs(e.nearOffset.y - e.farOffset.y), 1);
    EXPECT_TRUE(Contains(e, d));
    EXPECT_LE(e.nearOffset.x - e.farOffset.x, 6);
    // The frame written back is aligned: estimating again finds one row.
    const OffsetEstimate again = EstimateOffsets(state);
    ASSERT_TRUE(again.found);
    EXPECT_LE(std::abs(again.nearOffset.y - again.farOffset.y), 1);
    EXPECT_EQ(state.FrameWidth, 400);
    EXPECT_EQ(state.FrameHeight, 300);
  }
}

TEST(AlignAndEstimate, PairWithoutTurnIsLeftAlone) {
  WorkingState state;
  ShiftedPair(state, 320, 240, {9, 2});
  const std::vector<std::int16_t> before = LeftPixels(state);
  const OffsetEstimate e = AlignAndEstimate(state);
  ASSERT_TRUE(e.found) << e.notice;
  EXPECT_FALSE(e.aligned);
  EXPECT_EQ(e.farOffset.y, 2);
  EXPECT_EQ(LeftPixels(state), before);
}

// A second shot taken after turning the camera: its rows tilt differently
// across the frame (keystone), which --align warps back, so that the area
// keeps to one or two rows.  The offsets at the frame's middle keep the
// size they have in the pair as shot: how far a turn moves every point
// alike depends on a focal length the program can only assume.
TEST(AlignAndEstimate, TurnedCameraIsWarpedBack) {
  struct Case {
    double yaw, pitch;
  };
  const Case cases[] = {{2, 0}, {-2, 0}, {1.5, 1}, {1, 0}};
  const int width = 400, height = 300;
  WorkingState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
    const cv::Matx33d back =
        CameraTurn{c.yaw, c.pitch, 0, 1}.Map(width, height, AssumedFocal(width, height)).inv();
    Paint(state, false, width, height, Textured(7));
    Paint(state, true, width, height, [&](double x, double y, int ch) {
      const cv::Vec3d level = back * cv::Vec3d(x, y, 1);
      return Texture(level[0] / level[2] - 12, level[1] / level[2], ch, 7);
    });
    const OffsetEstimate e = AlignAndEstimate(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_TRUE(e.aligned);
    EXPECT_NE(e.notice.find("поворот камеры между снимками исправлен"), std::string::npos) << e.notice;
    EXPECT_LE(std::abs(e.nearOffset.y - e.farOffset.y), 1) << e.notice;
    const double middleX = (width - 1) / 2.0, middleY = (height - 1) / 2.0;
    const cv::Vec3d level = back * cv::Vec3d(middleX, middleY, 1);
    const double middleOffset = middleX - (level[0] / level[2] - 12);
    EXPECT_GT(std::fabs(middleOffset - 12), 5);
    EXPECT_TRUE(Contains(e, static_cast<int>(std::lround(middleOffset)))) << middleOffset << ": " << e.notice;
  }
}

// Rows off by a fraction of a pixel that changes across the frame, as a
// real rig or a camera turn warped back leaves them: the search would need
// extra rows, or miss; --align moves the left frame's rows by that fraction,
// and the area keeps one row.
TEST(AlignAndEstimate, RowsOffByAFractionAreMovedOntoTheirRows) {
  const int width = 400, height = 300;
  WorkingState state;
  auto rise = [&](double x) { return 0.35 + 0.3 * x / width; };
  Paint(state, false, width, height, Textured(7));
  Paint(state, true, width, height,
        [&](double x, double y, int c) { return Texture(x - 12, y - rise(x - 12), c, 7); });
  const OffsetEstimate before = EstimateOffsets(state);
  ASSERT_TRUE(before.found) << before.notice;
  EXPECT_GT(std::abs(before.nearOffset.y - before.farOffset.y), 0) << before.notice;

  const OffsetEstimate e = AlignAndEstimate(state);
  ASSERT_TRUE(e.found) << e.notice;
  EXPECT_TRUE(e.aligned);
  EXPECT_NE(e.notice.find("строки подогнаны с точностью до доли точки"), std::string::npos) << e.notice;
  EXPECT_EQ(e.nearOffset.y, e.farOffset.y) << e.notice;
  EXPECT_TRUE(Contains(e, 12)) << e.notice;
  const OffsetEstimate again = EstimateOffsets(state);
  ASSERT_TRUE(again.found);
  EXPECT_EQ(again.nearOffset.y, again.farOffset.y) << again.notice;
  EXPECT_EQ(again.rowSpread, 0) << again.notice;
}

// Whether the area holds the offset (truthX, 0).
bool HoldsOffset(const OffsetEstimate& e, int truthX) {
  return Contains(e, truthX) && std::min(e.farOffset.y, e.nearOffset.y) <= 0 &&
         0 <= std::max(e.farOffset.y, e.nearOffset.y);
}

// Pictures with nothing to match: a refusal that says how many matches
// there were and leaves the state alone, or else an area that can be searched.
TEST(EstimateOffsets, UnusablePairsAreRefusedOrGiveSearchableAreas) {
  struct Case {
    const char* name;
    int width, height;
    Painter left, right;
    bool mustRefuse;
    int truthX = 0;  // where an area is found, it holds (truthX, 0)
  };
  auto flat = [](double, double, int c) { return static_cast<std::int16_t>(60 + 40 * c); };
  auto noise = [](std::uint32_t seed) {
    return [seed](double x, double y, int c) {
      return static_cast<std::int16_t>(
          Lattice(static_cast<long long>(x), static_cast<long long>(y), seed + c) * 255);
    };
  };
  // The same stripes everywhere: every feature has many look-alikes, and
  // no area could be told from another.
  auto stripes = [](double shift) {
    return [shift](double x, double, int) {
      return static_cast<std::int16_t>(std::fmod(x - shift + 800, 8) < 4 ? 30 : 220);
    };
  };
  const Case cases[] = {
      {"blank", 200, 150, flat, flat, true},
      {"1 x 1", 1, 1, Textured(3), Textured(3), true},
      {"2048 x 1", 2048, 1, Textured(3), Textured(3, 5), true},
      {"8 x 8", 8, 8, Textured(3), Textured(3, 1), true},
      {"unrelated noise", 240, 180, noise(1), noise(2), true},
      {"unrelated textures", 320, 240, Textured(4), Textured(5), true},
      {"stripes", 240, 180, stripes(0), stripes(3), true},
      {"tiny texture 24 x 20", 24, 20, Textured(6), Textured(6, 2), false, -2},
  };
  WorkingState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Paint(state, false, c.width, c.height, c.right);
    Paint(state, true, c.width, c.height, c.left);
    state.FarX = 3, state.FarY = 4, state.NearX = 5, state.NearY = 6;
    const std::vector<std::int16_t> before = LeftPixels(state);
    const OffsetEstimate e = AlignAndEstimate(state);
    if (c.mustRefuse) {
      EXPECT_FALSE(e.found) << e.notice;
    }
    if (e.found) {
      EXPECT_LE(Distance(e.nearOffset.x - e.farOffset.x, e.nearOffset.y - e.farOffset.y), kLongestSearch);
      EXPECT_TRUE(HoldsOffset(e, c.truthX)) << "area " << e.farOffset.x << "," << e.farOffset.y << " .. "
                                            << e.nearOffset.x << "," << e.nearOffset.y;
      continue;
    }
    EXPECT_NE(e.notice.find("Смещения не найдены"), std::string::npos) << e.notice;
    EXPECT_NE(e.notice.find(std::to_string(e.matches)), std::string::npos) << e.notice;
    EXPECT_EQ(LeftPixels(state), before);
    EXPECT_EQ(state.FarX, 3);
    EXPECT_EQ(state.FarY, 4);
    EXPECT_EQ(state.NearX, 5);
    EXPECT_EQ(state.NearY, 6);
    EXPECT_EQ(state.FrameWidth, c.width);
  }
}

TEST(EstimateOffsets, FramesOfDifferentSizesAreRefused) {
  WorkingState state;
  ShiftedPair(state, 320, 240, {4, 0});
  state.LeftSize = {300, 240};
  const OffsetEstimate e = EstimateOffsets(state);
  EXPECT_FALSE(e.found);
  EXPECT_NE(e.notice.find("300 × 240"), std::string::npos) << e.notice;
}

// A spread wider than the longest search: the widest allowed area, placed
// where most matches are.
TEST(EstimateOffsets, TooWideSpreadIsNarrowedToTheLongestSearch) {
  WorkingState state;
  const int width = 900, height = 300;
  auto inFront = [](double x, double) { return x >= 400 && x < 700; };
  Paint(state, false, width, height, [&](double x, double y, int ch) {
    return inFront(x, y) ? Texture(x, y, ch, 31) : Texture(x, y, ch, 32);
  });
  Paint(state, true, width, height, [&](double x, double y, int ch) {
    return inFront(x - 200, y) ? Texture(x - 200, y, ch, 31) : Texture(x, y, ch, 32);
  });
  const OffsetEstimate e = EstimateOffsets(state);
  ASSERT_TRUE(e.found) << e.notice;
  EXPECT_TRUE(e.clipped);
  EXPECT_EQ(Distance(e.nearOffset.x - e.farOffset.x, e.nearOffset.y - e.farOffset.y), kLongestSearch);
  EXPECT_NE(e.notice.find("148"), std::string::npos) << e.notice;
  // The background has most of the matches.
  EXPECT_TRUE(Contains(e, 0));
}

// The real pairs: the area holds the true offsets of nearly every pixel
// that can be matched.
TEST(EstimateOffsets, RealPairsGiveTheirTrueRange) {
  const std::filesystem::path root = test::StereoDir();
  if (root.empty()) GTEST_SKIP() << "no real stereo pairs beside the clone";
  WorkingState state;
  for (const test::Scene& scene : test::kScenes) {
    SCOPED_TRACE(scene.name);
    ASSERT_TRUE(test::LoadScenePair(state, root / scene.name));
    const OffsetEstimate e = EstimateOffsets(state);
    ASSERT_TRUE(e.found) << e.notice;
    EXPECT_EQ(e.farOffset.y, 0);
    EXPECT_EQ(e.nearOffset.y, 0);
    EXPECT_LE(Distance(e.nearOffset.x - e.farOffset.x, 0), kLongestSearch);
    const test::Truth truth = test::ReadTruth(root / scene.name, scene.scale);
    long visible = 0, outside = 0;
    for (std::size_t i = 0; i < truth.disparity.size(); ++i) {
      if (truth.mask[i] != 255) continue;
      ++visible;
      const double d = static_cast<double>(truth.disparity[i]) / scene.scale;
      if (d < e.farOffset.x - 0.5 || d > e.nearOffset.x + 0.5) ++outside;
    }
    // A range longer than the longest search leaves out its fringes.
    const bool wide = scene.nearX - scene.farX > kLongestSearch;
    EXPECT_LT(static_cast<double>(outside) / visible, wide ? 0.05 : 0.02)
        << "area " << e.farOffset.x << " .. " << e.nearOffset.x;
  }
}

}  // namespace
}  // namespace zorn
