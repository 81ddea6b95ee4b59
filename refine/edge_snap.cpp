#include "refine/edge_snap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "search/tbb_handoff.h"

namespace zorn::refine {
namespace {

// The columns of one row within `reach` of a jump of more than `jump`.
void NearJumps(const float* row, int width, const EdgeParams& params, std::vector<std::uint8_t>& near) {
  std::fill(near.begin(), near.end(), 0);
  for (int x = 0; x + 1 < width; ++x) {
    if (!(std::fabs(row[x + 1] - row[x]) > params.jump)) continue;
    const int from = std::max(0, x - params.reach), to = std::min(width - 1, x + 1 + params.reach);
    std::fill(near.begin() + from, near.begin() + to + 1, 1);
  }
}

// The weighted median of the finite offsets around a pixel: the first in
// order of value at which the weights reach half their sum.  The weights
// are summed by whole offsets first, so that only the samples of the one
// whole offset where half is reached need sorting.
class WeightedMedian {
 public:
  // `weightOf` is the weight of each colour distance; the finite offsets
  // lie within the whole offsets lowest .. lowest + buckets - 1.
  WeightedMedian(const FramePlanes& right, const std::vector<float>& fitted, const EdgeParams& params,
                 const std::vector<double>& weightOf, float lowest, int buckets)
      : right_(right),
        fitted_(fitted),
        params_(params),
        weightOf_(weightOf),
        lowest_(lowest),
        bucketWeight_(static_cast<std::size_t>(buckets), 0.0) {}

  float At(int x, int y) {
    const Spread spread = Gather(x, y);
    // The whole offset at which the running sum reaches half.
    double below = 0;
    int crossing = spread.first;
    while (crossing < spread.last && below + bucketWeight_[crossing] < spread.total / 2)
      below += bucketWeight_[crossing++];
    std::fill(bucketWeight_.begin() + spread.first, bucketWeight_.begin() + spread.last + 1, 0.0);
    inside_.clear();
    for (const Sample& sample : samples_)
      if (sample.bucket == crossing) inside_.push_back(sample);
    std::sort(inside_.begin(), inside_.end(), [](const Sample& a, const Sample& b) {
      return a.value < b.value || (a.value == b.value && a.weight < b.weight);
    });
    for (const Sample& sample : inside_)
      if ((below += sample.weight) >= spread.total / 2) return sample.value;
    return inside_.back().value;
  }

 private:
  struct Sample {
    float value;
    double weight;
    int bucket;
  };
  struct Spread {
    double total = 0;
    int first = 0, last = -1;  // the whole offsets the samples lie in
  };

  // The finite offsets around (x, y) and their weights, summed by whole
  // offsets too.
  Spread Gather(int x, int y) {
    const int w = right_.Width(), h = right_.Height();
    samples_.clear();
    Spread spread{0, static_cast<int>(bucketWeight_.size()), -1};
    const int own[3] = {right_.Colour(0, y)[x], right_.Colour(1, y)[x], right_.Colour(2, y)[x]};
    for (int v = y - params_.radius; v <= y + params_.radius; ++v) {
      const int cv = std::clamp(v, 0, h - 1);
      const std::int16_t* plane[3] = {right_.Colour(0, cv), right_.Colour(1, cv), right_.Colour(2, cv)};
      const float* row = fitted_.data() + static_cast<std::size_t>(cv) * w;
      for (int u = x - params_.radius; u <= x + params_.radius; ++u) {
        const int cu = std::clamp(u, 0, w - 1);
        if (!std::isfinite(row[cu])) continue;
        const int distance = std::abs(plane[0][cu] - own[0]) + std::abs(plane[1][cu] - own[1]) +
                             std::abs(plane[2][cu] - own[2]);
        const double weight = weightOf_[static_cast<std::size_t>(distance)];
        const int bucket = static_cast<int>(std::floor(row[cu]) - lowest_);
        samples_.push_back({row[cu], weight, bucket});
        bucketWeight_[bucket] += weight;
        spread.first = std::min(spread.first, bucket), spread.last = std::max(spread.last, bucket);
        spread.total += weight;
      }
    }
    return spread;
  }

  const FramePlanes& right_;
  const std::vector<float>& fitted_;
  const EdgeParams& params_;
  const std::vector<double>& weightOf_;
  float lowest_;
  std::vector<double> bucketWeight_;
  std::vector<Sample> samples_, inside_;
};

}  // namespace

void SnapToEdges(const FramePlanes& right, std::span<float> fitted, std::vector<std::uint8_t>& moved,
                 const EdgeParams& params) {
  const int w = right.Width(), h = right.Height();
  const std::vector<float> before(fitted.begin(), fitted.end());
  moved.assign(before.size(), 0);
  std::vector<double> weightOf(3 * 256 * 2);
  for (std::size_t d = 0; d < weightOf.size(); ++d)
    weightOf[d] = std::exp(-static_cast<double>(d) / params.colourScale);
  float low = std::numeric_limits<float>::infinity(), high = -low;
  for (const float value : before)
    if (std::isfinite(value)) low = std::min(low, value), high = std::max(high, value);
  if (low > high) return;
  const int buckets = static_cast<int>(std::floor(high) - std::floor(low)) + 1;
  MarkedParallelFor(h, 8, [&](int top, int bottom) {
    std::vector<std::uint8_t> near(static_cast<std::size_t>(w));
    WeightedMedian median(right, before, params, weightOf, std::floor(low), buckets);
    for (int y = top; y != bottom; ++y) {
      const std::size_t start = static_cast<std::size_t>(y) * w;
      NearJumps(before.data() + start, w, params, near);
      for (int x = 0; x < w; ++x) {
        if (!near[x] || !std::isfinite(before[start + x])) continue;
        const float value = median.At(x, y);
        if (std::fabs(value - before[start + x]) <= params.least) continue;
        fitted[start + x] = value;
        moved[start + x] = 1;
      }
    }
  });
}

}  // namespace zorn::refine
