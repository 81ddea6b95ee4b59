#include "cli/command_line.h"

#include <getopt.h>

#include <string_view>

#include "common/parser_texts.h"

namespace zorn::cli {
namespace {

// getopt_long's value for the long option at index i; below it, its own
// answers and single bytes.
constexpr int kFirstLong = 256;

// One character of a run of single-letter names: a whole UTF-8 sequence.
std::size_t CharacterLength(const std::string& word, std::size_t at) {
  std::size_t length = 1;
  while (at + length < word.size() && (static_cast<unsigned char>(word[at + length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

class Reading {
 public:
  explicit Reading(const std::vector<ArgumentOption>& options) : options_(options) {}

  // Names are known only whole: a prefix getopt_long took for a name is an
  // unknown name, which takes no value.  False for an unknown name.
  bool Long(const std::string& word, int answer) {
    const std::string name = word.substr(2, word.find('=') - 2);
    const int code = answer == '?' || answer == ':' ? optopt : answer;
    const std::size_t option = static_cast<std::size_t>(code - kFirstLong);
    if (code < kFirstLong || (name != options_[option].name && name != options_[option].shortName)) {
      read.unknown.push_back(name);
      return false;
    }
    if (answer == ':')
      read.fault = Russian(kMissingValue, word);
    else if (answer == '?')
      read.fault = Russian(kUnexpectedValue, word.substr(0, word.find('=')));
    else
      read.found.push_back({option, options_[option].takesValue ? optarg : ""});
    return true;
  }

  // -qh: letter by letter; a known letter followed by "=" ends the word, and
  // a word whose last letter read is known may hold no "=".
  void ShortRun(const std::string& word) {
    bool lastKnown = false;
    for (std::size_t at = 1; at < word.size();) {
      const std::size_t length = CharacterLength(word, at);
      const std::string letter = word.substr(at, length);
      at += length;
      const int option = ShortOption(letter);
      lastKnown = option >= 0;
      if (!lastKnown) {
        read.unknown.push_back(letter);
        continue;
      }
      read.found.push_back({static_cast<std::size_t>(option), ""});
      if (at < word.size() && word[at] == '=') break;
    }
    if (lastKnown && word.find('=') != std::string::npos)
      read.fault = Russian(kUnexpectedValue, word.substr(0, word.find('=')));
  }

  ReadArguments read;

 private:
  int ShortOption(const std::string& letter) const {
    for (std::size_t i = 0; i < options_.size(); ++i)
      if (letter == options_[i].shortName) return static_cast<int>(i);
    return -1;
  }

  const std::vector<ArgumentOption>& options_;
};

// getopt_long's table: every name, a single-letter one as a long one too
// (--q is -q).
std::vector<option> LongOptions(const std::vector<ArgumentOption>& options) {
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int code = kFirstLong + static_cast<int>(i);
    const int value = options[i].takesValue ? required_argument : no_argument;
    table.push_back({options[i].name, value, nullptr, code});
    if (*options[i].shortName) table.push_back({options[i].shortName, value, nullptr, code});
  }
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

}  // namespace

std::string ReadArguments::Message() const {
  if (!fault.empty()) return fault;
  if (unknown.size() == 1) return Russian(kUnknownOption, unknown.front());
  std::string names;
  for (const std::string& name : unknown) names += (names.empty() ? "" : ", ") + name;
  return Russian(kUnknownOptions, names);
}

ReadArguments ReadCommandLine(const std::vector<std::string>& arguments,
                              const std::vector<ArgumentOption>& options) {
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const std::vector<option> table = LongOptions(options);
  Reading reading(options);
  // "-": every argument in its order (other arguments answered as 1), as
  // POSIXLY_CORRECT or not; ":": a missing value answered apart.  The
  // messages are ours.
  opterr = 0;
  optind = 0;
  int shortRun = -1;
  for (;;) {
    // Each answer is about the word at optind before the call: in this
    // order getopt_long skips nothing.
    const int element = optind == 0 ? 1 : optind;
    const int answer = getopt_long(argc, argv.data(), "-:", table.data(), nullptr);
    if (answer == -1) break;
    if (answer == 1) {
      reading.read.positional.push_back(optarg);
    } else if (argv[element][1] == '-') {
      // An unknown name's value, taken by getopt_long, is an argument of its own.
      if (!reading.Long(argv[element], answer)) optind = element + 1;
    } else if (element != shortRun) {  // getopt_long answers each byte of -qh alone
      shortRun = element;
      reading.ShortRun(argv[element]);
    }
  }
  for (int i = optind; i < argc; ++i) reading.read.positional.push_back(argv[static_cast<std::size_t>(i)]);
  return reading.read;
}

}  // namespace zorn::cli
