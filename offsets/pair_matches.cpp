#include "pair_matches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

namespace zorn {

cv::Mat FrameColumns(const std::int16_t* frame, int width, int height) {
  constexpr std::size_t kColumnBytes = std::size_t{kMaxHeight} * 3 * sizeof(std::int16_t);
  return cv::Mat(width, height, CV_16SC3, const_cast<std::int16_t*>(frame), kColumnBytes);
}

cv::Mat GreyColumns(const cv::Mat& columns, double factor) {
  cv::Mat small = columns;
  if (factor < 1.0) {
    const cv::Size size(std::max(1, static_cast<int>(std::lround(columns.cols * factor))),
                        std::max(1, static_cast<int>(std::lround(columns.rows * factor))));
    // Shrinking the 16-bit colours first reads the frame once and leaves
    // the conversions a quarter of the pixels.
    cv::resize(columns, small, size, 0, 0, cv::INTER_AREA);
  }
  cv::Mat bytes, grey;
  small.convertTo(bytes, CV_8UC3);
  cv::cvtColor(bytes, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

namespace {

cv::Ptr<cv::Feature2D> MakeDetector(const OffsetTuning& tuning) {
  switch (tuning.kind) {
    case FeatureKind::Akaze:
      return cv::AKAZE::create();
    case FeatureKind::Sift:
      return cv::SIFT::create(tuning.features);
    case FeatureKind::Orb:
      break;
  }
  return cv::ORB::create(tuning.features, tuning.orbScale, tuning.orbLevels, tuning.orbEdge, 0, 2,
                         cv::ORB::FAST_SCORE, tuning.orbEdge, tuning.orbFastThreshold);
}

// A working-copy position back in frame pixels, centre to centre.
float ToFrame(float working, double factor) { return static_cast<float>((working + 0.5) / factor - 0.5); }

}  // namespace

Features DetectFeatures(const cv::Mat& grey, const OffsetTuning& tuning) {
  Features features;
  MakeDetector(tuning)->detectAndCompute(grey, cv::noArray(), features.points, features.descriptors);
  return features;
}

namespace {

// Binary descriptors compare by differing bits, SIFT's by squared distance.
// The popcount instruction, where the processor has it, makes the bits
// several times cheaper than the library's portable build.
// ThreadSanitizer instruments the resolver that picks the clone, and the
// resolver runs while the program is being loaded, before the sanitizer's
// runtime is there to count it: under that sanitizer, one plain version.
#if defined(__SANITIZE_THREAD__)
#define ZORN_POPCOUNT_CLONES
#else
#define ZORN_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
ZORN_POPCOUNT_CLONES double HammingDistance(const std::uint8_t* a, const std::uint8_t* b, int bytes) {
  int bits = 0, i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    bits += __builtin_popcountll(x ^ y);
  }
  for (; i < bytes; ++i) bits += __builtin_popcount(static_cast<unsigned>(a[i] ^ b[i]));
  return bits;
}

struct Describer {
  const cv::Mat& left;
  const cv::Mat& right;
  bool binary = left.type() == CV_8U;
  double Distance(int rightIndex, int leftIndex) const {
    if (binary)
      return HammingDistance(right.ptr<std::uint8_t>(rightIndex), left.ptr<std::uint8_t>(leftIndex),
                             right.cols);
    const float* a = right.ptr<float>(rightIndex);
    const float* b = left.ptr<float>(leftIndex);
    double sum = 0;
    for (int i = 0; i < right.cols; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
  }
};

// The best and the second best left feature for one right feature.
struct Choice {
  int best = -1;
  double bestDistance = 1e300, secondDistance = 1e300;
  void Offer(int index, double distance) {
    if (distance < bestDistance) {
      secondDistance = bestDistance;
      bestDistance = distance, best = index;
    } else if (distance < secondDistance) {
      secondDistance = distance;
    }
  }
  bool Distinct(float ratio) const { return best >= 0 && bestDistance < ratio * secondDistance; }
};

PointPair Pair(const cv::KeyPoint& left, const cv::KeyPoint& right, double factor) {
  // Columns of the view are the frame's rows and its rows the frame's columns.
  return {ToFrame(left.pt.y, factor), ToFrame(left.pt.x, factor), ToFrame(right.pt.y, factor),
          ToFrame(right.pt.x, factor)};
}

std::vector<int> Strongest(const std::vector<cv::KeyPoint>& points, int count) {
  std::vector<int> order(points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (static_cast<int>(order.size()) > count) {
    std::nth_element(order.begin(), order.begin() + count, order.end(),
                     [&](int a, int b) { return points[a].response > points[b].response; });
    order.resize(static_cast<std::size_t>(count));
  }
  return order;
}

}  // namespace

std::vector<PointPair> MatchStrongest(const Features& left, const Features& right, double factor,
                                      const OffsetTuning& tuning) {
  std::vector<PointPair> pairs;
  if (left.points.size() < 2 || right.points.empty()) return pairs;
  const Describer describer{left.descriptors, right.descriptors};
  const std::vector<int> lefts = Strongest(left.points, tuning.strongest);
  // From each right feature: the right frame is the one whose pixels get depths.
  for (int r : Strongest(right.points, tuning.strongest)) {
    Choice choice;
    for (int l : lefts) choice.Offer(l, describer.Distance(r, l));
    if (choice.Distinct(tuning.ratio))
      pairs.push_back(Pair(left.points[choice.best], right.points[r], factor));
  }
  return pairs;
}

std::vector<PointPair> MatchAlongRows(const Features& left, const Features& right, const RowModel& model,
                                      double lowX, double highX, double factor, const OffsetTuning& tuning) {
  std::vector<PointPair> pairs;
  if (left.points.size() < 2 || right.points.size() < 2) return pairs;
  const Describer describer{left.descriptors, right.descriptors};
  // Every feature in frame pixels, the left ones with the right-frame row
  // the model sends them to; both sorted by that row.
  struct Placed {
    float row;
    int index;
    PointPair at;
    bool operator<(const Placed& other) const { return row < other.row; }
  };
  std::vector<Placed> lefts, rights;
  for (int l = 0; l < static_cast<int>(left.points.size()); ++l) {
    const PointPair at = Pair(left.points[l], left.points[l], factor);
    lefts.push_back({static_cast<float>(model.RightY(at.leftX, at.leftY)), l, at});
  }
  for (int r = 0; r < static_cast<int>(right.points.size()); ++r) {
    const PointPair at = Pair(right.points[r], right.points[r], factor);
    rights.push_back({at.rightY, r, at});
  }
  std::sort(lefts.begin(), lefts.end());
  std::sort(rights.begin(), rights.end());
  const float tolerance = static_cast<float>(tuning.rowTolerance / factor);
  // The best partner of each feature among those on its row with a
  // plausible horizontal offset; a match stands when each is the other's.
  auto bestOf = [&](const std::vector<Placed>& from, const std::vector<Placed>& among, bool fromRight) {
    std::vector<Choice> choices(from.size());
    for (const Placed& f : from) {
      Choice& choice = choices[static_cast<std::size_t>(f.index)];
      auto it = std::lower_bound(among.begin(), among.end(), Placed{f.row - tolerance, -1, {}});
      for (; it != among.end() && it->row <= f.row + tolerance; ++it) {
        const double offset = fromRight ? it->at.leftX - f.at.rightX : f.at.leftX - it->at.rightX;
        if (offset < lowX || offset > highX) continue;
        choice.Offer(it->index, fromRight ? describer.Distance(f.index, it->index)
                                          : describer.Distance(it->index, f.index));
      }
    }
    return choices;
  };
  const std::vector<Choice> fromRight = bestOf(rights, lefts, true);
  const std::vector<Choice> fromLeft = bestOf(lefts, rights, false);
  for (int r = 0; r < static_cast<int>(fromRight.size()); ++r) {
    const Choice& choice = fromRight[static_cast<std::size_t>(r)];
    if (!choice.Distinct(tuning.ratio) || fromLeft[static_cast<std::size_t>(choice.best)].best != r) continue;
    pairs.push_back(Pair(left.points[choice.best], right.points[r], factor));
  }
  return pairs;
}

// Each frame's features on the calling thread: OpenCV keeps some memory for
// every thread that ever called it, so a thread made for each estimate left
// some behind for every «Авто» of a long session, and on oneTBB's workers
// its unseen hand-offs look like races to ThreadSanitizer.
ConsistentMatches ConsistentPairs(const cv::Mat& leftGrey, const cv::Mat& rightGrey, double factor,
                                  const OffsetTuning& tuning) {
  return ConsistentPairs(leftGrey, DetectFeatures(rightGrey, tuning), factor, tuning);
}

ConsistentMatches ConsistentPairs(const cv::Mat& leftGrey, const Features& right, double factor,
                                  const OffsetTuning& tuning) {
  const Features left = DetectFeatures(leftGrey, tuning);
  OffsetTuning rowsOnly = tuning;
  rowsOnly.neighbourCheck = false;
  ConsistentMatches first = KeepConsistent(MatchStrongest(left, right, factor, tuning), factor, rowsOnly);
  if (static_cast<int>(first.pairs.size()) < tuning.minMatches) return first;
  // The offsets may reach past what the strongest features show, by as
  // much again as they spread: the nearest things are the most foreshortened
  // and the least often matched among the strongest.
  std::vector<float> across;
  for (const PointPair& m : first.pairs) across.push_back(m.OffsetX());
  std::sort(across.begin(), across.end());
  const double low = across[across.size() / 20], high = across[across.size() - 1 - across.size() / 20];
  const double reach = std::max(16.0 / factor, high - low);
  return KeepConsistent(MatchAlongRows(left, right, first.model, low - reach, high + reach, factor, tuning),
                        factor, tuning);
}

namespace {

// Least squares over the given matches; false when they fix no model.
bool FitRows(const std::vector<PointPair>& pairs, const std::vector<int>& chosen, RowModel& model) {
  cv::Matx33d normal = cv::Matx33d::zeros();
  cv::Vec3d moment(0, 0, 0);
  // About a centre, so the sums stay well conditioned on large frames.
  double cx = 0, cy = 0;
  for (int i : chosen) cx += pairs[i].leftX, cy += pairs[i].leftY;
  cx /= static_cast<double>(chosen.size());
  cy /= static_cast<double>(chosen.size());
  for (int i : chosen) {
    const cv::Vec3d row(pairs[i].leftX - cx, pairs[i].leftY - cy, 1.0);
    normal += row * row.t();
    moment += row * static_cast<double>(pairs[i].rightY);
  }
  cv::Vec3d solution;
  if (std::fabs(cv::determinant(normal)) < 1e-9 || !cv::solve(normal, moment, solution, cv::DECOMP_LU))
    return false;
  model = {solution[0], solution[1], solution[2] - solution[0] * cx - solution[1] * cy};
  return true;
}

// Hand-held frames are turned and scaled by a few degrees and per cent at
// most; a model far from that is chance agreement of unrelated matches.
bool Plausible(const RowModel& model) { return std::fabs(model.p) < 0.2 && std::fabs(model.q - 1.0) < 0.2; }

std::vector<int> Agreeing(const std::vector<PointPair>& pairs, const RowModel& model, double tolerance) {
  std::vector<int> agreeing;
  for (int i = 0; i < static_cast<int>(pairs.size()); ++i)
    if (std::fabs(model.RightY(pairs[i].leftX, pairs[i].leftY) - pairs[i].rightY) <= tolerance)
      agreeing.push_back(i);
  return agreeing;
}

// A wrong match along the row still agrees with the row model; what gives it
// away is that nothing near it has its horizontal offset.
std::vector<int> WithNeighbours(const std::vector<PointPair>& pairs, const std::vector<int>& chosen,
                                double tolerance) {
  float minX = pairs[chosen[0]].rightX, minY = pairs[chosen[0]].rightY;
  float maxX = minX, maxY = minY;
  for (int i : chosen) {
    minX = std::min(minX, pairs[i].rightX), maxX = std::max(maxX, pairs[i].rightX);
    minY = std::min(minY, pairs[i].rightY), maxY = std::max(maxY, pairs[i].rightY);
  }
  // Near enough to lie on the same surface mostly, far enough to have company.
  const double radius = std::max(8.0, 0.06 * std::hypot(maxX - minX, maxY - minY));
  const int columns = static_cast<int>((maxX - minX) / radius) + 1;
  const int rows = static_cast<int>((maxY - minY) / radius) + 1;
  std::vector<std::vector<int>> cells(static_cast<std::size_t>(columns) * rows);
  auto cellOf = [&](const PointPair& m) {
    return std::array<int, 2>{static_cast<int>((m.rightX - minX) / radius),
                              static_cast<int>((m.rightY - minY) / radius)};
  };
  for (int i : chosen) {
    const auto cell = cellOf(pairs[i]);
    cells[static_cast<std::size_t>(cell[1]) * columns + cell[0]].push_back(i);
  }
  const double near2 = radius * radius;
  std::vector<int> kept;
  for (int i : chosen) {
    const PointPair& m = pairs[i];
    const auto cell = cellOf(m);
    bool supported = false;
    for (int cy = std::max(0, cell[1] - 1); cy <= std::min(rows - 1, cell[1] + 1) && !supported; ++cy)
      for (int cx = std::max(0, cell[0] - 1); cx <= std::min(columns - 1, cell[0] + 1) && !supported; ++cx)
        for (int j : cells[static_cast<std::size_t>(cy) * columns + cx]) {
          const PointPair& n = pairs[j];
          const double dx = n.rightX - m.rightX, dy = n.rightY - m.rightY;
          const double d2 = dx * dx + dy * dy;
          // The same corner found twice supports nothing.
          if (d2 < 4.0 || d2 > near2) continue;
          if (std::fabs(n.OffsetX() - m.OffsetX()) <= tolerance) {
            supported = true;
            break;
          }
        }
    if (supported) kept.push_back(i);
  }
  return kept;
}

}  // namespace

ConsistentMatches KeepConsistent(const std::vector<PointPair>& pairs, double factor,
                                 const OffsetTuning& tuning) {
  ConsistentMatches result;
  const int count = static_cast<int>(pairs.size());
  if (count < 3) return result;
  const double tolerance = tuning.rowTolerance / factor;
  // A fixed seed: the same pair always gives the same offsets.
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> pick(0, count - 1);
  std::vector<int> best;
  RowModel bestModel;
  int rounds = tuning.ransacRounds;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<int> sample{pick(random), pick(random), pick(random)};
    if (sample[0] == sample[1] || sample[1] == sample[2] || sample[0] == sample[2]) continue;
    RowModel model;
    if (!FitRows(pairs, sample, model) || !Plausible(model)) continue;
    std::vector<int> agreeing = Agreeing(pairs, model, tolerance);
    if (agreeing.size() <= best.size()) continue;
    best = std::move(agreeing);
    bestModel = model;
    // Enough rounds to draw three agreeing matches at the confidence asked.
    const double share = static_cast<double>(best.size()) / count;
    const double needed =
        std::log(1.0 - tuning.ransacConfidence) / std::log(std::max(1e-9, 1.0 - share * share * share));
    rounds = std::min(rounds, static_cast<int>(needed) + 1);
  }
  if (best.size() < 3) return result;
  // Refitting on every agreeing match takes the noise of the three out.
  for (int pass = 0; pass < tuning.refitPasses; ++pass) {
    RowModel refit;
    if (!FitRows(pairs, best, refit) || !Plausible(refit)) break;
    std::vector<int> agreeing = Agreeing(pairs, refit, tolerance);
    if (agreeing.size() < 3) break;
    best = std::move(agreeing);
    bestModel = refit;
  }
  if (tuning.neighbourCheck) {
    best = WithNeighbours(pairs, best, tuning.neighbourTolerance / factor);
  }
  result.model = bestModel;
  for (int i : best) result.pairs.push_back(pairs[i]);
  return result;
}

}  // namespace zorn
