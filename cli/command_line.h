#pragma once
// The words of a command line sorted into options, their values and the
// other arguments, by the rules zorn-cli has always followed: --name=value
// or --name value, single-letter names after one dash and run together
// (-qh), "--" ends the options, the last of a repeated option's values
// counts, and only whole names are known.  Faults are collected, not
// thrown, so that the message names what the whole line got wrong.

#include <cstddef>
#include <string>
#include <vector>

namespace zorn::cli {

struct ArgumentOption {
  const char* name;
  const char* shortName;  // empty when there is none
  bool takesValue;
};

struct ReadArguments {
  struct Found {
    std::size_t option;  // its place in the options given
    std::string value;
  };
  std::vector<Found> found;  // in the order given
  std::vector<std::string> positional;
  std::vector<std::string> unknown;  // names, without their dashes
  std::string fault;                 // the last value missing or given to a flag, in Russian

  bool Failed() const { return !fault.empty() || !unknown.empty(); }
  // The fault to print: a value's, else the unknown names.
  std::string Message() const;
};

// arguments[0] is the program's name.
ReadArguments ReadCommandLine(const std::vector<std::string>& arguments,
                              const std::vector<ArgumentOption>& options);

}  // namespace zorn::cli
