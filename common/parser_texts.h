#pragma once
// The few texts of Qt's command-line parser (headings of --help, its own
// error messages), in Russian like every other text of the program.

#include <QTranslator>

namespace zorn::cli {

class ParserTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};

}  // namespace zorn::cli
