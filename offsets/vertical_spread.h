#pragma once
// How far the matches' own vertical offsets spread, to a fraction of a
// pixel.  Features sit on whole pixels of their pyramid level, so their
// positions say little below a pixel; the rows around each match are
// compared instead, and a parabola through the three costs nearest the
// best row gives the fraction.

#include <opencv2/core.hpp>
#include <vector>

#include "pair_matches.h"

namespace zorn {

// The vertical offset of each match that both grey views (columns view,
// shrunk by `factor`) hold whole around it, in frame pixels; matches too
// near an edge or on a flat patch are left out.
std::vector<FineOffset> FineVerticalOffsets(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                            const std::vector<PointPair>& pairs);

// The plane offsetY = a + b x + c y through the fine offsets, fitted by
// least squares and fitted again without those further than three median
// misses from it (false matches, patches on an edge); false with fewer
// than `least` offsets.
struct RowPlane {
  double a = 0, b = 0, c = 0;
  double At(double x, double y) const { return a + b * x + c * y; }
};
bool FitRowPlane(const std::vector<FineOffset>& fine, int least, RowPlane& plane);

}  // namespace zorn
