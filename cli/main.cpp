// zorn-cli: the window's depth search from the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/exit_codes.h"
#include "cli/options.h"
#include "cli/run.h"

namespace {

// Turns each kind of parsed command into the process's exit status. Runs and batches return their
// own codes. Help and version go to stdout and end with kDone. Bad arguments go to stderr with a
// pointer to --help and end with kBadArguments.
struct Dispatch {
  int operator()(const zorn::cli::CliOptions& options) const { return zorn::cli::Run(options); }
  int operator()(const zorn::cli::BatchOptions& batch) const { return zorn::cli::RunBatch(batch); }
  int operator()(const zorn::cli::ShowHelp& help) const {
    std::fputs(help.text.c_str(), stdout);
    return zorn::cli::kDone;
  }
  int operator()(const zorn::cli::ShowVersion& version) const {
    std::printf("%s\n", version.text.c_str());
    return zorn::cli::kDone;
  }
  int operator()(const zorn::cli::BadArguments& bad) const {
    std::fprintf(stderr, "zorn-cli: %s\nПодробнее: zorn-cli --help\n", bad.message.c_str());
    return zorn::cli::kBadArguments;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  // Every argument, argv[0] included, is passed on; the help's usage line takes the program's name
  // from the first one.
  return std::visit(Dispatch{}, zorn::cli::ParseCommandLine(std::vector<std::string>(argv, argv + argc)));
}
