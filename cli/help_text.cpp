/*
 * Lays out the --help text: a usage line from the program's name, the options word and each
 * argument's usage word, then the description, then an options section and an arguments section.
 * HelpText works out one names column over both sections, so every description starts at the same
 * column. Entries pads each entry's names to that column and puts the description's wrapped lines
 * beside it. Width is counted in UTF-8 characters rather than bytes, so Cyrillic text wraps by
 * what is seen on screen.
 */
#include "cli/help_text.h"

#include <algorithm>
#include <cstddef>

#include "common/parser_texts.h"

namespace zorn::cli {
namespace {

// Lines therefore end at 80 characters at most, unless an unbreakable word or an oversized names
// cell pushes past.
constexpr std::size_t kLineEnd = 79;  // the last column a description reaches, from 0
constexpr std::size_t kIndent = 2;    // before the names
// Caps the shared names column, so that one long entry does not squeeze every description. Names
// longer than this get no padding, and their first line runs past the others.
constexpr std::size_t kWidestNames = 50;

std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The description's words in lines of at most `room` characters beside the
// names column; every line after the first takes one character more.
std::vector<std::string> Wrapped(const std::string& text, std::size_t room) {
  // Starts with one empty line, so the first word always lands on it however long it is.
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  // Taking `<=` lets the last word, after the final space, be read. An empty text still yields one
  // empty line.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::size_t limit = lines.size() == 1 ? room : room + 1;
    // Breaks only before a word on a line that is not empty. A word longer than the limit
    // therefore sits alone on an overlong line rather than being split. Example: with room 30, a
    // line of 25 characters plus a space and a 5-character word makes 31, so the word starts a new
    // line.
    if (!lines.back().empty() && Characters(lines.back()) + 1 + Characters(word) > limit)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  return lines;
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t used = Characters(text);
  return text + std::string(used < width ? width - used : 0, ' ');
}

std::string Entries(const std::vector<HelpEntry>& entries, std::size_t namesWidth) {
  // The space left after the indent, the names column and one separating space. The names column
  // is at most 51, so this never falls below 25. Example: names column 27 gives 79 - 30 = 49.
  const std::size_t room = kLineEnd - (kIndent + namesWidth + 1);
  std::string text;
  for (const HelpEntry& entry : entries) {
    const std::vector<std::string> lines = Wrapped(entry.description, room);
    // Continuation lines pad an empty names cell, so their text stays under the first line's.
    for (std::size_t i = 0; i < lines.size(); ++i)
      text +=
          std::string(kIndent, ' ') + Padded(i == 0 ? entry.names : "", namesWidth) + " " + lines[i] + "\n";
  }
  return text;
}

}  // namespace

std::string HelpText(const std::string& program, const std::string& description,
                     const std::vector<HelpEntry>& options, const std::vector<HelpEntry>& arguments) {
  // One width serves both sections, so options and arguments line up with each other.
  std::size_t namesWidth = 0;
  for (const auto* entries : {&options, &arguments})
    for (const HelpEntry& entry : *entries) namesWidth = std::max(namesWidth, Characters(entry.names));
  // Two spaces at the least between the widest names and their text.
  namesWidth = std::min(namesWidth, kWidestNames) + 1;

  std::string usage = Russian(kUsageText, program);
  // The options word appears in the usage line only when there are options to list.
  if (!options.empty()) usage += std::string(" ") + kOptionsWord.russian;
  for (const HelpEntry& argument : arguments) usage += " " + argument.usage;
  std::string text = usage + "\n" + description + "\n\n";
  text += std::string(kOptionsHeading.russian) + "\n" + Entries(options, namesWidth);
  text += std::string("\n") + kArgumentsHeading.russian + "\n" + Entries(arguments, namesWidth);
  return text;
}

}  // namespace zorn::cli
