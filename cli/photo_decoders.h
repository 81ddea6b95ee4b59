#pragma once
// zorn-cli's photograph decoders: a module loaded on the first file or
// output that needs them, so that a run on BMP files alone never loads Qt
// GUI and the libraries behind it, which would cost it more than its frames.

#include <string>

#include "photo/photo_support.h"

namespace zorn::cli {

struct PhotoDecoders {
  const PhotoSupport* support = nullptr;  // none when the module cannot be used
  std::string failure;                    // why not, naming the module's file
};

// Loads the module on the first call; every later call gives the same
// answer.  The module is looked for only at its fixed place beside the
// running binary, never where the environment, the current folder or the
// command line could point.
const PhotoDecoders& LoadPhotoDecoders();

}  // namespace zorn::cli
