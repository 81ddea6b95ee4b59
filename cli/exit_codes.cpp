#include "cli/exit_codes.h"

#include <new>

#include "state/limits.h"
#include "state/sizes.h"
#include "state/working_state.h"

namespace zorn::cli {
namespace {

struct CodeMeaning {
  ExitCode code;
  const char* meaning;
};
const CodeMeaning kMeanings[] = {
    {kDone, "готово"},
    {kBadArguments, "неверные аргументы или манифест"},
    {kSearchRefused, "поиск отклонён (длина 0 или {too_long} и больше)"},
    {kInputRefused, "входной файл не принят"},
    {kOutputFailed, "выходной файл не записан"},
    {kBatchIncomplete, "в пакете есть отклонённые или неудавшиеся строки"},
    {kOutOfMemory, "недостаточно памяти"},
};

constexpr std::size_t kHelpColumns = 80;

std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Words joined by spaces, a new line before a word that would pass the column.
std::string Wrapped(const std::string& text) {
  std::string out, line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && Characters(line) + 1 + Characters(word) > kHelpColumns) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

// What the refined search takes beyond the working state for the largest
// frames and the longest search (2048 x 1536, 148 candidates), measured as
// the process's peak address space: 604 MiB with --refine on two threads
// against 220 MiB without.  Its paths' buffers grow with the threads up to
// a fixed budget, hence the headroom.
constexpr int kRefinedSearchMiB = 600;

// Rounded up to tens: the figure is "about", and never less than needed.
long MiBInTens(std::size_t bytes) {
  const std::size_t mib = (bytes + (std::size_t{1} << 20) - 1) >> 20;
  return static_cast<long>((mib + 9) / 10 * 10);
}

}  // namespace

std::string OutOfMemoryMessage(bool refine) {
  std::string text = "Недостаточно памяти: поиску нужно около " +
                     std::to_string(MiBInTens(WorkingState::kArrayBytes)) + " МиБ (кадры до " +
                     SizeText(kMaxWidth, kMaxHeight) + ", карта глубины и кэш стоимостей)";
  if (refine)
    text += ", уточнённому — ещё до " + std::to_string(kRefinedSearchMiB) + " МиБ на пути и разметку кадров";
  return text + ". Закройте другие программы или снимите ограничение памяти (ulimit -v).";
}

Failure FailureOf(const std::exception_ptr& error, bool refine) {
  try {
    std::rethrow_exception(error);
  } catch (const CliError& e) {
    return {e.code(), e.what()};
  } catch (const std::bad_alloc&) {
    return {kOutOfMemory, OutOfMemoryMessage(refine)};
  } catch (const std::exception& e) {
    return {kOutputFailed, e.what()};
  }
}

std::string ExitCodesHelp() {
  std::string text = "Коды завершения:";
  for (const CodeMeaning& m : kMeanings)
    text += std::string(m.code == kDone ? " " : "; ") + std::to_string(m.code) + " " + m.meaning;
  const std::string tooLong = "{too_long}";
  text.replace(text.find(tooLong), tooLong.size(), std::to_string(kLongestSearch + 1));
  return Wrapped(text + ".");
}

}  // namespace zorn::cli
