#pragma once
// The depth map as a point cloud: a binary little-endian PLY file, one
// vertex (float x, y, z; uchar red, green, blue) for every pixel that has a
// depth, coloured by the right frame, as mesh and point-cloud viewers read it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/working_state.h"
#include "view/depth_view.h"

namespace zorn {

// A camera the user measured: focal length f in pixels and the distance B
// between the two shots in any unit, which z is then given in.
struct PlyCamera {
  double focal = 0;
  double baseline = 0;
};

struct PlyOptions {
  // Without a camera: x and y in pixels (y up), z = depth × reliefScale, a
  // relief whose unit is one offset step of the search.
  double reliefScale = 1.0;
  // With one: z = f·B / disparity, the chosen offset's X for the pixel, and
  // x, y back-projected through the frame's centre into the same unit.
  std::optional<PlyCamera> camera;
};

struct PlyCount {
  std::int64_t points = 0;
  // Pixels with a depth left out because their disparity was not positive
  // (a camera only): no distance can be given for them.
  std::int64_t skipped = 0;
};

// offsetX (with a camera only) holds the chosen horizontal offsets, top row
// first, as the search captures them for the PFM file.  Writes the file
// atomically; throws SaveError naming it.
PlyCount WritePlyFile(const std::string& path, const WorkingState& state, const DepthRange& range,
                      const PlyOptions& options, const std::vector<float>* offsetX);

}  // namespace zorn
