/*
 * Supplies Qt's command-line parser with the Russian texts of its headings and argument faults,
 * matched by the English source text it asks for.
 */
#include "common/parser_texts.h"

#include <cstring>

namespace zorn::cli {
namespace {

struct Pair {
  const char* english;
  const char* russian;
};
const Pair kTexts[] = {
    {"Usage: %1", "Использование: %1"},
    {"[options]", "[параметры]"},
    {"Options:", "Параметры:"},
    {"Arguments:", "Аргументы:"},
    {"Unknown option '%1'.", "неизвестный параметр «%1»"},
    {"Unknown options: %1.", "неизвестные параметры: %1"},
    {"Missing value after '%1'.", "после «%1» нет значения"},
    {"Unexpected value after '%1'.", "у «%1» не бывает значения"},
};

}  // namespace

QString ParserTexts::translate(const char* context, const char* sourceText, const char*, int) const {
  // Other contexts, and source texts not in the table, get an empty QString, which leaves Qt with
  // its own text.
  if (std::strcmp(context, "QCommandLineParser") != 0) return {};
  for (const Pair& p : kTexts)
    if (std::strcmp(sourceText, p.english) == 0) return QString::fromUtf8(p.russian);
  return {};
}

}  // namespace zorn::cli
