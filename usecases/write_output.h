#pragma once
// The one writer of every output of usecases/outputs.h, for the window,
// zorn-cli and the Python module alike: each front end gathers what the
// row needs and calls WriteOutput, so the same state makes the same bytes.

#include <optional>
#include <string>
#include <vector>

#include "files/bmp_export.h"
#include "files/ply_file.h"
#include "photo/photo_support.h"
#include "state/working_state.h"
#include "usecases/outputs.h"
#include "view/depth_view.h"

namespace zorn {

// What the writers read beyond the working state.
struct OutputContext {
  int width = 0;                 // the BMP files' width
  ExportHooks* hooks = nullptr;  // the BMP files' progress and maximum-depth byte
  DepthRange range;              // the viewing pictures' and the point cloud's depths
  Colormap colormap = Colormap::Grey;
  GDepthRange gdepth;  // the distances GDepth names
  PlyOptions ply;
  const std::vector<float>* offsetX = nullptr;  // W x H, top row first: the PFM, a metric cloud
  // W x H, top row first: the refined search's confidence (RefineRows).
  const std::vector<std::uint16_t>* confidence = nullptr;
};

// The encoders the PNG and JPEG files need (the photograph module's), or
// none where nothing encoded is written.
using PhotoEncoders = const PhotoSupport*;

// Writes the output under `name` (the files OutputFiles names), each file
// atomically.  Returns a notice where some of the data could not be written
// (points of a metric cloud without a distance).  Throws SaveError naming
// the file.
std::optional<std::string> WriteOutput(WorkingState& state, OutputKind kind, const std::string& name,
                                       const OutputContext& context, PhotoEncoders encoders);

}  // namespace zorn
