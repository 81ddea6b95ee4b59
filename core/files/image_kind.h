#pragma once
// What a file holds, told by its first bytes and never by its name: a
// JPEG called .bmp is still a JPEG, and a BMP called .jpg still goes through
// our own BMP reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zorn {

enum class ImageKind { Bmp, Jpeg, Png, Tiff, WebP, Unknown };

// How a single picture holds two views side by side.
enum class Split {
  None,      // as the file says: an MPO or a JPS is a pair, anything else one frame
  Parallel,  // left view on the left half
  Cross,     // left view on the right half, as JPS files store it
};

// Enough bytes for every signature below.
inline constexpr std::size_t kSignatureBytes = 12;

// Files too short for any signature count as BMP, whose reader says why it
// cannot use them; so does a file that starts with "BM".
ImageKind RecogniseImage(std::span<const std::uint8_t> head);
// The same for a file's first bytes; a file that cannot be read counts as
// BMP, whose reader then gives the system's reason.
ImageKind RecogniseFile(const std::string& path);

}  // namespace zorn
