#pragma once
// Taking a picture with depth (3Dbmp) or a depth map from a file into the
// working state.

#include "files/bmp_reader.h"
#include "state/progress.h"
#include "state/working_state.h"

namespace zorn {

// What a loader asks of its caller while it works.
class DepthLoadHooks {
 public:
  virtual ~DepthLoadHooks() = default;
  // Once the file is accepted, before anything is taken: the positions that
  // Progress will report run from 0 to `last`.
  virtual void Begin(int last) = 0;
  // Called before each row of each pass.
  virtual void Progress(int position) = 0;
  // The picture is in the right frame (3Dbmp only).  With sizeChanged the
  // frame size is new and the depth picture has been set up again, black.
  virtual void PictureTaken(bool sizeChanged) = 0;
  // The depths are in DepthMap, the largest of them `largest`; with a
  // fittedContrast other than 0 the contrast is to become that.  Returns the
  // contrast to paint the depths with.
  virtual int DepthTaken(int largest, bool sizeChanged, int fittedContrast) = 0;
};

enum class DepthLoad {
  PictureOnly,      // no depth trailer: the picture alone became the right frame
  DepthCut,         // the picture became the right frame, but the trailer is cut
                    // short: the depth map is as it was; the reader's Reason() says why
  PictureAndDepth,  // the depths are taken and painted as well
};

// A 3Dbmp from an opened reader: the picture becomes the right frame and the
// trailer's depths the depth map, painted with `brightness`.  Without a
// trailer, or with one cut short, the picture alone is taken: it is whole.
DepthLoad TakePictureWithDepth(WorkingState& state, BmpReader& reader, int brightness, DepthLoadHooks& hooks);

// A depth map from an opened reader: the blue byte of every pixel becomes
// its depth, painted with `brightness`.
void TakeDepthMap(WorkingState& state, BmpReader& reader, int brightness, DepthLoadHooks& hooks);

}  // namespace zorn
