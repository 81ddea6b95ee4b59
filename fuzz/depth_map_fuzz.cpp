// Any file as a depth map, taken by the window's loader: the blue byte of
// every pixel into the depth map, the contrast fitted and the grey picture
// rendered.

#include <cstddef>
#include <cstdint>

#include "files/bmp_reader.h"
#include "files/depth_load.h"
#include "fuzz/input_file.h"
#include "fuzz/window_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorn::WorkingState state;  // 136 MiB: once per process
  static zorn::fuzz::InputFile file;
  zorn::BmpReader reader;
  if (reader.Open(file.Hold(data, size)) != zorn::BmpReader::Status::Ok) return 0;
  zorn::fuzz::WindowHooks hooks(state, reader);
  zorn::TakeDepthMap(state, reader, 0, hooks);
  return 0;
}
