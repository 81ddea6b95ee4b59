// Any file as a right frame, taken the way the window's frame loading takes
// it: the rows into the frame, the picture of the view, and the depth
// picture set up again and cleared at the new size.

#include <cstddef>
#include <cstdint>

#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorn::WorkingState state;  // 136 MiB: once per process
  static zorn::fuzz::InputFile file;
  zorn::BmpReader reader;
  if (reader.Open(file.Hold(data, size)) != zorn::BmpReader::Status::Ok) return 0;
  state.FrameWidth = reader.Width();
  state.FrameHeight = reader.Height();
  zorn::ReadFrameRows(state, reader, zorn::Side::Right, [](int) {});
  zorn::FramePicture(state, zorn::Side::Right);
  zorn::SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  zorn::ClearDepthRows(state, 0, state.FrameHeight);
  return 0;
}
