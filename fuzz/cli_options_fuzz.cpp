// Any command line for zorn-cli: the input's bytes split at every zero byte
// into arguments, parsed as the program parses its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"zorn-cli"};
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == 0) {
      arguments.emplace_back(text + start, i - start);
      start = i + 1;
    }
  zorn::cli::ParseCommandLine(arguments);
  return 0;
}
