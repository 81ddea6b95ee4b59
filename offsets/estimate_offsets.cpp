#include "offsets/estimate_offsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "camera_turn.h"
#include "files/picture_file.h"
#include "huge_page_mats.h"
#include "pair_matches.h"
#include "search/depth_search.h"
#include "vertical_spread.h"

namespace zorn {
namespace {

// Below this a frame holds no feature that its neighbourhood describes.
constexpr int kMinSide = 16;
// A vertical offset that changes by more than this across the frame costs
// a search extra rows; alignment removes it.
constexpr double kAlignAbove = 1.0;
// Close enough after alignment: a quarter pixel across the frame.
constexpr double kAlignedWithin = 0.25;

// The working copies' scale: the longer side at most workingSide pixels.
double WorkingFactor(int width, int height, const OffsetTuning& tuning) {
  return std::min(1.0, static_cast<double>(tuning.workingSide) / std::max(width, height));
}

std::string OffsetText(Offset offset) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d)", offset.x, offset.y);
  return text;
}

double Share(const std::vector<double>& sorted, double share) {
  const double at = share * static_cast<double>(sorted.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

MatchPoint Aim(const PointPair& m, int width, int height) {
  auto column = [&](float x) { return std::clamp(static_cast<int>(std::lround(x)), 0, width - 1) + 1; };
  auto row = [&](float y) { return std::clamp(static_cast<int>(std::lround(y)), 0, height - 1) + 1; };
  return {column(m.leftX), row(m.leftY), column(m.rightX), row(m.rightY)};
}

// The match whose horizontal offset lies nearest the given one, among those
// that sit on their rows within half a pixel when there are any: the
// crosshairs should mark a feature the user can see is the same.
const PointPair& Nearest(const ConsistentMatches& consistent, double offsetX) {
  const PointPair* best = nullptr;
  auto score = [&](const PointPair& m) {
    const double off = std::fabs(m.OffsetY() - consistent.model.OffsetY(m.leftX, m.leftY));
    return std::fabs(m.OffsetX() - offsetX) + (off > 0.5 ? 1e6 : 0.0);
  };
  for (const PointPair& m : consistent.pairs)
    if (!best || score(m) < score(*best)) best = &m;
  return *best;
}

std::string TooFew(int matches, int needed) {
  return "Смещения не найдены: согласованных совпадений " + std::to_string(matches) + ", нужно не меньше " +
         std::to_string(needed) +
         ". Похоже, кадры показывают разные сцены или на них слишком мало различимых деталей.";
}

// The horizontal offsets that block matching finds over most of the
// picture, between lowX and highX, for a pair whose rows differ by one
// vertical offset.  Features gather where the picture is busiest; a wall
// without corners, or the near leaves that look different from either side,
// have few, and yet many pixels.  Returns false when the copies are too
// small for the blocks or nothing is found.
bool DenseSpread(const cv::Mat& leftGrey, const cv::Mat& rightGrey, int width, int height, double offsetY,
                 double lowX, double highX, const OffsetTuning& tuning, double& low, double& high) {
  const double factor = std::min(1.0, static_cast<double>(tuning.denseSide) / std::max(width, height));
  const cv::Size size(std::max(1, static_cast<int>(std::lround(height * factor))),
                      std::max(1, static_cast<int>(std::lround(width * factor))));
  const int first = static_cast<int>(std::floor(lowX * factor));
  const int count = (static_cast<int>(std::ceil(highX * factor)) - first + 16) / 16 * 16;
  const int block = tuning.denseBlock;
  if (size.height < count + block + 2 || size.width < 3 * block) return false;
  // Rows of frame pixels, the left one moved by the vertical offset so that
  // the rows pair up.
  cv::Mat greyLeft, greyRight, shifted;
  cv::transpose(leftGrey, greyLeft);
  cv::transpose(rightGrey, greyRight);
  cv::resize(greyLeft, greyLeft, cv::Size(size.height, size.width), 0, 0, cv::INTER_AREA);
  cv::resize(greyRight, greyRight, cv::Size(size.height, size.width), 0, 0, cv::INTER_AREA);
  const cv::Matx23d move(1, 0, 0, 0, 1, -offsetY * factor);
  cv::warpAffine(greyLeft, shifted, move, greyLeft.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Ptr<cv::StereoBM> matcher = cv::StereoBM::create(count, block);
  matcher->setMinDisparity(first);
  matcher->setUniquenessRatio(tuning.denseUniqueness);
  matcher->setDisp12MaxDiff(1);
  matcher->setSpeckleWindowSize(tuning.denseSpeckleWindow);
  matcher->setSpeckleRange(tuning.denseSpeckleRange);
  cv::Mat disparity;
  matcher->compute(shifted, greyRight, disparity);
  std::vector<double> found;
  const int invalid = (first - 1) * 16;
  for (int r = 0; r < disparity.rows; ++r)
    for (int c = 0; c < disparity.cols; ++c) {
      const int d = disparity.at<std::int16_t>(r, c);
      // The first and last candidates are where a block that fits nothing lands.
      if (d <= invalid || d <= first * 16 || d >= (first + count - 1) * 16) continue;
      found.push_back(d / 16.0 / factor);
    }
  if (found.size() < static_cast<std::size_t>(tuning.denseMinPixels)) return false;
  std::sort(found.begin(), found.end());
  low = Share(found, tuning.denseShare);
  high = Share(found, 1.0 - tuning.denseShare);
  return true;
}

// The horizontal ends of the matches' offsets, and the offsets sorted.
struct AcrossEnds {
  std::vector<double> sorted;
  double low = 0, high = 0;
};

AcrossEnds EndsAcross(const std::vector<PointPair>& pairs, const OffsetTuning& tuning) {
  AcrossEnds ends;
  ends.sorted.reserve(pairs.size());
  for (const PointPair& m : pairs) ends.sorted.push_back(m.OffsetX());
  std::sort(ends.sorted.begin(), ends.sorted.end());
  const double few = std::min(
      tuning.mostAtEnd, static_cast<double>(tuning.leastAtEnd) / static_cast<double>(ends.sorted.size()));
  ends.low = Share(ends.sorted, std::max(tuning.lowShare, few));
  ends.high = Share(ends.sorted, std::min(tuning.highShare, 1.0 - few));
  return ends;
}

// The rows of the area, and which end goes with the far matches.
struct AreaRows {
  int bottom = 0, top = 0;
  bool farOnTop = false;
  int Rise() const { return top - bottom; }
  int Far() const { return farOnTop ? top : bottom; }
  int Near() const { return farOnTop ? bottom : top; }
};

// The rows come from the model rather than from each match: the model
// averages the matches' own half-pixel noise away, so frames without a
// vertical difference get one row, not three.
AreaRows RowsOf(const ConsistentMatches& consistent) {
  const std::vector<PointPair>& pairs = consistent.pairs;
  double lowY = 1e9, highY = -1e9, meanX = 0, meanY = 0, covariance = 0;
  for (const PointPair& m : pairs) {
    const double y = consistent.model.OffsetY(m.leftX, m.leftY);
    lowY = std::min(lowY, y), highY = std::max(highY, y);
    meanX += m.OffsetX(), meanY += y;
  }
  meanX /= static_cast<double>(pairs.size());
  meanY /= static_cast<double>(pairs.size());
  for (const PointPair& m : pairs)
    covariance += (m.OffsetX() - meanX) * (consistent.model.OffsetY(m.leftX, m.leftY) - meanY);
  AreaRows rows;
  rows.bottom = static_cast<int>(std::lround(lowY));
  rows.top = static_cast<int>(std::lround(highY));
  // The far corner takes the rows that go with the far matches.
  rows.farOnTop = covariance < 0;
  return rows;
}

// Real rigs leave a vertical offset of a fraction of a pixel that changes
// across the frame, which the model's rows round away and a search of one
// row then misses.  Where the matches' own vertical offsets spread over
// more than half a pixel, the rows are widened by one at most on each side
// to cover them.  Returns the spread where it widened them, else 0.
double WidenRowsBySpread(AreaRows& rows, const std::vector<double>& fine, const OffsetTuning& tuning) {
  if (fine.size() < static_cast<std::size_t>(tuning.minMatches)) return 0;
  const double low = Share(fine, tuning.rowSpreadShare), high = Share(fine, 1.0 - tuning.rowSpreadShare);
  if (high - low <= tuning.rowSpreadAbove) return 0;
  const int bottom = std::min(rows.bottom, std::max(rows.bottom - 1, static_cast<int>(std::floor(low))));
  const int top = std::max(rows.top, std::min(rows.top + 1, static_cast<int>(std::ceil(high))));
  if (bottom == rows.bottom && top == rows.top) return 0;
  rows.bottom = bottom;
  rows.top = top;
  return high - low;
}

// The ends widened to what block matching finds between the frames, where
// the area has one row or two.
void WidenByBlocks(AcrossEnds& ends, const cv::Mat& leftGrey, const cv::Mat& rightGrey, int width, int height,
                   const AreaRows& rows, const OffsetTuning& tuning) {
  // Two rows are most often one vertical offset near a half that the
  // model's ends round apart (a frame warped back by a camera turn): the
  // blocks, nine pixels high, match across half a row.
  if (!tuning.dense || rows.Rise() > 1) return;
  const double reach = std::max(tuning.denseMinReach, tuning.denseReach * (ends.high - ends.low));
  double denseLow = 0, denseHigh = 0;
  if (DenseSpread(leftGrey, rightGrey, width, height, (rows.bottom + rows.top) / 2.0, ends.low - reach,
                  ends.high + reach, tuning, denseLow, denseHigh)) {
    ends.low = std::min(ends.low, denseLow);
    ends.high = std::max(ends.high, denseHigh);
  }
}

// The longest run of columns that keeps the length within the limit, put
// where it holds the most matches; what is left over is shared out evenly
// on both sides of the matches it holds.  Returns the matches in it.
std::size_t ClipToLongestRun(const std::vector<double>& across, int rise, int& farX, int& nearX) {
  int run = 0;
  while (Distance(run + 1, rise) <= kLongestSearch) ++run;
  std::size_t bestStart = 0, bestCount = 0;
  for (std::size_t start = 0, end = 0; start < across.size(); ++start) {
    while (end < across.size() && across[end] <= across[start] + run) ++end;
    if (end - start > bestCount) bestCount = end - start, bestStart = start;
  }
  const double first = across[bestStart], last = across[bestStart + bestCount - 1];
  farX = static_cast<int>(std::floor(first - (run - (last - first)) / 2.0));
  nearX = farX + run;
  return bestCount;
}

std::string TooSteep(int rise, int matches) {
  return "Смещения не найдены: вертикальные смещения совпадений расходятся на " + std::to_string(rise) +
         " точек, больше допустимой длины поиска " + std::to_string(kLongestSearch) + " (совпадений " +
         std::to_string(matches) + "). Включите выравнивание кадров.";
}

std::string ClippedNotice(const AcrossEnds& ends, const OffsetEstimate& estimate, std::size_t inRun) {
  const int percent = static_cast<int>(
      std::lround(100.0 * static_cast<double>(inRun) / static_cast<double>(ends.sorted.size())));
  return "Совпадения разбросаны по горизонтали от " + std::to_string(static_cast<int>(ends.low)) + " до " +
         std::to_string(static_cast<int>(std::ceil(ends.high))) + " точек: поиск по ним длиннее допустимых " +
         std::to_string(kLongestSearch) +
         " точек. Предложена самая широкая допустимая область вокруг основной массы совпадений: дальнее "
         "смещение " +
         OffsetText(estimate.farOffset) + ", ближнее " + OffsetText(estimate.nearOffset) +
         ", в неё попадают " + std::to_string(percent) + " % из " + std::to_string(estimate.matches) +
         " совпадений.";
}

std::string FoundNotice(const OffsetEstimate& estimate) {
  return "Смещения найдены по " + std::to_string(estimate.matches) + " согласованным совпадениям: дальнее " +
         OffsetText(estimate.farOffset) + ", ближнее " + OffsetText(estimate.nearOffset) + ".";
}

// Turns the consistent matches into the rectangle of offsets.
OffsetEstimate AreaOf(const ConsistentMatches& consistent, const std::vector<FineOffset>& fineOffsets,
                      const cv::Mat& leftGrey, const cv::Mat& rightGrey, int width, int height,
                      const OffsetTuning& tuning) {
  OffsetEstimate estimate;
  estimate.matches = static_cast<int>(consistent.pairs.size());
  AcrossEnds ends = EndsAcross(consistent.pairs, tuning);
  AreaRows rows = RowsOf(consistent);
  WidenByBlocks(ends, leftGrey, rightGrey, width, height, rows, tuning);
  std::vector<double> fine;
  for (const FineOffset& f : fineOffsets) fine.push_back(f.offsetY);
  std::sort(fine.begin(), fine.end());
  estimate.rowSpread = WidenRowsBySpread(rows, fine, tuning);
  if (rows.Rise() > kLongestSearch) {
    estimate.notice = TooSteep(rows.Rise(), estimate.matches);
    return estimate;
  }
  const double margin = tuning.marginPixels + tuning.marginShare * (ends.high - ends.low);
  int farX = static_cast<int>(std::lround(ends.low - margin));
  int nearX = static_cast<int>(std::lround(ends.high + margin));
  // Every match at one offset (a flat scene): an area of that one offset
  // would be refused as empty, so it takes the offsets either side too.
  if (farX == nearX && rows.Rise() == 0) --farX, ++nearX;
  std::size_t inRun = 0;
  if (Distance(nearX - farX, rows.Rise()) > kLongestSearch) {
    inRun = ClipToLongestRun(ends.sorted, rows.Rise(), farX, nearX);
    estimate.clipped = true;
  }
  estimate.found = true;
  estimate.farOffset = {farX, rows.Far()};
  estimate.nearOffset = {nearX, rows.Near()};
  estimate.farMatch = Aim(Nearest(consistent, std::max(ends.low, static_cast<double>(farX))), width, height);
  estimate.nearMatch =
      Aim(Nearest(consistent, std::min(ends.high, static_cast<double>(nearX))), width, height);
  estimate.notice = estimate.clipped ? ClippedNotice(ends, estimate, inRun) : FoundNotice(estimate);
  if (const std::string rows = RowsWidenedText(estimate); !rows.empty()) {
    estimate.notice.pop_back();  // the closing full stop
    estimate.notice += "; " + rows + ".";
  }
  return estimate;
}

// Why the frames cannot be matched at all, or nothing.
std::string Unmatchable(const WorkingState& state) {
  if (state.LeftSize != state.RightSize)
    return "Смещения не найдены: левый кадр " + SizeText(state.LeftSize.width, state.LeftSize.height) +
           ", правый " + SizeText(state.RightSize.width, state.RightSize.height) +
           " — размеры разные (совпадений 0).";
  if (state.RightSize != FrameExtent{state.FrameWidth, state.FrameHeight})
    return "Смещения не найдены: кадры " + SizeText(state.RightSize.width, state.RightSize.height) +
           " не совпадают с размером кадра " + SizeText(state.FrameWidth, state.FrameHeight) +
           " (совпадений 0).";
  if (state.FrameWidth < kMinSide || state.FrameHeight < kMinSide)
    return "Смещения не найдены: кадр " + SizeText(state.FrameWidth, state.FrameHeight) +
           " слишком мал для поиска совпадений (совпадений 0).";
  return {};
}

OffsetEstimate Refused(const std::string& why) {
  OffsetEstimate estimate;
  estimate.notice = why;
  return estimate;
}

// How much the vertical offset that the model gives changes across the frame.
double VerticalSpread(const RowModel& model, int width, int height) {
  double lowest = 1e9, highest = -1e9;
  for (double x : {0.0, width - 1.0})
    for (double y : {0.0, height - 1.0}) {
      lowest = std::min(lowest, model.OffsetY(x, y));
      highest = std::max(highest, model.OffsetY(x, y));
    }
  return highest - lowest;
}

// The left frame turned and scaled so that every point lands on its row of
// the right frame: the row model gives that map's second row, and a turn
// with a scale has no other choice for its first.  The middle column stays
// where it was, so the horizontal offsets keep their size.  In the view the
// columns are frame rows (y) and the rows frame columns (x).
cv::Matx33d Levelling(const RowModel& model, int width, int height) {
  const double a = model.q, b = model.p;
  const double middleX = (width - 1) / 2.0, middleY = (height - 1) / 2.0;
  const double shiftX = middleX - (a * middleX - b * middleY);
  return {a, b, model.r, -b, a, shiftX, 0, 0, 1};
}

// The left frame (columns view) through `map`, and then, with `rows`, each
// point moved down by the field's offset: the view's point (u, v) (frame
// (v, u)) shows what `map` put at frame (v, u + offset).
cv::Mat Warped(const cv::Mat& columns, const cv::Matx33d& map, const OffsetTuning& tuning,
               const RowField* rows = nullptr) {
  cv::Mat warped;
  // Repeated edge pixels rather than black: a black edge is a strong
  // feature that the right frame does not have.
  if (rows) {
    // Band by band, each band's map made, turned and read before the next:
    // the maps of a whole frame are two fresh arrays of 8 bytes a pixel,
    // and touching their pages the first time took longer than the work.
    constexpr int kBandRows = 64;
    warped.create(columns.size(), columns.type());
    const cv::Matx33d back = map.inv();
    cv::Mat moved(std::min(kBandRows, columns.rows), columns.cols, CV_32FC2), from;
    for (int top = 0; top < columns.rows; top += kBandRows) {
      const int count = std::min(kBandRows, columns.rows - top);
      const cv::Mat band = moved.rowRange(0, count);
      for (int v = top; v < top + count; ++v) {
        auto* row = moved.ptr<cv::Vec2f>(v - top);
        for (int u = 0; u < columns.cols; ++u)
          row[u] = {static_cast<float>(u + rows->At(v, u)), static_cast<float>(v)};
      }
      cv::perspectiveTransform(band, from, back);
      cv::Mat into = warped.rowRange(top, top + count);
      cv::remap(columns, into, from, cv::noArray(), tuning.interpolation, cv::BORDER_REPLICATE);
    }
  } else if (map(2, 0) == 0 && map(2, 1) == 0)
    cv::warpAffine(columns, warped, cv::Mat(map).rowRange(0, 2), columns.size(), tuning.interpolation,
                   cv::BORDER_REPLICATE);
  else
    cv::warpPerspective(columns, warped, map, columns.size(), tuning.interpolation, cv::BORDER_REPLICATE);
  // Cubic weights overshoot at sharp edges; the frame holds bytes.
  cv::max(warped, cv::Scalar::all(0), warped);
  cv::min(warped, cv::Scalar::all(255), warped);
  return warped;
}

// Levelling rounds: a second round corrects what the first one's matches,
// taken on the turned frame, got slightly wrong.  False when the warped
// pair has no estimate, which `current` then holds.
bool Level(const cv::Mat& left, const RightView& right, int width, int height, const OffsetTuning& tuning,
           cv::Matx33d& total, PairEstimate& current) {
  RowModel model = current.model;
  for (int round = 0; round < tuning.alignRounds; ++round) {
    total = Levelling(model, width, height) * total;
    current = EstimateOnColumns(Warped(left, total, tuning), right, width, height, tuning);
    if (!current.estimate.found) return false;
    if (VerticalSpread(current.model, width, height) <= kAlignedWithin) break;
    model = current.model;
  }
  return true;
}

// The turn and scale of the left frame against the right one.
std::string TurnAndScaleText(const cv::Matx33d& total) {
  const double a = total(0, 0), b = total(0, 1);
  const double degrees = -std::atan2(b, a) * 180.0 / CV_PI;
  const double scale = 1.0 / std::hypot(a, b);
  return " он был повёрнут на " + RussianDecimal(degrees, 2) + "° и масштабирован в " +
         RussianDecimal(scale, 3) + " раза";
}

// A map of frame pixels as a map of the columns view, whose x is the frame's y.
cv::Matx33d InColumns(const cv::Matx33d& map) {
  const cv::Matx33d swap(0, 1, 0, 1, 0, 0, 0, 0, 1);
  return swap * map * swap;
}

// The matches with the rows their fine vertical offsets give: the
// features' own rows are a pixel apart at best, and a turn fitted to them
// falls a tenth to a quarter short.  The fit reads the rows alone.
std::vector<PointPair> FineRows(const std::vector<FineOffset>& fine) {
  std::vector<PointPair> rows;
  rows.reserve(fine.size());
  for (const FineOffset& f : fine)
    rows.push_back({static_cast<float>(f.leftX), static_cast<float>(f.leftY), static_cast<float>(f.leftX),
                    static_cast<float>(f.leftY - f.offsetY)});
  return rows;
}

// A turn's map moved along the rows so that the frame's middle stays where
// it was.  The rows' disagreement gives the turn over the focal length,
// which is what tilts rows and columns across the frame; the move of every
// point alike goes with the square of a focal length we can only assume,
// and a pair whose small turn was fitted in error would have every offset
// moved.  The offsets at the middle keep their size, as under levelling.
cv::Matx33d KeepingMiddle(const cv::Matx33d& map, int width, int height) {
  const double middleX = (width - 1) / 2.0, middleY = (height - 1) / 2.0;
  const cv::Vec3d middle = map * cv::Vec3d(middleX, middleY, 1.0);
  return cv::Matx33d(1, 0, middleX - middle[0] / middle[2], 0, 1, 0, 0, 0, 1) * map;
}

// When the rows still disagree in a way a turned camera explains (keystone:
// a yaw or a pitch tilts rows differently across the frame), the left frame
// is warped back by that turn too, in rounds as the levelling is: the
// matches of a frame turned far keep to the rows less well, so the first
// fit falls short.  Says what was done, or nothing.
std::string Unkeystone(const cv::Mat& left, const RightView& right, int width, int height,
                       const OffsetTuning& tuning, cv::Matx33d& total, PairEstimate& current) {
  const double focal = AssumedFocal(width, height);
  CameraTurn undone;
  for (int round = 0; round < tuning.alignRounds; ++round) {
    double residual = 0;
    const CameraTurn fitted = FitTurn(FineRows(current.fine), width, height, focal, residual);
    const CameraTurn turn{fitted.yaw, fitted.pitch, 0, 1};
    if (VerticalReach(turn, width, height, focal) <= tuning.keystoneAbove) break;
    if (std::max({std::fabs(undone.yaw + turn.yaw), std::fabs(undone.pitch + turn.pitch)}) >
        tuning.keystoneLimit)
      return "; поворот камеры между снимками (" + RussianDecimal(undone.yaw + turn.yaw, 1) +
             "° по горизонтали, " + RussianDecimal(undone.pitch + turn.pitch, 1) +
             "° по вертикали) больше, чем выравнивание исправляет (" +
             RussianDecimal(tuning.keystoneLimit, 0) + "°), и оставлен";
    const cv::Matx33d next = InColumns(KeepingMiddle(turn.Map(width, height, focal), width, height)) * total;
    PairEstimate unturned = EstimateOnColumns(Warped(left, next, tuning), right, width, height, tuning);
    if (!unturned.estimate.found) break;
    total = next;
    current = std::move(unturned);
    undone.yaw += turn.yaw;
    undone.pitch += turn.pitch;
  }
  if (undone.yaw == 0 && undone.pitch == 0) return {};
  return "; поворот камеры между снимками исправлен (" + RussianDecimal(undone.yaw, 2) +
         "° по горизонтали, " + RussianDecimal(undone.pitch, 2) + "° по вертикали)";
}

// After the turns and the scale, what is left of the rows' disagreement is
// below a pixel, where the features' own positions say little: a surface
// through the matches' fine vertical offsets gives it, and the left frame's
// rows are moved by their fraction of a pixel (the whole rows nearest the
// frame's middle stay the area's).  Rows half a pixel off cost the search
// more than the resampling does.  Only where the matches are more than a
// quarter of a pixel off: the field is not trusted beyond the frame's parts
// that show features.  Says how far they were off, or nothing.
std::string LevelFinely(const cv::Mat& left, const RightView& right, int width, int height,
                        const OffsetTuning& tuning, const cv::Matx33d& total, PairEstimate& current) {
  RowField field(width, height);
  if (!field.Fit(current.fine, tuning.minMatches)) return {};
  field.Lower(std::round(field.At((width - 1) / 2.0, (height - 1) / 2.0)));
  double most = 0;
  for (const FineOffset& f : current.fine) most = std::max(most, std::fabs(field.At(f.leftX, f.leftY)));
  if (most <= kAlignedWithin) return {};
  PairEstimate finer = EstimateOnColumns(Warped(left, total, tuning, &field), right, width, height, tuning);
  if (!finer.estimate.found) return {};
  current = std::move(finer);
  return "; строки подогнаны с точностью до доли точки (они расходились до " + RussianDecimal(most, 2) +
         " точки)";
}

}  // namespace

RightView::RightView(const cv::Mat& columns, int width, int height, const OffsetTuning& tuning)
    : factor(WorkingFactor(width, height, tuning)),
      grey(GreyColumns(columns, factor)),
      features(DetectFeatures(grey, tuning)) {}

PairEstimate EstimateOnColumns(const cv::Mat& left, const RightView& right, int width, int height,
                               const OffsetTuning& tuning) {
  PairEstimate result;
  result.left = left;
  const double factor = right.factor;
  const cv::Mat leftGrey = GreyColumns(left, factor);
  const cv::Mat& rightGrey = right.grey;
  const ConsistentMatches consistent = ConsistentPairs(leftGrey, right.features, factor, tuning);
  result.model = consistent.model;
  result.pairs = consistent.pairs;
  const int count = static_cast<int>(consistent.pairs.size());
  if (count < tuning.minMatches) {
    result.estimate.matches = count;
    result.estimate.notice = TooFew(count, tuning.minMatches);
    return result;
  }
  result.fine = FineVerticalOffsets(leftGrey, rightGrey, factor, consistent.pairs);
  result.estimate = AreaOf(consistent, result.fine, leftGrey, rightGrey, width, height, tuning);
  return result;
}

OffsetEstimate EstimateOffsets(const WorkingState& state, const OffsetTuning& tuning) {
  if (std::string why = Unmatchable(state); !why.empty()) return Refused(why);
  const int width = state.FrameWidth, height = state.FrameHeight;
  return EstimateOnColumns(
             FrameColumns(state.LeftFrame.get(), width, height),
             RightView(FrameColumns(state.RightFrame.get(), width, height), width, height, tuning), width,
             height, tuning)
      .estimate;
}

OffsetEstimate EstimateOffsets(const WorkingState& state) { return EstimateOffsets(state, OffsetTuning{}); }

OffsetEstimate AlignAndEstimate(WorkingState& state, const OffsetTuning& tuning) {
  if (std::string why = Unmatchable(state); !why.empty()) return Refused(why);
  const int width = state.FrameWidth, height = state.FrameHeight;
  cv::Mat left = FrameColumns(state.LeftFrame.get(), width, height);
  const RightView right(FrameColumns(state.RightFrame.get(), width, height), width, height, tuning);
  PairEstimate current = EstimateOnColumns(left, right, width, height, tuning);
  if (current.estimate.matches < tuning.minMatches) return current.estimate;

  // Every warp is applied to the frame as loaded, so that it is resampled once.
  cv::Matx33d total = cv::Matx33d::eye();
  // The camera's yaw and pitch first: they tilt rows differently across
  // the frame, which a turn in the frame's plane cannot level; that turn
  // and a scale come after.
  const std::string keystone = Unkeystone(left, right, width, height, tuning, total, current);
  std::string done;
  if (current.estimate.found && VerticalSpread(current.model, width, height) > kAlignAbove) {
    const cv::Matx33d before = total;
    if (!Level(left, right, width, height, tuning, total, current)) return current.estimate;
    done = TurnAndScaleText(total * before.inv());
  }
  if (!current.estimate.found) return current.estimate;
  const std::string finely = LevelFinely(left, right, width, height, tuning, total, current);
  if (total == cv::Matx33d::eye() && finely.empty()) {
    const std::string why = keystone.empty()
                                ? "Кадры не повёрнуты друг относительно друга, выравнивание не понадобилось. "
                                : "Левый кадр не выровнен:" + keystone.substr(1) + ". ";
    current.estimate.notice = why + current.estimate.notice;
    return current.estimate;
  }
  current.left.copyTo(left);
  current.estimate.aligned = true;
  const std::string what = done + keystone + finely;  // each part starts with its separator
  current.estimate.notice =
      "Левый кадр выровнен по правому:" + what.substr(done.empty() ? 1 : 0) + ". " + current.estimate.notice;
  return current.estimate;
}

OffsetEstimate AlignAndEstimate(WorkingState& state) { return AlignAndEstimate(state, OffsetTuning{}); }

}  // namespace zorn
