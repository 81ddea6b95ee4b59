// Any command line for zorn-cli: the input's bytes split at every zero byte
// into arguments, parsed as the program parses its own, with the Russian
// texts of the parser installed.

#include <QCoreApplication>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "cli/options.h"
#include "common/parser_texts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The parser's help text asks the application for its name.
  static QCoreApplication application(*argc, *argv);
  QCoreApplication::setApplicationName("zorn-cli");
  static zorn::cli::ParserTexts russian;
  QCoreApplication::installTranslator(&russian);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QStringList arguments{QStringLiteral("zorn-cli")};
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == 0) {
      arguments.append(QString::fromUtf8(text + start, static_cast<qsizetype>(i - start)));
      start = i + 1;
    }
  zorn::cli::ParseCommandLine(arguments);
  return 0;
}
