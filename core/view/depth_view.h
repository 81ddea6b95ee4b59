#pragma once
// Pictures of the depth map for people and for other programs: the depths
// spread over the whole search length (0 far, the length near), in grey or
// through a colour map, and the right frame beside or apart from them.
// Plain 8-bit RGB, top row first, for a writer in photo/ to encode.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/working_state.h"

namespace zorn {

enum class Colormap : std::uint8_t { Grey, Turbo, Viridis };

// "grey", "turbo" or "viridis"; nothing for any other word.
std::optional<Colormap> ColormapNamed(const std::string& name);

using Rgb = std::array<std::uint8_t, 3>;

// The 256 colours of a map, entry 0 far and 255 near.  Turbo and viridis are
// computed once from their published polynomial fits, so no table of
// numbers has to be carried.
const std::array<Rgb, 256>& ColormapTable(Colormap map);

// What a pixel with no depth is painted: magenta on grey, which no grey
// level can be, black on the colour maps, which never reach black.
Rgb UnknownColour(Colormap map);

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, top row first
};

struct Grey16Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> values;  // width * height, top row first
};

// Every depth as it is, held within 0 .. 65535.
Grey16Picture RawDepthPicture(const WorkingState& state);

// The refined search's confidence of a pixel: 0 no depth, kFilledConfidence
// a depth filled from the neighbours, not measured, and from
// kLeastMeasuredConfidence up to 65535 a measured depth, the surest highest.
inline constexpr std::uint16_t kFilledConfidence = 1;
inline constexpr std::uint16_t kLeastMeasuredConfidence = 2;

// The rows the search stores a depth in: y from R to H - R - 2 (y counted
// from the bottom, as the depth map counts it).  A pixel outside them, or
// with a negative depth, has no depth.
struct DepthRange {
  int length = 0;  // D: the depth of the near offset
  int firstRow = 0;
  int lastRow = -1;
  // The offsets a search chose, W x H, top row first, or none: where one is
  // +inf no depth was measured, whatever the depth map holds there.
  const float* offsetX = nullptr;
  // The confidence of each pixel, the same way round, or none: only the
  // measured depths count as known, not those filled from the neighbours.
  const std::uint16_t* confidence = nullptr;
  bool Known(const WorkingState& state, int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(state.FrameHeight - 1 - y) * state.FrameWidth + x;
    return y >= firstRow && y <= lastRow && state.Depth(x, y) >= 0 &&
           (!offsetX || !std::isinf(offsetX[at])) &&
           (!confidence || confidence[at] >= kLeastMeasuredConfidence);
  }
};

// The depth range of a search of radius R over the frame in use.
DepthRange SearchedDepths(const WorkingState& state, int length, int radius);

// Level 0..255 of a known depth: depth / length, held within the range.
std::uint8_t DepthLevel(std::int32_t depth, int length);

// The depth map through a colour map, the frame's size.
RgbPicture DepthViewPicture(const WorkingState& state, const DepthRange& range, Colormap map);

// The depth map in grey, near white, a pixel without depth black (as far as
// can be): the form other programs expect of a depth picture.
RgbPicture GreyDepthPicture(const WorkingState& state, const DepthRange& range);

// The right frame as it is held.
RgbPicture RightFramePicture(const WorkingState& state);

// The distances of the near and the far offset that a GDepth file names.
struct GDepthRange {
  double nearValue = 1;
  double farValue = 2;
};

// The distances of the offsets whose X (the disparity) is farX and nearX:
// f·B / X with a camera (focalTimesBaseline > 0), else in units of the near
// distance (Near 1).  Nothing unless 0 < farX < nearX: no distance otherwise.
std::optional<GDepthRange> GDepthDistances(int farX, int nearX, double focalTimesBaseline = 0);

// GDepth's RangeInverse stores the normalised inverse distance, which is
// linear in the offset: 0 at the near offset, 255 at the far one, whatever
// the far offset's own disparity; a pixel without depth is stored as far.
RgbPicture RangeInverseDepth(const WorkingState& state, const DepthRange& range);

// Dims the less sure half of the measured pixels of a picture of the frame's
// size by how their confidence ranks (the least sure at a fifth of their
// strength, the median at full), and paints those without a measured depth `unknown`, so
// that a person sees which depths to trust.  A confidence of another size
// leaves the picture as it is.
void FadeByConfidence(RgbPicture& picture, const std::vector<std::uint16_t>& confidence, Rgb unknown);

// Two pictures of one height side by side, `left` first.
RgbPicture SideBySide(const RgbPicture& left, const RgbPicture& right);

}  // namespace zorn
