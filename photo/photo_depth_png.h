#pragma once
// 16-bit greyscale PNG files: the depth map at full precision (every pixel
// the raw depth, as tools that turn depths into point clouds read it; the
// 8-bit pictures lose this) and the refined search's confidence.

#include <string>

#include "view/depth_view.h"

namespace zorn {

// Written through Qt's PNG writer into an atomic file: an earlier file of
// that name stays as it was unless the new one is complete.  Throws
// SaveError naming the file.
void WriteGrey16Png(const Grey16Picture& picture, const std::string& path);

}  // namespace zorn
