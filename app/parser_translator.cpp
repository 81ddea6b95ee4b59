/*
 * Answers Qt's QCommandLineParser lookups by exact match in the English-to-Russian table; any
 * other context or text gets an empty string.
 */
#include "app/parser_translator.h"

#include <cstring>

#include "common/parser_texts.h"

namespace zorn {

QString ParserTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
  if (std::strcmp(context, "QCommandLineParser") != 0) return {};
  for (const cli::ParserText& text : cli::kParserTexts)
    if (std::strcmp(sourceText, text.english) == 0) return QString::fromUtf8(text.russian);
  return {};
}

}  // namespace zorn
