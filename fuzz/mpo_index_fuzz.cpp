// Any bytes as an MPO file: the index parser must stay inside them, and a
// pair it finds must lie inside them too, the two images apart.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/mpo_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zorn::Bytes file(data, size);
  const zorn::MpoScan scan = zorn::ScanMpo(file);
  if (scan.kind != zorn::MpoScan::Kind::Pair) return 0;
  const bool inside = scan.left.size <= size && scan.right.offset >= scan.left.size &&
                      scan.right.offset <= size && scan.right.size <= size - scan.right.offset;
  if (!inside) std::abort();
  zorn::JpegIsComplete(file.subspan(scan.left.offset, scan.left.size));
  zorn::JpegIsComplete(file.subspan(scan.right.offset, scan.right.size));
  return 0;
}
