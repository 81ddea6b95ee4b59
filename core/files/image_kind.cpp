/*
 * Tells an image's kind from its leading bytes. RecogniseFile reads up to kSignatureBytes and
 * hands them to RecogniseImage, which tests the signatures in turn, BMP first.
 */
#include "files/image_kind.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "files/jpeg_segments.h"

namespace zorn {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, const char* signature, std::size_t length,
                std::size_t at = 0) {
  return head.size() >= at + length && std::memcmp(head.data() + at, signature, length) == 0;
}

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

ImageKind RecogniseImage(std::span<const std::uint8_t> head) {
  // Fewer than two bytes, an empty or unreadable file included, falls to BMP so that its reader
  // reports the reason.
  if (head.size() < 2 || StartsWith(head, "BM", 2)) return ImageKind::Bmp;
  if (LooksLikeJpeg(head)) return ImageKind::Jpeg;
  if (StartsWith(head, "\x89PNG\r\n\x1a\n", 8)) return ImageKind::Png;
  if (StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4)) return ImageKind::Tiff;
  // WebP needs "RIFF" at byte 0 and "WEBP" at byte 8, so at least 12 bytes.
  if (StartsWith(head, "RIFF", 4) && StartsWith(head, "WEBP", 4, 8)) return ImageKind::WebP;
  return ImageKind::Unknown;
}

ImageKind RecogniseFile(const std::string& path) {
  std::vector<std::uint8_t> head(kSignatureBytes);
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  head.resize(file ? std::fread(head.data(), 1, head.size(), file.get()) : 0);
  return RecogniseImage(head);
}

}  // namespace zorn
