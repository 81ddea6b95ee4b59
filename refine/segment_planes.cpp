#include "refine/segment_planes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "refine/fresh_arrays.h"
#include "search/tbb_handoff.h"

namespace zorn::refine {
namespace {

struct Centre {
  double x = 0, y = 0;
  std::array<double, 3> colour{};
};

std::array<int, 3> ColourAt(const FramePlanes& right, int x, int y) {
  return {right.Colour(0, y)[x], right.Colour(1, y)[x], right.Colour(2, y)[x]};
}

std::vector<Centre> GridCentres(const FramePlanes& right, int cell) {
  std::vector<Centre> centres;
  for (int y = cell / 2; y < right.Height(); y += cell)
    for (int x = cell / 2; x < right.Width(); x += cell) {
      const auto c = ColourAt(right, x, y);
      centres.push_back(
          {static_cast<double>(x), static_cast<double>(y), {double(c[0]), double(c[1]), double(c[2])}});
    }
  return centres;
}

// Each pixel to the nearest centre within two cells, by colour and distance,
// the lower centre where two are as near.  Bands of rows on their own
// threads, each visiting the centres in the same order: the labels do not
// depend on the number of threads.
void Assign(const FramePlanes& right, const std::vector<Centre>& centres, const PlaneParams& params,
            std::vector<std::int32_t>& label, std::vector<double>& best) {
  const int w = right.Width(), h = right.Height(), cell = params.cell;
  std::fill(best.begin(), best.end(), std::numeric_limits<double>::max());
  const double spatial = static_cast<double>(params.compactness) * params.compactness / (double(cell) * cell);
  const auto band = [&](int top, int bottom) {
    for (std::size_t k = 0; k < centres.size(); ++k) {
      const Centre& c = centres[k];
      const int x0 = std::max(0, int(c.x) - cell), x1 = std::min(w - 1, int(c.x) + cell);
      const int y0 = std::max(top, int(c.y) - cell), y1 = std::min(bottom - 1, int(c.y) + cell);
      for (int y = y0; y <= y1; ++y) {
        const std::int16_t* plane[3] = {right.Colour(0, y), right.Colour(1, y), right.Colour(2, y)};
        double* bestRow = best.data() + static_cast<std::size_t>(y) * w;
        std::int32_t* labelRow = label.data() + static_cast<std::size_t>(y) * w;
        const double across = (y - c.y) * (y - c.y);
        for (int x = x0; x <= x1; ++x) {
          double d = 0;
          for (int i = 0; i < 3; ++i) d += (plane[i][x] - c.colour[i]) * (plane[i][x] - c.colour[i]);
          d += spatial * ((x - c.x) * (x - c.x) + across);
          if (d < bestRow[x]) {
            bestRow[x] = d;
            labelRow[x] = static_cast<std::int32_t>(k);
          }
        }
      }
    }
  };
  MarkedParallelFor(h, 16, band);
}

void MoveCentres(const FramePlanes& right, const std::vector<std::int32_t>& label,
                 std::vector<Centre>& centres) {
  std::vector<Centre> sum(centres.size());
  std::vector<int> count(centres.size(), 0);
  const int w = right.Width();
  for (int y = 0; y < right.Height(); ++y) {
    const std::int16_t* plane[3] = {right.Colour(0, y), right.Colour(1, y), right.Colour(2, y)};
    const std::int32_t* labelRow = label.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      Centre& total = sum[labelRow[x]];
      total.x += x, total.y += y;
      for (int i = 0; i < 3; ++i) total.colour[i] += plane[i][x];
      ++count[labelRow[x]];
    }
  }
  for (std::size_t k = 0; k < centres.size(); ++k) {
    if (count[k] == 0) continue;
    centres[k].x = sum[k].x / count[k], centres[k].y = sum[k].y / count[k];
    for (int i = 0; i < 3; ++i) centres[k].colour[i] = sum[k].colour[i] / count[k];
  }
}

struct Point {
  double x, y, d;
};

struct Plane {
  double a = 0, b = 0, c = 0;  // d = a x + b y + c
  double At(double x, double y) const { return a * x + b * y + c; }
};

// The plane through three points, or none where they lie on a line.
bool Through(const Point& p, const Point& q, const Point& r, Plane& plane) {
  const double ux = q.x - p.x, uy = q.y - p.y, ud = q.d - p.d;
  const double vx = r.x - p.x, vy = r.y - p.y, vd = r.d - p.d;
  const double det = ux * vy - uy * vx;
  if (std::fabs(det) < 1e-9) return false;
  plane.a = (ud * vy - uy * vd) / det;
  plane.b = (ux * vd - ud * vx) / det;
  plane.c = p.d - plane.a * p.x - plane.b * p.y;
  return true;
}

// Least squares over the points within `inlier` of `plane`.
Plane Refit(const std::vector<Point>& points, const Plane& plane, double inlier) {
  double m[3][3] = {}, v[3] = {};
  int n = 0;
  for (const Point& p : points) {
    if (std::fabs(p.d - plane.At(p.x, p.y)) > inlier) continue;
    const double row[3] = {p.x, p.y, 1.0};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
      v[i] += row[i] * p.d;
    }
    ++n;
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (n < 3 || std::fabs(det) < 1e-9) return plane;
  const auto solve = [&](int column) {
    double t[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = j == column ? v[i] : m[i][j];
    return (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
            t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
            t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
           det;
  };
  return {solve(0), solve(1), solve(2)};
}

int Support(const std::vector<Point>& points, const Plane& plane, double inlier) {
  int n = 0;
  for (const Point& p : points) n += std::fabs(p.d - plane.At(p.x, p.y)) <= inlier;
  return n;
}

// The best-supported plane of a few random triples, refitted; none where it
// holds too small a share of the points.
bool RobustPlane(const std::vector<Point>& points, std::uint32_t seed, const PlaneParams& params,
                 Plane& best) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
  int most = -1;
  for (int round = 0; round < 48; ++round) {
    Plane plane;
    if (!Through(points[pick(random)], points[pick(random)], points[pick(random)], plane)) continue;
    const int support = Support(points, plane, params.inlier);
    if (support > most) most = support, best = plane;
  }
  if (most < params.leastSupport * static_cast<double>(points.size())) return false;
  best = Refit(points, best, params.inlier);
  return Support(points, best, params.inlier) >= params.leastSupport * static_cast<double>(points.size());
}

// The pixels of every segment in the order of the frame, all in one array:
// segment k's are first[k] .. first[k + 1].
struct SegmentPixels {
  std::vector<std::size_t> first;
  Fresh<std::size_t> pixels;  // every element placed once before any is read
  SegmentPixels(const std::vector<std::int32_t>& label, std::int32_t count)
      : first(static_cast<std::size_t>(count) + 1, 0), pixels(FreshArray<std::size_t>(label.size())) {
    for (const std::int32_t k : label) ++first[static_cast<std::size_t>(k) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (std::size_t at = 0; at < label.size(); ++at) pixels[next[label[at]]++] = at;
  }
};

std::array<double, 3> operator-(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Squared(const std::array<double, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The mean colour of each of `count` segments.
std::vector<std::array<double, 3>> MeanColours(const FramePlanes& right,
                                               const std::vector<std::int32_t>& label, std::int32_t count) {
  std::vector<std::array<double, 3>> mean(static_cast<std::size_t>(count), {0, 0, 0});
  std::vector<int> size(static_cast<std::size_t>(count), 0);
  const int w = right.Width();
  for (int y = 0; y < right.Height(); ++y) {
    const std::int32_t* labelRow = label.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      for (int i = 0; i < 3; ++i) mean[labelRow[x]][i] += right.Colour(i, y)[x];
      ++size[labelRow[x]];
    }
  }
  for (std::int32_t k = 0; k < count; ++k)
    for (double& channel : mean[k]) channel /= std::max(size[k], 1);
  return mean;
}

// The column and the row of pixel `at` of a frame `w` pixels wide.
double Column(std::size_t at, int w) { return static_cast<double>(at % static_cast<std::size_t>(w)); }
double Row(std::size_t at, int w) {
  const std::size_t row = at / static_cast<std::size_t>(w);
  return static_cast<double>(row);
}

// A plane is fitted to at most about this many pixels of a segment or
// region: more would weigh a large region's plane no better, and it is
// fitted on one thread.
constexpr std::size_t kFittedPixels = 8192;

// Pixels labelled 0 .. count - 1 whose planes are fitted apart, and how far
// from its plane a checked offset may lie and still be taken by it.
struct Fit {
  const std::vector<std::int32_t>& label;
  std::int32_t count;
  float reach;
  // Within this many pixels of an offset, at least params.localSupport of
  // the part's checked offsets must lie on its plane for the plane to take
  // it (0: the plane takes it anyway).
  int around = 0;
  // Where not empty, only the parts marked here are fitted.
  std::span<const std::uint8_t> only = {};
};

// Whether plane `k` holds near pixel `at`: the share of the checked offsets
// of part k around it that lie on the plane, every other row and column.
bool HeldAround(std::size_t at, std::int32_t k, const Plane& plane, const Fit& of, int w, int h,
                std::span<const float> fitted, std::span<const std::uint8_t> checked,
                const PlaneParams& params) {
  const int x = static_cast<int>(at % static_cast<std::size_t>(w));
  const int y = static_cast<int>(at / static_cast<std::size_t>(w));
  int counted = 0, onPlane = 0;
  for (int v = std::max(0, y - of.around); v <= std::min(h - 1, y + of.around); v += 2)
    for (int u = std::max(0, x - of.around); u <= std::min(w - 1, x + of.around); u += 2) {
      const std::size_t q = static_cast<std::size_t>(v) * w + u;
      if (of.label[q] != k || !checked[q] || !std::isfinite(fitted[q])) continue;
      ++counted;
      onPlane += std::fabs(fitted[q] - plane.At(u, v)) <= params.inlier;
    }
  return onPlane >= params.localSupport * counted;
}

void FitPlanes(const FramePlanes& right, const Fit& of, std::span<float> fitted,
               std::span<const std::uint8_t> checked, float low, float high,
               std::vector<std::uint8_t>& replaced, const PlaneParams& params) {
  const int w = right.Width(), h = right.Height();
  const std::int32_t count = of.count;
  const SegmentPixels segments(of.label, count);
  // Each segment alone, its own seed: the same offsets on any number of
  // threads, and no two segments touch the same pixel.
  const auto fit = [&](std::int32_t k) {
    if (!of.only.empty() && !of.only[k]) return;
    const std::size_t* begin = segments.pixels.get() + segments.first[k];
    const std::size_t* end = segments.pixels.get() + segments.first[k + 1];
    // A large region's plane is fitted to every step-th of its pixels.
    const auto pixels = static_cast<std::size_t>(end - begin);
    const std::size_t step = std::max<std::size_t>(1, pixels / kFittedPixels);
    std::vector<Point> points;
    for (std::size_t i = 0; i < pixels; i += step)
      if (const std::size_t at = begin[i]; checked[at] && std::isfinite(fitted[at]))
        points.push_back({Column(at, w), Row(at, w), fitted[at]});
    if (static_cast<int>(points.size()) < params.leastChecked) return;
    Plane plane;
    if (!RobustPlane(points, static_cast<std::uint32_t>(k) * 2654435761u + 1, params, plane)) return;
    // Decided first, then written: each decision reads the offsets as the
    // search left them.
    std::vector<std::size_t> taken;
    for (const std::size_t* p = begin; p != end; ++p) {
      const std::size_t at = *p;
      if (!std::isfinite(fitted[at])) continue;
      const double off = std::fabs(fitted[at] - plane.At(Column(at, w), Row(at, w)));
      if (checked[at] && (off <= params.inlier || off > of.reach)) continue;
      if (of.around > 0 && !HeldAround(at, k, plane, of, w, h, fitted, checked, params)) continue;
      taken.push_back(at);
    }
    for (const std::size_t at : taken) {
      fitted[at] = std::clamp(static_cast<float>(plane.At(Column(at, w), Row(at, w))), low, high);
      replaced[at] = 1;
    }
  };
  MarkedParallelFor(count, 16, [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t k = first; k != end; ++k) fit(k);
  });
}

}  // namespace

std::vector<std::int32_t> Segments(const FramePlanes& right, const PlaneParams& params) {
  const std::size_t pixels = static_cast<std::size_t>(right.Width()) * right.Height();
  std::vector<std::int32_t> label(pixels, 0);
  std::vector<double> best(pixels);
  std::vector<Centre> centres = GridCentres(right, params.cell);
  for (int round = 0; round < params.iterations; ++round) {
    Assign(right, centres, params, label, best);
    MoveCentres(right, label, centres);
  }
  Assign(right, centres, params, label, best);
  return label;
}

std::vector<std::int32_t> Regions(const FramePlanes& right, const std::vector<std::int32_t>& segments,
                                  std::int32_t count, double alike) {
  const std::vector<std::array<double, 3>> mean = MeanColours(right, segments, count);
  std::vector<std::int32_t> parent(static_cast<std::size_t>(count));
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](std::int32_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  const auto join = [&](std::int32_t a, std::int32_t b) {
    if (a == b || Squared(mean[a] - mean[b]) > alike * alike) return;
    a = root(a), b = root(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  const int w = right.Width(), h = right.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      if (x + 1 < w) join(segments[at], segments[at + 1]);
      if (y + 1 < h) join(segments[at], segments[at + w]);
    }
  std::vector<std::int32_t> region(segments.size());
  for (std::size_t at = 0; at < segments.size(); ++at) region[at] = root(segments[at]);
  return region;
}

void FitSegmentPlanes(const FramePlanes& right, std::span<float> fitted,
                      std::span<const std::uint8_t> checked, float low, float high,
                      std::vector<std::uint8_t>& replaced, const PlaneParams& params) {
  const std::vector<std::int32_t> label = Segments(right, params);
  const std::int32_t count = label.empty() ? 0 : *std::max_element(label.begin(), label.end()) + 1;
  replaced.assign(label.size(), 0);
  // Regions first: semi-global matching drags a near object's offsets some
  // pixels into a textureless background beside it, as a ramp that the
  // segments along the edge hold as their own plane; the region's plane,
  // held by the whole background, does not follow it.
  const std::vector<std::int32_t> region = Regions(right, label, count, params.alike);
  // A region of one segment is that segment, fitted next.
  std::vector<std::uint8_t> joined(static_cast<std::size_t>(count), 0);
  for (std::size_t at = 0; at < label.size(); ++at) joined[region[at]] |= region[at] != label[at];
  FitPlanes(right, {region, count, params.regionReach, params.regionAround, joined}, fitted, checked, low,
            high, replaced, params);
  FitPlanes(right, {label, count, std::numeric_limits<float>::infinity()}, fitted, checked, low, high,
            replaced, params);
}

}  // namespace zorn::refine
