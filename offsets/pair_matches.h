#pragma once
// The steps behind the estimate, open to the benchmark so that the choices
// below can be measured against each other.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "offsets/estimate_offsets.h"
#include "state/working_state.h"

namespace zorn {

enum class FeatureKind { Orb, Akaze, Sift };

struct OffsetTuning {
  FeatureKind kind = FeatureKind::Orb;
  // Frames longer than this are matched on a copy shrunk to it.
  int workingSide = 1024;
  int features = 2000;
  // Features of each frame in the first, all-pairs match.
  int strongest = 600;
  float ratio = 0.8f;
  // A match must lie this close (working pixels) to the row model.
  double rowTolerance = 1.5;
  // A match must have a neighbour whose horizontal offset is this close.
  bool neighbourCheck = true;
  double neighbourTolerance = 2.0;
  // The ends of the horizontal offsets, as shares of the sorted matches.
  double lowShare = 0.01;
  double highShare = 0.99;
  // The ends are widened by marginPixels + marginShare * (their distance),
  // then rounded to the nearest whole offset: a pixel half a step beyond
  // an end is still matched within the one pixel a depth may be off.
  // Measured on the eight real pairs whose range fits one search
  // (bench/offsets_bench, bad pixels of the fast engine against the
  // suggested offsets, worst pair): 0 % +0.31 pp, 3 % +0.33 pp, 6 % +0.55
  // pp, 10 % +1.78 pp (sawtooth), 1 pixel +0.56 pp.  On short ranges every
  // extra candidate is a chance to go wrong, so the margin is small; 3 %
  // rather than none because the nearest things are the least often
  // matched, and on the two large pairs it takes the near end 3 to 4
  // pixels closer to the truth at no cost on the others.
  double marginPixels = 0.0;
  double marginShare = 0.03;
  int minMatches = 12;
  // Alignment: rounds of matching and warping, and the resampling.
  int alignRounds = 2;
  int interpolation = 2;  // cv::INTER_CUBIC
  // Widen the ends to what block matching of small grey copies finds.
  bool dense = true;
  int denseSide = 320;
  double denseShare = 0.005;
  // How far past the features' ends, as a share of their spread.
  double denseReach = 0.5;
};

// A feature in both frames: x from the left column, y up from the bottom
// row, both from 0, in frame pixels.
struct PointPair {
  float leftX, leftY, rightX, rightY;
  float OffsetX() const { return leftX - rightX; }
  float OffsetY() const { return leftY - rightY; }
};

// The right frame's row of a left-frame point: yR = p xL + q yL + r.
// Frames that differ only by horizontal parallax have (0, 1, 0), a constant
// vertical shift (0, 1, -k).
struct RowModel {
  double p = 0.0, q = 1.0, r = 0.0;
  double RightY(double leftX, double leftY) const { return p * leftX + q * leftY + r; }
  // The vertical offset of a point of the left frame.
  double OffsetY(double leftX, double leftY) const { return leftY - RightY(leftX, leftY); }
};

// A frame as OpenCV sees it without a copy: 16-bit BGR, one row per column
// of the frame and the bottom row first, so the rows are the frame's own
// columns.  Features do not mind the picture being mirrored about its
// diagonal, and offsets come out directly in the frame's numbers.
cv::Mat FrameColumns(const std::int16_t* frame, int width, int height);
// 8-bit grey of such a view, shrunk by `factor` (at most 1).
cv::Mat GreyColumns(const cv::Mat& columns, double factor);

struct Features {
  std::vector<cv::KeyPoint> points;
  cv::Mat descriptors;
};
Features DetectFeatures(const cv::Mat& grey, const OffsetTuning& tuning);

// Ratio-tested matches of the strongest features against each other, in
// frame pixels: enough to find the rows, few enough to compare all pairs.
std::vector<PointPair> MatchStrongest(const Features& left, const Features& right, double factor,
                                      const OffsetTuning& tuning);

struct ConsistentMatches {
  std::vector<PointPair> pairs;
  RowModel model;
};
// The matches that agree with one row model (found by RANSAC over three
// matches) and, when asked, with a neighbour's horizontal offset.
ConsistentMatches KeepConsistent(const std::vector<PointPair>& pairs, double factor,
                                 const OffsetTuning& tuning);

// Every feature matched among those on its row alone whose horizontal
// offset lies within [lowX, highX], ratio-tested there and kept when the
// two features choose each other.
std::vector<PointPair> MatchAlongRows(const Features& left, const Features& right, const RowModel& model,
                                      double lowX, double highX, double factor, const OffsetTuning& tuning);

// All of it: features, rows, matches along them, the consistent ones.
ConsistentMatches ConsistentPairs(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                  const OffsetTuning& tuning);

// The whole estimate on two frame views.
struct PairEstimate {
  OffsetEstimate estimate;
  RowModel model;
};
PairEstimate EstimateOnColumns(const cv::Mat& left, const cv::Mat& right, int width, int height,
                               const OffsetTuning& tuning);

OffsetEstimate EstimateOffsets(const WorkingState& state, const OffsetTuning& tuning);
OffsetEstimate AlignAndEstimate(WorkingState& state, const OffsetTuning& tuning);

}  // namespace zorn
