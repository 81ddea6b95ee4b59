/*
 * Builds 8-bit RGB and 16-bit grey pictures from the depth map and the right frame. The first
 * request for a colour table builds the tables once from polynomials sampled at t = i / 255.
 * Painted walks the frame, flips rows so that the bottom-up y of the depth map lands top row
 * first, and uses DepthLevel's table entry where DepthRange::Known accepts a pixel, else the
 * unknown colour. RangeInverseDepth and FadeByConfidence rework a painted picture afterwards, and
 * SideBySide joins two of them.
 */
#include "view/depth_view.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zorn {
namespace {

// Clamping before scaling holds overshooting polynomial values at 0 or 255; e.g. 0.5 gives
// lround(127.5) = 128.
std::uint8_t Channel(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Turbo (Mikhailov 2019) through the polynomial fit of degree 5 that its
// authors published alongside the table.
Rgb TurboAt(double t) {
  // The powers are computed once and shared by the three channel polynomials.
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t2 * t2;
  const double t5 = t4 * t;
  const double r = 0.13572138 + 4.61539260 * t - 42.66032258 * t2 + 132.13108234 * t3 - 152.94239396 * t4 +
                   59.28637943 * t5;
  const double g =
      0.09140261 + 2.19418839 * t + 4.84296658 * t2 - 14.18503333 * t3 + 4.27729857 * t4 + 2.82956604 * t5;
  const double b = 0.10667330 + 12.64194608 * t - 60.58204836 * t2 + 110.36276771 * t3 - 89.90310912 * t4 +
                   27.34824973 * t5;
  return {Channel(r), Channel(g), Channel(b)};
}

// Viridis (van der Walt and Smith) through a published minimax fit of
// degree 6 to its 256-entry table; Horner's rule, lowest coefficient last.
double Horner(const std::array<double, 7>& c, double t) {
  // E.g. c = {1, 2, 0, 0, 0, 0, 0} at t = 0.5 leaves v at 0 down to i = 2, then gives 2, then 2 ·
  // 0.5 + 1 = 2.
  double v = c[6];
  for (int i = 5; i >= 0; --i) v = v * t + c[static_cast<std::size_t>(i)];
  return v;
}

Rgb ViridisAt(double t) {
  static constexpr std::array<double, 7> r{0.2777273272234177, 0.1050930431085774, -0.3308618287255563,
                                           -4.634230498983486, 6.228269936347081,  4.776384997670288,
                                           -5.435455855934631};
  static constexpr std::array<double, 7> g{0.005407344544966578, 1.404613529898575, 0.214847559468213,
                                           -5.799100973351585,   14.17993336680509, -13.74514537774601,
                                           4.645852612178535};
  static constexpr std::array<double, 7> b{0.3340998053353061, 1.384590162594685, 0.09509516302823659,
                                           -19.33244095627987, 56.69055260068105, -65.35303263337234,
                                           26.3124352495832};
  return {Channel(Horner(r, t)), Channel(Horner(g, t)), Channel(Horner(b, t))};
}

std::array<Rgb, 256> Table(Colormap map) {
  // Entry i samples the map at t = i / 255, so entry 0 is t = 0 and entry 255 is t = 1; for grey,
  // every channel equals i.
  std::array<Rgb, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    const auto level = static_cast<std::uint8_t>(i);
    table[static_cast<std::size_t>(i)] = map == Colormap::Turbo     ? TurboAt(t)
                                         : map == Colormap::Viridis ? ViridisAt(t)
                                                                    : Rgb{level, level, level};
  }
  return table;
}

void Put(RgbPicture& picture, int column, int row, const Rgb& colour) {
  // The byte offset is (row · width + column) · 3; callers keep row and column inside the picture,
  // since nothing here checks them.
  std::copy(colour.begin(), colour.end(),
            picture.rgb.begin() + (static_cast<std::ptrdiff_t>(row) * picture.width + column) * 3);
}

RgbPicture Blank(int width, int height) {
  RgbPicture picture;
  picture.width = width;
  picture.height = height;
  // Zeroed bytes leave every pixel black until it is painted.
  picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return picture;
}

RgbPicture Painted(const WorkingState& state, const DepthRange& range, const std::array<Rgb, 256>& table,
                   const Rgb& unknown) {
  RgbPicture picture = Blank(state.FrameWidth, state.FrameHeight);
  // The picture row is FrameHeight - 1 - y because the depth map counts y from the bottom; e.g.
  // with height 240, y = 0 lands in row 239.
  for (int y = 0; y < state.FrameHeight; ++y)
    for (int x = 0; x < state.FrameWidth; ++x)
      Put(picture, x, state.FrameHeight - 1 - y,
          range.Known(state, x, y) ? table[DepthLevel(state.Depth(x, y), range.length)] : unknown);
  return picture;
}

}  // namespace

