// Writes the table of unusable files into a folder, for the scripts that
// feed them to the programs, and prints one line a file:
// NAME|VERDICT AS A PICTURE|REASON PART, the verdict Refused, TooLarge or Taken.
// Usage: zorn_unusable_files FOLDER

#include <cstdio>
#include <filesystem>

#include "support/fixtures.h"
#include "support/unusable_files.h"

namespace {

const char* VerdictName(zorn::test::Verdict verdict) {
  switch (verdict) {
    case zorn::test::Verdict::Refused:
      return "Refused";
    case zorn::test::Verdict::TooLarge:
      return "TooLarge";
    case zorn::test::Verdict::Taken:
      return "Taken";
  }
  return "";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const auto& file : zorn::test::UnusableFiles()) {
    zorn::test::WriteBytes(folder / (std::string(file.name) + ".bmp"), file.bytes);
    std::printf("%s|%s|%s\n", file.name, VerdictName(file.picture), file.reasonPart);
  }
  return 0;
}
