#pragma once
// The errors our operations raise.  Their messages are shown to the user as
// they stand, so they are Russian and name the file or the value at fault.

#include <stdexcept>
#include <string>

namespace zorn {

// A text that should hold an integer does not.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be written; the earlier file of that name is untouched.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole decimal integer (optional sign, no spaces) that fits 32 bits.
int ParseInt(const std::string& text);

// Reason for a failed system call, in Russian.
std::string SystemReason(int errnoValue);

}  // namespace zorn
