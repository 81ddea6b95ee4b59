// Any file as a picture with depth (3Dbmp), taken the way the window's
// loader takes it: the trailer probed before anything is taken, the picture
// into the right frame, the depth samples when the trailer is valid, and the
// grey picture rendered.  Every input starts from the window's start-up size.

#include <cstddef>
#include <cstdint>

#include "files/bmp_reader.h"
#include "files/depth_load.h"
#include "frames/frame_store.h"
#include "fuzz/input_file.h"
#include "fuzz/loader_steps.h"
#include "view/depth_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zorn::WorkingState state;  // 136 MiB: once per process
  static zorn::fuzz::InputFile file;
  zorn::fuzz::StartAtStartupSize(state);

  zorn::BmpReader reader;
  if (reader.Open(file.Hold(data, size)) != zorn::BmpReader::Status::Ok) return 0;
  const auto trailer = reader.ProbeTrailer();
  if (trailer == zorn::BmpReader::Trailer::Truncated) return 0;
  const bool sizeChanged = zorn::fuzz::TakeFileSize(state, reader);
  zorn::ReadFrameRows(state, reader, zorn::Side::Right, [](int) {});
  if (sizeChanged) zorn::SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  if (trailer != zorn::BmpReader::Trailer::Valid) return 0;
  const int largest = zorn::ReadDepthSamples(state, reader, [](int) {});
  zorn::RenderDepthRows(state, 0, sizeChanged ? zorn::FittedContrast(largest) : 1);
  return 0;
}
