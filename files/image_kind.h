#pragma once
// What a file holds, told by its first bytes and never by its name: a
// JPEG called .bmp is still a JPEG, and a BMP called .jpg still goes through
// our own BMP reader.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorn {

enum class ImageKind { Bmp, Jpeg, Png, Tiff, WebP, Unknown };

// Enough bytes for every signature below.
inline constexpr std::size_t kSignatureBytes = 12;

// Files too short for any signature count as BMP, whose reader says why it
// cannot use them; so does a file that starts with "BM".
ImageKind RecogniseImage(std::span<const std::uint8_t> head);

}  // namespace zorn
