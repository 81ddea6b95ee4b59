#pragma once
// The right frame as a JPEG carrying its depth map the way Google's camera
// applications store one: XMP properties in the GDepth namespace, the depth
// as a base64 PNG, moved to extended XMP segments when it does not fit the
// 64 KB of one.

#include <string>

#include "view/depth_view.h"

namespace zorn {

// `depth` is RangeInverseDepth's picture (view/depth_view.h).
// Writes the file atomically; throws SaveError naming it.
void WriteGDepthJpeg(const RgbPicture& picture, const RgbPicture& depth, const GDepthRange& values,
                     const std::string& path);

}  // namespace zorn
