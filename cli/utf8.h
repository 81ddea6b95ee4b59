#pragma once
// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no sequence cut short.

#include <string_view>

namespace zorn::cli {

bool IsUtf8(std::string_view text);

}  // namespace zorn::cli
