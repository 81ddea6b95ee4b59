#pragma once
// The --help text's layout: the usage line, the description, then each
// option and argument with its text wrapped beside its names.

#include <string>
#include <vector>

namespace zorn::cli {

struct HelpEntry {
  std::string names;        // "-q, --quiet", "--far <X,Y>", "LEFT"
  std::string usage;        // an argument's word in the usage line; unused for options
  std::string description;  // UTF-8
};

std::string HelpText(const std::string& program, const std::string& description,
                     const std::vector<HelpEntry>& options, const std::vector<HelpEntry>& arguments);

}  // namespace zorn::cli