std::optional<Colormap> ColormapNamed(const std::string& name) {
  if (name == "grey") return Colormap::Grey;
  if (name == "turbo") return Colormap::Turbo;
  if (name == "viridis") return Colormap::Viridis;
  return std::nullopt;
}

const std::array<Rgb, 256>& ColormapTable(Colormap map) {
  // The first call builds all three tables as function-local statics, and later calls return the
  // same arrays.
  static const std::array<Rgb, 256> grey = Table(Colormap::Grey);
  static const std::array<Rgb, 256> turbo = Table(Colormap::Turbo);
  static const std::array<Rgb, 256> viridis = Table(Colormap::Viridis);
  // Any value other than Turbo or Viridis falls back to grey.
  return map == Colormap::Turbo ? turbo : map == Colormap::Viridis ? viridis : grey;
}

Rgb UnknownColour(Colormap map) { return map == Colormap::Grey ? Rgb{255, 0, 255} : Rgb{0, 0, 0}; }

DepthRange SearchedDepths(const WorkingState& state, int length, int radius) {
  // E.g. H = 240 and R = 3 give depth rows 3 to 235.
  return {length, radius, state.FrameHeight - radius - 2};
}

Grey16Picture RawDepthPicture(const WorkingState& state) {
  Grey16Picture picture{state.FrameWidth, state.FrameHeight, {}};
  // Rows are flipped as in Painted; depths below 0 become 0, and depths above 65535 become 65535.
  picture.values.resize(static_cast<std::size_t>(state.FrameWidth) * state.FrameHeight);
  for (int y = 0; y < state.FrameHeight; ++y) {
    std::uint16_t* row =
        picture.values.data() + static_cast<std::size_t>(state.FrameHeight - 1 - y) * state.FrameWidth;
    for (int x = 0; x < state.FrameWidth; ++x)
      row[x] = static_cast<std::uint16_t>(std::clamp(state.Depth(x, y), 0, 0xFFFF));
  }
  return picture;
}

std::uint8_t DepthLevel(std::int32_t depth, int length) {
  // A length of zero or less gives no scale, so every depth maps to level 0.
  if (length <= 0) return 0;
  // Adding half the length before dividing rounds to nearest; e.g. depth 10, length 40: (2550 +
  // 20) / 40 = 64. A negative depth counts as 0, and the 64-bit product keeps large depths intact
  // until the clamp to 255.
  const std::int64_t level = (static_cast<std::int64_t>(std::max(depth, 0)) * 255 + length / 2) / length;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(level, 255));
}

RgbPicture DepthViewPicture(const WorkingState& state, const DepthRange& range, Colormap map) {
  return Painted(state, range, ColormapTable(map), UnknownColour(map));
}

RgbPicture GreyDepthPicture(const WorkingState& state, const DepthRange& range) {
  // Black here, not UnknownColour's magenta, so a missing depth reads as grey level 0.
  return Painted(state, range, ColormapTable(Colormap::Grey), Rgb{0, 0, 0});
}

RgbPicture RightFramePicture(const WorkingState& state) {
  RgbPicture picture = Blank(state.FrameWidth, state.FrameHeight);
  for (int y = 0; y < state.FrameHeight; ++y)
    for (int x = 0; x < state.FrameWidth; ++x) {
      // The three channels of a pixel sit next to each other, and they are written to the picture
      // in reverse order; each value is clamped to 0..255.
      const std::int16_t* bgr = state.RightFrame.get() + WorkingState::FrameIndex(x, y, 0);
      auto level = [](std::int16_t v) { return static_cast<std::uint8_t>(std::clamp<int>(v, 0, 255)); };
      Put(picture, x, state.FrameHeight - 1 - y, {level(bgr[2]), level(bgr[1]), level(bgr[0])});
    }
  return picture;
}

