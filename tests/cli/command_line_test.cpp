#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace zorn::cli {
namespace {

// A single-letter name is whole after two dashes as well, even where it
// begins a longer name too.
TEST(ReadCommandLine, ASingleLetterNameIsItsOptionAfterTwoDashes) {
  const std::vector<ArgumentOption> options = {{"height", "", true}, {"help", "h", false}};
  const ReadArguments read = ReadCommandLine({"prog", "--h", "--height", "5"}, options);
  ASSERT_FALSE(read.Failed()) << read.Message();
  ASSERT_EQ(read.found.size(), 2u);
  EXPECT_EQ(read.found[0].option, 1u);
  EXPECT_EQ(read.found[1].option, 0u);
  EXPECT_EQ(read.found[1].value, "5");
}

}  // namespace
}  // namespace zorn::cli
