#include "vertical_spread.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zorn {
namespace {

// A patch 9 x 9 around each point; the left one moved by up to a pixel
// each way.
constexpr int kHalf = 4;
constexpr int kReach = 1;

// Sum of squared differences of the patches, the left one moved by (dx, dy)
// in the view.
double PatchCost(const cv::Mat& left, const cv::Mat& right, cv::Point l, cv::Point r, int dx, int dy) {
  double sum = 0;
  for (int row = -kHalf; row <= kHalf; ++row) {
    const std::uint8_t* a = left.ptr<std::uint8_t>(l.y + dy + row) + l.x + dx;
    const std::uint8_t* b = right.ptr<std::uint8_t>(r.y + row) + r.x;
    for (int column = -kHalf; column <= kHalf; ++column) {
      const double d = static_cast<double>(a[column]) - b[column];
      sum += d * d;
    }
  }
  return sum;
}

bool Inside(const cv::Mat& grey, cv::Point p, int reach) {
  return p.x - kHalf - reach >= 0 && p.x + kHalf + reach < grey.cols && p.y - kHalf - reach >= 0 &&
         p.y + kHalf + reach < grey.rows;
}

// The fraction of a pixel along the view's x (the frame's vertical) by which
// the left patch matches best beyond the whole shift between the points:
// the lowest point of a quadratic surface fitted to the costs of the nine
// shifts, so that a horizontal fraction on a slanted edge does not pass
// for a vertical one.  Nothing where the surface has no lowest point within
// the shifts, as on an edge or a flat patch.
std::optional<double> FineShift(const cv::Mat& left, const cv::Mat& right, cv::Point l, cv::Point r) {
  double b = 0, c = 0, d = 0, e = 0, f = 0;
  for (int dy = -kReach; dy <= kReach; ++dy)
    for (int dx = -kReach; dx <= kReach; ++dx) {
      const double z = PatchCost(left, right, l, r, dx, dy);
      b += dx * z / 6.0;
      c += dy * z / 6.0;
      e += dx * dy * z / 4.0;
      d += (dx * dx - 2.0 / 3.0) * z / 2.0;
      f += (dy * dy - 2.0 / 3.0) * z / 2.0;
    }
  // z = a + b x + c y + d x^2 + e x y + f y^2: lowest where its slope is 0.
  const double det = 4 * d * f - e * e;
  if (d <= 0 || f <= 0 || det <= 0) return std::nullopt;
  const double x = (e * c - 2 * f * b) / det;
  const double y = (e * b - 2 * d * c) / det;
  if (std::fabs(x) > kReach || std::fabs(y) > kReach) return std::nullopt;
  return x;
}

}  // namespace

std::vector<FineOffset> FineVerticalOffsets(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                            const std::vector<PointPair>& pairs) {
  std::vector<FineOffset> offsets;
  for (const PointPair& m : pairs) {
    // In the columns view x is the frame's y and y the frame's x.
    const cv::Point l(static_cast<int>(std::lround(m.leftY * factor)),
                      static_cast<int>(std::lround(m.leftX * factor)));
    const cv::Point r(static_cast<int>(std::lround(m.rightY * factor)),
                      static_cast<int>(std::lround(m.rightX * factor)));
    if (!Inside(leftGrey, l, kReach) || !Inside(rightGrey, r, 0)) continue;
    if (const auto fine = FineShift(leftGrey, rightGrey, l, r))
      offsets.push_back({m.leftX, m.leftY, (l.x - r.x + *fine) / factor});
  }
  return offsets;
}

bool RowField::Solve(const std::vector<const FineOffset*>& points) {
  cv::Mat normal = cv::Mat::zeros(kTerms, kTerms, CV_64F), right = cv::Mat::zeros(kTerms, 1, CV_64F);
  for (const FineOffset* p : points) {
    const auto t = Terms(p->leftX, p->leftY);
    for (int i = 0; i < kTerms; ++i) {
      right.at<double>(i) += t[i] * p->offsetY;
      for (int j = 0; j < kTerms; ++j) normal.at<double>(i, j) += t[i] * t[j];
    }
  }
  cv::Mat solved;
  if (!cv::solve(normal, right, solved, cv::DECOMP_CHOLESKY)) return false;
  for (int i = 0; i < kTerms; ++i) k_[i] = solved.at<double>(i);
  return true;
}

bool RowField::Fit(const std::vector<FineOffset>& fine, int least) {
  std::vector<const FineOffset*> kept;
  for (const FineOffset& f : fine) kept.push_back(&f);
  if (static_cast<int>(kept.size()) < std::max(least, kTerms) || !Solve(kept)) return false;
  std::vector<double> misses;
  for (const FineOffset* p : kept) misses.push_back(std::fabs(p->offsetY - At(p->leftX, p->leftY)));
  std::nth_element(misses.begin(), misses.begin() + misses.size() / 2, misses.end());
  const double within = 3 * misses[misses.size() / 2];
  std::erase_if(kept,
                [&](const FineOffset* p) { return std::fabs(p->offsetY - At(p->leftX, p->leftY)) > within; });
  return static_cast<int>(kept.size()) >= std::max(least, kTerms) && Solve(kept);
}

}  // namespace zorn
