#include "refine/row_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zorn::refine {

float ParabolaShift(int before, int best, int after) {
  if (before == kUnreachable || after == kUnreachable) return 0.0f;
  const int curve = before + after - 2 * best;
  if (curve <= 0) return 0.0f;
  const float shift = static_cast<float>(before - after) / (2.0f * static_cast<float>(curve));
  return std::clamp(shift, -0.5f, 0.5f);
}

std::uint16_t Confidence(const std::uint16_t* cost, int entries, int layerStride, int best) {
  int rival = kUnreachable;
  for (int e = 0; e < entries; ++e)
    if (e < best - 1 || e > best + 1 || e / layerStride != best / layerStride)
      rival = std::min<int>(rival, cost[e]);
  if (rival == kUnreachable) return 65535;
  const double margin = static_cast<double>(rival - cost[best]) / std::max(rival, 1);
  return static_cast<std::uint16_t>(
      kLeastMeasuredConfidence +
      std::lround(std::clamp(margin, 0.0, 1.0) * (65535 - kLeastMeasuredConfidence)));
}

RowChoice::RowChoice(const Geometry& geometry, Offset farOffset, bool checkLeft, int reach, bool fill)
    : g_(geometry),
      far_(farOffset),
      checkLeft_(checkLeft),
      reach_(reach),
      fill_(fill),
      keys_(static_cast<std::size_t>(geometry.width) + geometry.layerStride),
      valid_(static_cast<std::size_t>(geometry.width)) {}

void RowChoice::Choose(const std::uint16_t* sums, std::int32_t* entry, float* fitted,
                       std::uint16_t* confidence, std::uint8_t* checked) {
  const auto at = [&](int x) { return sums + static_cast<std::size_t>(x) * g_.entries; };
  const std::size_t entries = static_cast<std::size_t>(g_.entries);
  if (checkLeft_) {
    std::fill(keys_.begin(), keys_.end(), ~std::uint32_t{0});
    LeftKeys(sums, entries, g_.width, g_.layerStride, g_.countY, keys_.data());
  }
  BestEntries(sums, entries, g_.width, entry);
  for (int x = 0; x < g_.width; ++x) {
    const std::uint16_t* cost = at(x);
    const int best = entry[x];
    const int p = best % g_.layerStride;
    fitted[x] =
        static_cast<float>(g_.minX + p - 1) + ParabolaShift(cost[best - 1], cost[best], cost[best + 1]);
    bool valid = true;
    if (checkLeft_) {
      // A left column outside the frame has no view of its own to agree with.
      const int leftColumn = x + g_.minX + p - 1;
      const int leftBest = static_cast<int>(keys_[x + p] & 0xFFFF);
      valid = leftColumn >= 0 && leftColumn < g_.width && std::abs(leftBest - p) <= 1;
    }
    valid_[x] = valid;
    if (checked) checked[x] = valid;
    if (confidence)
      confidence[x] =
          valid ? Confidence(cost, g_.entries, g_.layerStride, best) : std::uint16_t{kFilledConfidence};
  }
  if (checkLeft_) {
    DropStrandedPasses(entry, confidence, checked);
    FillFromBackground(entry, fitted);
  }
  if (reach_ > 0) {
    const int first = 1 + reach_, last = g_.countX - reach_;
    const auto low = static_cast<float>(g_.minX + first - 1), high = static_cast<float>(g_.minX + last - 1);
    for (int x = 0; x < g_.width; ++x) {
      const int p = entry[x] % g_.layerStride;
      entry[x] += std::clamp(p, first, last) - p;
      fitted[x] = std::clamp(fitted[x], low, high);
    }
  }
  if (checkLeft_ && !fill_)
    for (int x = 0; x < g_.width; ++x)
      if (!valid_[x]) {
        fitted[x] = std::numeric_limits<float>::infinity();
        if (confidence) confidence[x] = 0;
      }
}

