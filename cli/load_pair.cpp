/*
 * Loads the stereo pair for zorn-cli by handing the shared LoadPairFiles the file names, the
 * split, fit and thread settings, and a maker for photograph frame files. The maker loads the
 * photograph decoders only when a file needs them. Any LoadError becomes a CliError with
 * kInputRefused and the same message.
 */
#include "cli/load_pair.h"

#include "cli/exit_codes.h"
#include "cli/photo_decoders.h"
#include "files/pair_files.h"

namespace zorn::cli {

std::vector<std::string> LoadPair(WorkingState& state, const CliOptions& options) {
  // The photograph decoders are loaded on the first file that needs them.
  const PhotoFileMaker photoFiles = [](std::string& failure) -> std::unique_ptr<PictureFile> {
    const PhotoDecoders& decoders = LoadPhotoDecoders();
    // When the decoders cannot be used, the reason goes back through the out-parameter with a null
    // file.
    if (!decoders.support) {
      failure = decoders.failure;
      return nullptr;
    }
    return decoders.support->NewFrameFile();
  };
  try {
    return LoadPairFiles(state, {options.left, options.right, {options.split, options.fit, options.threads}},
                         photoFiles);
  } catch (const LoadError& e) {
    throw CliError(kInputRefused, e.what());
  }
}

}  // namespace zorn::cli
