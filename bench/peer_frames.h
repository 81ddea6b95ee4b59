#pragma once
// A real pair read into the working state and, for the OpenCV peers, as
// pictures of their own, top row first, blue-green-red as OpenCV keeps them.

#include <opencv2/core.hpp>

#include <filesystem>

#include "frames/frame_store.h"
#include "state/working_state.h"

namespace zorn::bench {

// One BMP into a frame of the state, and as an OpenCV picture.
bool LoadFrameAndPicture(const std::filesystem::path& file, WorkingState& state, Side side, cv::Mat& picture);

}  // namespace zorn::bench
