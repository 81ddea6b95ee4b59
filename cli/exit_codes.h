#pragma once
// What zorn-cli tells its caller; scripts branch on these.  The codes, what
// the help says of each, and which code an error ends a run with are all
// here: a single run and every line of a batch are judged by the same
// mapping.

#include <exception>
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

// A refusal that ends the run: the message (naming the file or the option
// at fault) goes to stderr and the code becomes the exit status.
class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

// What a run says when the memory it needs cannot be had (a limit such as
// ulimit -v, or a machine that has none left): a message, not an abort.
// It names what the requested search needs.
std::string OutOfMemoryMessage(bool refine);

// How a run or a batch line ended on an error: its exit code and message.
struct Failure {
  ExitCode code;
  std::string message;
};
// The one mapping from the error in flight to its exit code: a CliError
// keeps its own, a lack of memory is kOutOfMemory, anything else a file
// that could not be written.
Failure FailureOf(const std::exception_ptr& error, bool refine);

// "Коды завершения: 0 готово; 2 ...", wrapped for the help.
std::string ExitCodesHelp();

}  // namespace zorn::cli
