#include "cli/help_text.h"

#include <gtest/gtest.h>

namespace zorn::cli {
namespace {

// The layout the help has always had (its man page is made from it),
// written down from Qt's parser given the same entries: the names column as
// wide as the widest names and one more space, descriptions wrapped to the
// 79th column, the lines after the first one character longer.
TEST(HelpText, LaysOutAsItAlwaysHas) {
  const std::vector<HelpEntry> options = {
      {"-q, --quiet", "", "тихо"},
      {"--far <X,Y>", "",
       "дальнее смещение: два целых числа через запятую, X и Y, каждое может быть отрицательным, а вместе "
       "они "
       "задают дальний край зоны и область поиска"},
  };
  const std::vector<HelpEntry> arguments = {
      {"LEFT", "LEFT", "левый кадр"},
      {"PAIR", "| PAIR", "один файл со стереопарой вместо двух кадров"},
  };
  EXPECT_EQ(HelpText("prog", "Первая строка описания.\nВторая.", options, arguments),
            "Использование: prog [параметры] LEFT | PAIR\n"
            "Первая строка описания.\n"
            "Вторая.\n"
            "\n"
            "Параметры:\n"
            "  -q, --quiet  тихо\n"
            "  --far <X,Y>  дальнее смещение: два целых числа через запятую, X и Y, каждое\n"
            "               может быть отрицательным, а вместе они задают дальний край зоны и\n"
            "               область поиска\n"
            "\n"
            "Аргументы:\n"
            "  LEFT         левый кадр\n"
            "  PAIR         один файл со стереопарой вместо двух кадров\n");
}

}  // namespace
}  // namespace zorn::cli
