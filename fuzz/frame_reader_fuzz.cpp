// Any file as a right frame, taken by the window's frame loading: the rows
// into the frame, the picture of the view, and the depth picture set up
// again and cleared at the new size.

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
  zorn::TakeFrame(state, reader, zorn::Side::Right, {});
  zorn::FramePicture(state, zorn::Side::Right);
  zorn::ClearDepthMap(state, {});
  return 0;
}
