/*
 * Chooses between our own BMP reader and the photograph decoders from a file's recognised kind and
 * split.
 */
#include "files/picture_file.h"

#include "state/working_state.h"

namespace zorn {
bool NeedsPhotoDecoders(ImageKind kind, Split split) {
  switch (kind) {
    case ImageKind::Unknown:
      return false;
    case ImageKind::Bmp:
      return split != Split::None;
    default:
      return true;
  }
}

}  // namespace zorn