std::optional<GDepthRange> GDepthDistances(int farX, int nearX, double focalTimesBaseline) {
  // farX must be positive to divide by it, and nearX must exceed it so that the near distance is
  // the smaller one.
  if (farX <= 0 || nearX <= farX) return std::nullopt;
  // Without a camera, near is 1 and far is nearX / farX; e.g. farX 10 and nearX 40 give far 4.
  // With f·B = 800, near is 800 / 40 = 20 and far is 20 · 40 / 10 = 80.
  const double nearValue = focalTimesBaseline > 0 ? focalTimesBaseline / nearX : 1.0;
  return GDepthRange{nearValue, nearValue * nearX / farX};
}

RgbPicture RangeInverseDepth(const WorkingState& state, const DepthRange& range) {
  // This starts from the grey picture, whose level rises toward the near offset, and inverts it
  // pixel by pixel.
  RgbPicture depth = GreyDepthPicture(state, range);
  for (int row = 0; row < depth.height; ++row)
    for (int x = 0; x < depth.width; ++x) {
      // Converts the picture row back to the bottom-up y that Known expects.
      const int y = state.FrameHeight - 1 - row;
      auto* pixel = depth.rgb.data() + (static_cast<std::size_t>(row) * depth.width + x) * 3;
      // E.g. grey level 64 becomes 191; an unknown pixel gets 255, the value of the far offset.
      const std::uint8_t value = range.Known(state, x, y) ? static_cast<std::uint8_t>(255 - pixel[0]) : 255;
      std::fill_n(pixel, 3, value);
    }
  return depth;
}

void FadeByConfidence(RgbPicture& picture, const std::vector<std::uint16_t>& confidence, Rgb unknown) {
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  // The rgb vector is checked too, so a picture whose buffer disagrees with its width and height
  // is also left alone.
  if (confidence.size() != pixels || picture.rgb.size() != pixels * 3) return;
  // below[c]: how many measured pixels are less sure than c.
  std::vector<std::uint32_t> below(65537, 0);
  std::uint32_t measured = 0;
  for (const std::uint16_t c : confidence)
    if (c >= kLeastMeasuredConfidence) {
      ++below[c + 1];
      ++measured;
    }
  // After the prefix sums, below[c] counts only confidences strictly less than c; e.g. measured 2,
  // 2, 5 give below[2] = 0 and below[5] = 2.
  std::partial_sum(below.begin(), below.end(), below.begin());
  for (std::size_t at = 0; at < pixels; ++at) {
    std::uint8_t* rgb = picture.rgb.data() + at * 3;
    if (confidence[at] < kLeastMeasuredConfidence) {
      std::copy(unknown.begin(), unknown.end(), rgb);
      continue;
    }
    // The rank runs from 0 for the least sure to 1 for the surest, and equal confidences share the
    // lower rank; a single measured pixel gives a divisor of 1.
    const double rank = static_cast<double>(below[confidence[at]]) / std::max<std::uint32_t>(measured - 1, 1);
    // The strength is 0.2 at rank 0 and reaches 1.0 at rank 0.5, so the surer half keeps its full
    // colour; e.g. rank 0.25 gives 0.2 + 0.8 · 0.5 = 0.6.
    const double strength = 0.2 + 0.8 * std::min(1.0, 2 * rank);
    for (int channel = 0; channel < 3; ++channel)
      rgb[channel] = static_cast<std::uint8_t>(std::lround(rgb[channel] * strength));
  }
}

RgbPicture SideBySide(const RgbPicture& left, const RgbPicture& right) {
  // The height comes from left, and one row of right is read for each row, so right must be at
  // least as tall.
  RgbPicture both = Blank(left.width + right.width, left.height);
  const std::size_t leftRow = static_cast<std::size_t>(left.width) * 3;
  const std::size_t rightRow = static_cast<std::size_t>(right.width) * 3;
  for (int row = 0; row < both.height; ++row) {
    // Each output row is leftRow + rightRow bytes; e.g. two widths of 320 give 960 + 960 = 1920
    // bytes.
    auto out = both.rgb.begin() + static_cast<std::ptrdiff_t>(row * (leftRow + rightRow));
    out = std::copy_n(left.rgb.begin() + static_cast<std::ptrdiff_t>(row * leftRow), leftRow, out);
    std::copy_n(right.rgb.begin() + static_cast<std::ptrdiff_t>(row * rightRow), rightRow, out);
  }
  return both;
}

}  // namespace zorn
