#pragma once
// The Russian texts of reading a command line (common/parser_texts.h), given
// to Qt's parser of the window's --help and --version.

#include <QTranslator>

namespace zorn {

class ParserTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};

}  // namespace zorn
