#include "cli/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zorn::cli {
namespace {

TEST(Utf8, WellFormedAtEveryBoundary) {
  const char* const valid[] = {
      "",
      "plain",
      "пары.tsv",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xEE\x80\x80",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
  };
  for (const char* text : valid) EXPECT_TRUE(IsUtf8(text)) << text;
}

TEST(Utf8, RefusesOverlongSurrogateTooLargeAndCutShort) {
  const char* const invalid[] = {
      "\x80",
      "a\xBF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
      "a\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xC3"
      "a",
      "\xE2\x82"
      "a",
      "\xF0\x9F\x98"
      "a",
      "\xE2\x82\x82\x82",
  };
  for (const char* text : invalid) {
    std::string shown;
    for (const char c : std::string(text)) shown += std::to_string(static_cast<unsigned char>(c)) + " ";
    EXPECT_FALSE(IsUtf8(text)) << shown;
  }
  // A line is a view into the whole file: a sequence cut by its end is cut short even where the
  // bytes after it would finish it.
  EXPECT_FALSE(IsUtf8(std::string_view("\xE2\x82\xAC", 2)));
  EXPECT_TRUE(IsUtf8(std::string_view("\xE2\x82\xAC", 3)));
}

}  // namespace
}  // namespace zorn::cli
