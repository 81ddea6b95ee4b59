#pragma once
// The few texts of reading a command line (the headings of --help, the
// faults in the arguments), in Russian like every other text of the
// program: zorn-cli prints them itself, and the window's Qt parser is given
// them for the English originals it asks for.  %1 stands for the program or
// the argument at fault.

#include <string>
#include <string_view>

namespace zorn::cli {

struct ParserText {
  const char* english;
  const char* russian;
};

inline constexpr ParserText kUsageText{"Usage: %1", "Использование: %1"};
inline constexpr ParserText kOptionsWord{"[options]", "[параметры]"};
inline constexpr ParserText kOptionsHeading{"Options:", "Параметры:"};
inline constexpr ParserText kArgumentsHeading{"Arguments:", "Аргументы:"};
inline constexpr ParserText kUnknownOption{"Unknown option '%1'.", "неизвестный параметр «%1»"};
inline constexpr ParserText kUnknownOptions{"Unknown options: %1.", "неизвестные параметры: %1"};
inline constexpr ParserText kMissingValue{"Missing value after '%1'.", "после «%1» нет значения"};
inline constexpr ParserText kUnexpectedValue{"Unexpected value after '%1'.", "у «%1» не бывает значения"};

inline constexpr ParserText kParserTexts[] = {kUsageText,        kOptionsWord,    kOptionsHeading,
                                              kArgumentsHeading, kUnknownOption,  kUnknownOptions,
                                              kMissingValue,     kUnexpectedValue};

// The Russian text with %1 filled in.
inline std::string Russian(const ParserText& text, std::string_view argument) {
  const std::string_view russian = text.russian;
  const std::size_t at = russian.find("%1");
  return std::string(russian.substr(0, at)).append(argument).append(russian.substr(at + 2));
}

}  // namespace zorn::cli
