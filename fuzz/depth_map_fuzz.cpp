// Any file as a depth map, taken the way the window's loader takes it: the
// blue byte of every pixel into the depth map, the contrast fitted and the
// grey picture rendered.  Every input starts from the window's start-up size.

#include <cstddef>
#include <cstdint>

#include "files/bmp_reader.h"
#include "files/depth_load.h"
#include "fuzz/input_file.h"
#include "fuzz/loader_steps.h"
#include "view/depth_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorn::WorkingState state;  // 136 MiB: once per process
  static zorn::fuzz::InputFile file;
  zorn::fuzz::StartAtStartupSize(state);

  zorn::BmpReader reader;
  if (reader.Open(file.Hold(data, size)) != zorn::BmpReader::Status::Ok) return 0;
  const bool sizeChanged = zorn::fuzz::TakeFileSize(state, reader);
  const int largest = zorn::ReadBlueAsDepth(state, reader, [](int) {});
  if (sizeChanged) zorn::SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  zorn::RenderDepthRows(state, 0, zorn::FittedContrast(largest));
  return 0;
}
