// Files are told apart by their first bytes, never by their names.

#include "files/image_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace zorn {
namespace {

using namespace std::string_literals;

TEST(ImageKind, TellsEachFormatByItsSignature) {
  const struct {
    std::string head;
    ImageKind kind;
  } cases[] = {
      {"BM\x36\0\0\0\0\0\0\0\x36\0"s, ImageKind::Bmp},
      {"", ImageKind::Bmp},  // too short for any signature: the BMP reader says why
      {"B", ImageKind::Bmp},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, ImageKind::Jpeg},
      {"\x89PNG\r\n\x1a\n\0\0\0\r", ImageKind::Png},
      {"II*\0\x08\0\0\0"s, ImageKind::Tiff},
      {"MM\0*\0\0\0\x08"s, ImageKind::Tiff},
      {"RIFF\x10\0\0\0WEBP"s, ImageKind::WebP},
      {"RIFF\x10\0\0\0WAVE"s, ImageKind::Unknown},
      {"GIF89a......", ImageKind::Unknown},
      {"\xFF\xD8\x00\x00"s, ImageKind::Unknown},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(RecogniseImage({bytes, c.head.size()}), c.kind) << c.head;
  }
}

}  // namespace
}  // namespace zorn
