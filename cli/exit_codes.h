#pragma once
// What zorn-cli tells its caller; scripts branch on these.

#include <stdexcept>
#include <string>

namespace zorn::cli {

enum ExitCode : int {
  kDone = 0,
  kBadArguments = 2,
  kSearchRefused = 3,
  kInputRefused = 4,
  kOutputFailed = 5,
  kBatchIncomplete = 6,  // a batch in which some line was refused or failed
  kOutOfMemory = 7,
};

// What a run says when the memory it needs cannot be had (a limit such as
// ulimit -v, or a machine that has none left): a message, not an abort.
inline constexpr const char* kOutOfMemoryMessage =
    "Недостаточно памяти: поиску нужно около 140 МиБ (кадры до 2048 × 1536, карта глубины и кэш "
    "стоимостей). Закройте другие программы или снимите ограничение памяти (ulimit -v).";

// A refusal that ends the run: the message (naming the file or the option
// at fault) goes to stderr and the code becomes the exit status.
class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace zorn::cli
