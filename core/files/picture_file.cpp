#include "files/picture_file.h"

#include "state/working_state.h"

namespace zorn {
std::string SizeText(long long width, long long height) {
  return std::to_string(width) + " × " + std::to_string(height);
}

std::string ScalingNotice(const Scaling& s) {
  return "уменьшен с " + SizeText(s.fromWidth, s.fromHeight) + " до " + SizeText(s.toWidth, s.toHeight) +
         ", чтобы поместиться в " + SizeText(kMaxWidth, kMaxHeight);
}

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
