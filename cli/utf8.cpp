#include "cli/utf8.h"

#include <cstddef>

namespace zorn::cli {
namespace {

// A lead byte's sequence: its length and the range of its second byte (the
// later ones are always 0x80..0xBF); length 0 for a byte that leads nothing.
struct Sequence {
  std::size_t length;
  unsigned char low, high;
};

Sequence SequenceOf(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // shorter forms are overlong
  if (lead == 0xED) return {3, 0x80, 0x9F};  // past 0x9F: surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // past 0x8F: beyond U+10FFFF
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

bool Within(char c, unsigned char low, unsigned char high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Sequence s = SequenceOf(static_cast<unsigned char>(text[i]));
    if (s.length == 0 || text.size() - i < s.length) return false;
    if (s.length > 1 && !Within(text[i + 1], s.low, s.high)) return false;
    for (std::size_t k = 2; k < s.length; ++k)
      if (!Within(text[i + k], 0x80, 0xBF)) return false;
    i += s.length;
  }
  return true;
}

}  // namespace zorn::cli