bool RowChoice::LeavesLeftView(int x, int source, const std::int32_t* entry) const {
  if (source < 0) return false;
  const int column = x + g_.OffsetOf(entry[source]).x;
  return source < x ? column >= g_.width : column < 0;
}

// Near a side of the frame, a surface's matches run out of the left view:
// its pixels there have no match, and the few among them whose wrong best
// happens to agree with the left view's pass the check by chance.  A
// run of passes shorter than kLeastEdgeRun where the surface beside it has
// left the view is taken as failed; a real surface behind it passes as a
// run.
void RowChoice::DropStrandedPasses(const std::int32_t* entry, std::uint16_t* confidence,
                                   std::uint8_t* checked) {
  const auto runFrom = [&](int x, int step) {
    const int offset = g_.OffsetOf(entry[x]).x;
    int end = x;
    while (end + step >= 0 && end + step < g_.width && valid_[end + step] &&
           std::abs(g_.OffsetOf(entry[end + step]).x - offset) <= 1)
      end += step;
    return end;
  };
  const auto drop = [&](int from, int to, int step) {
    for (int x = from;; x += step) {
      valid_[x] = 0;
      if (checked) checked[x] = 0;
      if (confidence) confidence[x] = kFilledConfidence;
      if (x == to) break;
    }
  };
  for (const int step : {1, -1}) {
    int inner = -1;
    for (int x = step > 0 ? 0 : g_.width - 1; x >= 0 && x < g_.width; x += step) {
      if (!valid_[x]) continue;
      const int end = runFrom(x, step);
      if (inner >= 0 && LeavesLeftView(x, inner, entry) && std::abs(end - x) + 1 < kLeastEdgeRun) {
        drop(x, end, step);
      } else {
        inner = end;
      }
      x = end;
    }
  }
}

int RowChoice::SideMedian(int from, int step, const std::int32_t* entry) const {
  std::array<int, kSideMedian> nearest{};
  int count = 0;
  for (int x = from; x >= 0 && x < g_.width && count < kSideMedian; x += step)
    if (valid_[x]) nearest[count++] = x;
  std::nth_element(nearest.begin(), nearest.begin() + count / 2, nearest.begin() + count,
                   [&](int a, int b) { return DepthOf(entry[a]) < DepthOf(entry[b]); });
  return nearest[count / 2];
}

std::int64_t RowChoice::DepthOf(int entry) const {
  const Offset o = g_.OffsetOf(entry);
  return Distance(std::int64_t{o.x} - far_.x, std::int64_t{o.y} - far_.y);
}

// A pixel hidden from the left view belongs to the background that an
// object in front hides: it takes the farther (nearer the far offset) of
// the offsets either side of its run along the row, each the median of the
// kSideMedian checked pixels nearest on that side, so that one wrong pass
// beside the run does not paint it.  Where the surface on the frame's
// inner side has run out of the left view, the pixel is no hidden one:
// that surface goes on.
void RowChoice::FillFromBackground(std::int32_t* entry, float* fitted) {
  for (int start = 0; start < g_.width; ++start) {
    if (valid_[start]) continue;
    int end = start;
    while (end + 1 < g_.width && !valid_[end + 1]) ++end;
    const int before = start - 1, after = end + 1 < g_.width ? end + 1 : -1;
    const int fromBefore = before >= 0 ? SideMedian(before, -1, entry) : -1;
    const int fromAfter = after >= 0 ? SideMedian(after, 1, entry) : -1;
    int background = fromBefore >= 0 ? fromBefore : fromAfter;
    if (fromBefore >= 0 && fromAfter >= 0 && DepthOf(entry[fromAfter]) < DepthOf(entry[fromBefore]))
      background = fromAfter;
    for (int x = start; x <= end; ++x) {
      int source = background;
      if (LeavesLeftView(x, before, entry))
        source = before;
      else if (LeavesLeftView(x, after, entry))
        source = after;
      if (source < 0) continue;
      entry[x] = entry[source];
      fitted[x] = fitted[source];
    }
    start = end;
  }
}

}  // namespace zorn::refine
