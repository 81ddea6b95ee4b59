#pragma once
// How far the matches' own vertical offsets spread, to a fraction of a
// pixel.  Features sit on whole pixels of their pyramid level, so their
// positions say little below a pixel; the rows around each match are
// compared instead, and a parabola through the three costs nearest the
// best row gives the fraction.

#include <array>
#include <opencv2/core.hpp>
#include <vector>

#include "pair_matches.h"

namespace zorn {

// The vertical offset of each match that both grey views (columns view,
// shrunk by `factor`) hold whole around it, in frame pixels; matches too
// near an edge or on a flat patch are left out.
std::vector<FineOffset> FineVerticalOffsets(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                            const std::vector<PointPair>& pairs);

// The vertical offset over the frame: a quadratic surface in x and y,
// measured from the frame's middle in frame sizes.  Real rigs leave rows
// that are not one plane: the two cameras' lenses corrected a little
// differently.
class RowField {
 public:
  RowField() = default;
  RowField(int width, int height) : width_(width), height_(height) {}
  double At(double x, double y) const;
  // The same field less `rows` everywhere.
  void Lower(double rows) { k_[0] -= rows; }
  // Least squares through the fine offsets, then again without those
  // further than three median misses from the first (false matches,
  // patches on an edge); false with fewer than `least` offsets.
  bool Fit(const std::vector<FineOffset>& fine, int least);

 private:
  static constexpr int kTerms = 6;
  std::array<double, kTerms> Terms(double x, double y) const;
  bool Solve(const std::vector<const FineOffset*>& points);
  double width_ = 1, height_ = 1;
  std::array<double, kTerms> k_{};
};

// Inline: a warp by the field reads it at every pixel of the frame.
inline std::array<double, RowField::kTerms> RowField::Terms(double x, double y) const {
  const double u = x / width_ - 0.5, v = y / height_ - 0.5;
  return {1, u, v, u * u, u * v, v * v};
}

inline double RowField::At(double x, double y) const {
  const auto terms = Terms(x, y);
  double sum = 0;
  for (int i = 0; i < kTerms; ++i) sum += k_[i] * terms[i];
  return sum;
}

}  // namespace zorn
