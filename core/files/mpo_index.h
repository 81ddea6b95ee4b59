#pragma once
// The Multi-Picture index of an MPO file (CIPA DC-007): an APP2 "MPF"
// segment in the first image's header, laid out like a TIFF directory, that
// lists every image of the file with its size and its place.  MPO files come
// from anywhere, so every offset and length is checked before it is used.

#include <cstddef>
#include <string>

#include "files/jpeg_segments.h"

namespace zorn {

struct ByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct MpoScan {
  enum class Kind {
    NoPair,  // no index, or one that lists previews rather than views
    Pair,    // left and right hold the first and the second image
    Broken,  // an index that cannot be trusted; reason says why
  };
  Kind kind = Kind::NoPair;
  ByteRange left;
  ByteRange right;
  std::string reason;
};

MpoScan ScanMpo(Bytes file);

}  // namespace zorn
