// Any file as a picture with depth (3Dbmp), taken by the window's loader:
// the trailer probed before anything is taken, the picture into the right
// frame (also before a trailer cut short), the depth samples when the
// trailer is valid, and the grey picture rendered.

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
  zorn::TakePictureWithDepth(state, reader, 0, hooks);
  return 0;
}
