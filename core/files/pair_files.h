#pragma once
// The stereo pair loaded from files, as every program loads it: the left
// frame, then the right one, which also sets up a black depth picture and
// clears DepthMap.  The frames come from two files of any format, or from
// one file that holds both: an MPO, a JPS, or any picture split in halves.
// zorn-cli and the Python module call this one function, so a file refused
// by one is refused by the other with the same words.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/picture_file.h"
#include "state/working_state.h"

namespace zorn {

// A file of the pair was refused; the message names the file and says why.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PairFiles {
  std::string left;
  std::string right;  // empty: the left file holds both frames
  FrameFileOptions options;
  // How the caller asks for a split, for the refusal of a file with one
  // picture where a pair was wanted.
  std::string splitHint = "--split parallel|cross";
};

// A frame file that the photograph decoders read, or nothing with `failure`
// saying why they cannot be used.  BMP files as they stand never need it.
using PhotoFileMaker = std::function<std::unique_ptr<PictureFile>(std::string& failure)>;

// Throws LoadError: a file refused by its reader, a photograph too large
// without fitting, frames of two sizes, a pair where a frame was expected or
// a frame where a pair was.  Returns a notice for every photograph scaled
// down to fit.
std::vector<std::string> LoadPairFiles(WorkingState& state, const PairFiles& files,
                                       const PhotoFileMaker& photoFiles);

}  // namespace zorn
