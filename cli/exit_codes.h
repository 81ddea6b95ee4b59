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
};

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
