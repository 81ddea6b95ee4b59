/*
 * Reads one BMP into one side of the working state, then copies that frame into an 8-bit
 * three-channel OpenCV picture.
 */
#include "peer_frames.h"

#include "files/bmp_reader.h"

namespace zorn::bench {

bool LoadFrameAndPicture(const std::filesystem::path& file, WorkingState& state, Side side,
                         cv::Mat& picture) {
  BmpReader reader;
  // A file that fails to open leaves the state and the picture untouched.
  if (reader.Open(file.string()) != BmpReader::Status::Ok) return false;
  TakeFrame(state, reader, side, [](int) {});
  picture.create(state.FrameHeight, state.FrameWidth, CV_8UC3);
  const std::int16_t* frame = side == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
  // Frame row y goes to picture row FrameHeight-1-y, putting the picture's top row first.
  for (int y = 0; y < state.FrameHeight; ++y)
    for (int x = 0; x < state.FrameWidth; ++x)
      for (int c = 0; c < 3; ++c)
        picture.at<cv::Vec3b>(state.FrameHeight - 1 - y, x)[c] =
            static_cast<std::uint8_t>(frame[WorkingState::FrameIndex(x, y, c)]);
  return true;
}

}  // namespace zorn::bench
