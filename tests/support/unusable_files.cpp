/*
 * Builds, in code, a table of malformed or oversized BMP files. Each row has an expected fragment
 * of the refusal message and a verdict for the picture loaders and the 3Dbmp loader. Every file
 * starts from the fixtures' BmpBytes over a NoisePicture, and one helper then changes a single
 * thing: the declared size (Sized), one header field (Bent), the pixel-data offset (PixelsAt) or
 * the length (Cut).
 */
#include "support/unusable_files.h"

#include "support/fixtures.h"

namespace zorn::test {
namespace {

// With overrideSize set, the header declares width × height while the pixel bytes come from
// `picture`, so the size checks and the length check can be hit on their own.
std::vector<std::uint8_t> Sized(std::int32_t width, std::int32_t height, const Picture& picture) {
  BmpLayout layout;
  layout.overrideSize = true;
  layout.width = width;
  layout.height = height;
  return BmpBytes(picture, layout);
}

// Each Bent row changes one header field of an otherwise well-formed 4 × 3 file, so only that
// field can cause the refusal.
std::vector<std::uint8_t> Bent(void (*bend)(BmpLayout&)) {
  BmpLayout layout;
  bend(layout);
  return BmpBytes(NoisePicture(4, 3, 70), layout);
}

// A header whose pixel data would start at `offset`, far beyond the file.
std::vector<std::uint8_t> PixelsAt(std::uint32_t offset) {
  auto bytes = BmpBytes(NoisePicture(4, 3, 70));
  // Writes `offset` little-endian into bytes 10 to 13, the BMP header's pixel-data offset field.
  for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  return bytes;
}

// The file cut `bytes` short of its end.
std::vector<std::uint8_t> Cut(const Picture& picture, std::size_t bytes) {
  auto cut = BmpBytes(picture);
  // `bytes` must not exceed the file's size.
  cut.resize(cut.size() - bytes);
  return cut;
}

}  // namespace

std::vector<UnusableFile> UnusableFiles() {
  // Short aliases for the verdicts keep each row's two verdicts (picture, then 3Dbmp) readable.
  constexpr auto R = Verdict::Refused;
  constexpr auto L = Verdict::TooLarge;
  constexpr auto T = Verdict::Taken;
  const Picture small = NoisePicture(6, 5, 71);
  // One depth sample per pixel of `small` (6 × 5 = 30), each 9, for the 3Dbmp trailer of the only
  // Taken row.
  const std::vector<std::uint8_t> samples(6 * 5, 9);
  // In "2048x1536-in-66-bytes", a 4 × 1 picture has one 12-byte row, so 54 + 12 = 66 bytes, while
  // the header promises 2048 × 1536. The size is within bounds, so the length check refuses it.
  return {
      {"empty", {}, "файл слишком короткий для заголовка BMP (0 байт, нужно не меньше 54)", R, R},
      {"ten-bytes", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "(10 байт, нужно не меньше 54)", R, R},
      {"signature", Bent([](BmpLayout& l) { l.signature[1] = 'A'; }), "это не файл BMP (нет подписи «BM»)", R,
       R},
      {"1-bit", Bent([](BmpLayout& l) { l.bitCount = 1; }), "24-битные BMP, а в файле 1 бит на точку", R, R},
      {"8-bits", Bent([](BmpLayout& l) { l.bitCount = 8; }), "а в файле 8 бит на точку", R, R},
      {"32-bits", Bent([](BmpLayout& l) { l.bitCount = 32; }), "а в файле 32 бит на точку", R, R},
      {"compressed", Bent([](BmpLayout& l) { l.compression = 1; }), "24 бит на точку, сжатие 1", R, R},
      {"old-header", Bent([](BmpLayout& l) { l.infoSize = 12; }), "устаревшего формата (12 байт)", R, R},
      {"width-0", Sized(0, 5, small), "не меньше 1, а в файле 0 × 5", R, R},
      {"width-minus-6", Sized(-6, 5, small), "а в файле -6 × 5", R, R},
      {"height-0", Sized(6, 0, small), "а в файле 6 × 0", R, R},
      {"height-minus-5", Sized(6, -5, small), "а в файле 6 × -5", R, R},
      {"2049-wide", Sized(2049, 1, small), "размер 2049 × 1 больше наибольшего принимаемого 2048 × 1536", L,
       L},
      {"1537-high", Sized(1, 1537, small), "размер 1 × 1537 больше наибольшего принимаемого 2048 × 1536", L,
       L},
      {"1536-high-one-row", Sized(6, 1536, NoisePicture(6, 1, 72)), "файл короче, чем обещает его заголовок",
       R, R},
      {"2048x1536-in-66-bytes", Sized(2048, 1536, NoisePicture(4, 1, 73)), "короче", R, R},
      {"last-byte-missing", Cut(NoisePicture(8, 8, 41), 1), "короче", R, R},
      // Rows of 15 bytes and 1 filling byte: the padding may go, a pixel byte may not.
      {"padding-and-a-pixel-byte-missing", Cut(NoisePicture(5, 2, 42), 2), "короче", R, R},
      {"pixels-at-4-GiB", PixelsAt(0xFFFFFFF0u), "короче", R, R},
      // A wrong format number is no trailer: every loader takes the picture.
      {"3Dbmp-format-2", Bmp3DBytes(small, samples, 2), "", T, T},
  };
}

}  // namespace zorn::test
