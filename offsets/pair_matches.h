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
  // ORB: a stereo pair has one scale in both frames, so a short pyramid
  // keeps the corners on the fine levels, where their positions are exact;
  // a low corner threshold finds enough of them in dim or soft pictures.
  float orbScale = 1.2f;
  int orbLevels = 2;
  int orbEdge = 15;  // the border left out, and the patch described
  int orbFastThreshold = 10;
  // Features of each frame in the first, all-pairs match.
  int strongest = 600;
  float ratio = 0.8f;
  // A match must lie this close (working pixels) to the row model.
  double rowTolerance = 1.5;
  // The row model by RANSAC over three matches: at most this many rounds,
  // fewer once three agreeing matches are drawn at this confidence, then
  // refitted on every agreeing match this many times.
  int ransacRounds = 500;
  double ransacConfidence = 0.999;
  int refitPasses = 2;
  // A match must have a neighbour whose horizontal offset is this close.
  bool neighbourCheck = true;
  double neighbourTolerance = 2.0;
  // The rows are widened where the matches' vertical offsets between these
  // shares of them spread over more than this many pixels.
  double rowSpreadShare = 0.1;
  double rowSpreadAbove = 0.5;
  // The ends of the horizontal offsets, as shares of the sorted matches.
  double lowShare = 0.01;
  double highShare = 0.99;
  // and never fewer matches than this beyond an end: a few false matches
  // of a pair with few features would stretch the area.  Yet never more
  // than this share of them, or the ends of a pair with barely enough
  // matches would meet.
  int leastAtEnd = 8;
  double mostAtEnd = 0.05;
  // The ends are widened by marginPixels + marginShare * (their distance),
  // then rounded to the nearest whole offset: a pixel half a step beyond
  // an end is still matched within the one pixel a depth may be off.  The
  // measurements behind the choice are in offsets/README.md.
  double marginPixels = 0.0;
  double marginShare = 0.03;
  int minMatches = 12;
  // Alignment: rounds of matching and warping, and the resampling.
  int alignRounds = 2;
  int interpolation = 2;  // cv::INTER_CUBIC
  // Keystone: a camera turn that tilts the rows by more than this many
  // pixels across the frame is warped back, unless it is larger than a
  // hand-held second shot takes (degrees about any axis).  Calibrated rigs
  // leave patterns near a pixel that no turn made (KITTI 2012's 000070,
  // 1.1 px; warped back as one it loses 3 points), a turn of 1 degree
  // tilts the rows of a 384-pixel frame by 1.35 px.
  double keystoneAbove = 1.2;
  double keystoneLimit = 10.0;
  // Widen the ends to what block matching of small grey copies finds.
  bool dense = true;
  int denseSide = 320;
  double denseShare = 0.005;
  // How far past the features' ends, as a share of their spread, and at
  // least this many pixels.
  double denseReach = 0.5;
  double denseMinReach = 8.0;
  // OpenCV's StereoBM on the grey copies: block side, uniqueness ratio,
  // speckle window and range, and the fewest matched pixels worth trusting.
  int denseBlock = 9;
  int denseUniqueness = 15;
  int denseSpeckleWindow = 50;
  int denseSpeckleRange = 2;
  int denseMinPixels = 100;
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
ConsistentMatches ConsistentPairs(const cv::Mat& leftGrey, const Features& right, double factor,
                                  const OffsetTuning& tuning);
ConsistentMatches ConsistentPairs(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                  const OffsetTuning& tuning);

// The right frame as every estimate of a pair reads it: aligning warps the
// left frame and matches it again, while the right one stays as loaded, so
// its grey copy and its features are taken once.
struct RightView {
  RightView(const cv::Mat& columns, int width, int height, const OffsetTuning& tuning);
  double factor;
  cv::Mat grey;
  Features features;
};

// The whole estimate on two frame views.
// A match's vertical offset to a fraction of a pixel, where its left point is.
struct FineOffset {
  double leftX = 0, leftY = 0, offsetY = 0;
};

struct PairEstimate {
  OffsetEstimate estimate;
  RowModel model;
  std::vector<PointPair> pairs;  // the consistent matches
  std::vector<FineOffset> fine;  // those of them followed to a fraction of a pixel
  cv::Mat left;                  // the left frame (columns view) they were found on
};
PairEstimate EstimateOnColumns(const cv::Mat& left, const RightView& right, int width, int height,
                               const OffsetTuning& tuning);

OffsetEstimate EstimateOffsets(const WorkingState& state, const OffsetTuning& tuning);
OffsetEstimate AlignAndEstimate(WorkingState& state, const OffsetTuning& tuning);

}  // namespace zorn
