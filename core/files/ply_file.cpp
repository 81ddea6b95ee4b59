/*
 * Writes the depth map as a binary PLY point cloud. WritePlyFile walks the frame from its top row
 * down, gets each pixel's vertex from PointOf, and appends three floats and the right frame's
 * colour to a byte buffer. The header is written only after the walk, once the vertex count is
 * known, and then the buffer follows through one AtomicFile.
 */
#include "files/ply_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "files/atomic_file.h"
#include "state/errors.h"

namespace zorn {
namespace {

struct Vertex {
  float x, y, z;
};

// The point of pixel (x, y), or nothing when it has none.
std::optional<Vertex> PointOf(const WorkingState& state, const DepthRange& range, const PlyOptions& options,
                              const std::vector<float>* offsetX, int x, int y) {
  if (!range.Known(state, x, y)) return std::nullopt;
  if (!options.camera)
    return Vertex{static_cast<float>(x), static_cast<float>(y),
                  static_cast<float>(state.Depth(x, y) * options.reliefScale)};
  // offsetX is top row first while y counts from the bottom, so row FrameHeight - 1 - y is read;
  // in a 4-row frame, y = 0 reads row 3.
  const std::size_t index = static_cast<std::size_t>(state.FrameHeight - 1 - y) * state.FrameWidth + x;
  const double disparity = offsetX && index < offsetX->size() ? (*offsetX)[index] : 0.0;
  // The negated test also drops NaN, and with no offsetX the disparity is 0, so every camera point
  // is then skipped.
  if (!(disparity > 0) || !std::isfinite(disparity)) return std::nullopt;
  const PlyCamera& camera = *options.camera;
  // With f = 1000, B = 0.1 and disparity 20, z = 1000 * 0.1 / 20 = 5.
  const double z = camera.focal * camera.baseline / disparity;
  return Vertex{static_cast<float>((x - state.FrameWidth / 2.0) * z / camera.focal),
                static_cast<float>((y - state.FrameHeight / 2.0) * z / camera.focal), static_cast<float>(z)};
}

void PutFloat(std::vector<std::uint8_t>& out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

PlyCount WritePlyFile(const std::string& path, const WorkingState& state, const DepthRange& range,
                      const PlyOptions& options, const std::vector<float>* offsetX) {
  PlyCount count;
  std::vector<std::uint8_t> body;
  for (int y = state.FrameHeight - 1; y >= 0; --y)
    for (int x = 0; x < state.FrameWidth; ++x) {
      const auto point = PointOf(state, range, options, offsetX, x, y);
      if (!point) {
        // Only pixels with a known depth that still gave no point are counted as skipped.
        if (range.Known(state, x, y)) ++count.skipped;
        continue;
      }
      ++count.points;
      PutFloat(body, point->x);
      PutFloat(body, point->y);
      PutFloat(body, point->z);
      const std::int16_t* bgr = state.RightFrame.get() + WorkingState::FrameIndex(x, y, 0);
      // The frame holds blue, green, red; c runs from 2 down to 0 so red comes first, as the
      // header orders the colours, each clamped to 0 .. 255.
      for (int c = 2; c >= 0; --c) body.push_back(static_cast<std::uint8_t>(std::clamp<int>(bgr[c], 0, 255)));
    }
  const std::string header = "ply\nformat binary_little_endian 1.0\ncomment zorn-depth\nelement vertex " +
                             std::to_string(count.points) +
                             "\nproperty float x\nproperty float y\nproperty float z\n"
                             "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
  AtomicFile file(path);
  file.Write(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
  file.Write(body.data(), body.size());
  file.Commit();
  return count;
}

}  // namespace zorn
