/*
 * Turns a finished search's record into the two lines zorn-cli prints: the summary line with the
 * candidate count and evaluation rate, and the timings line of the four stages. Every millisecond
 * figure in both goes through Milliseconds.
 */
#include "cli/summary.h"

#include <cmath>
#include <cstdio>

#include "cli/options.h"
#include "usecases/search_words.h"

namespace zorn::cli {

long long SearchSummary::Candidates() const {
  // The first factor is widened to long long before the multiplication, so the product of the two
  // axis counts cannot overflow int.
  return static_cast<long long>(CandidateCount(far.x, near.x)) * CandidateCount(far.y, near.y);
}

double SearchSummary::EvaluationsPerSecond() const {
  const double evaluations = static_cast<double>(rowsSearched) * width * static_cast<double>(Candidates());
  // A zero time gives a rate of 0 rather than a division by zero; the factors are already doubles,
  // so their product cannot overflow.
  return seconds > 0 ? evaluations / seconds : 0;
}

std::string Milliseconds(double seconds) {
  const double ms = seconds * 1000;
  char text[32];
  if (ms >= 1000) {
    // From 1000 ms up, the value is rounded to a multiple of the power of ten two below its
    // leading digit: 12345.6 ms gives floor(log10) 4, unit 100, and prints 12300.
    const double unit = std::pow(10.0, std::floor(std::log10(ms)) - 2);
    std::snprintf(text, sizeof text, "%.0f", std::round(ms / unit) * unit);
  } else {
    // Digits after the point: three below 1 ms, two below 10, one below 100;
    // a value that rounds up to the next decade keeps three digits.
    const int decimals = ms < 0.9995 ? 3 : ms < 9.995 ? 2 : ms < 99.95 ? 1 : 0;
    std::snprintf(text, sizeof text, "%.*f", decimals, ms);
  }
  return text;
}

std::string TimingsLine(const SearchSummary& s) {
  const SearchSummary::Stages& t = s.stages;
  return "время: загрузка " + Milliseconds(t.load) + " мс, план " + Milliseconds(t.plan) + " мс, поиск " +
         Milliseconds(t.search) + " мс, запись " + Milliseconds(t.write) + " мс, всего " +
         Milliseconds(t.load + t.plan + t.search + t.write) + " мс";
}

std::string SummaryLine(const SearchSummary& s) {
  // Offsets given on the command line add nothing; the clipped note only appears together with the
  // automatic one.
  const char* found = !s.automatic ? ""
                      : s.clipped  ? " (найдены автоматически, область урезана до наибольшей допустимой длины)"
                                   : " (найдены автоматически)";
  // A refined search names itself instead of the engine.
  const std::string engine = s.refine ? "поиск уточнённый" : std::string("движок ") + EngineName(s.engine);
  char line[640];
  std::snprintf(line, sizeof line,
                "%d × %d, дальнее %d,%d, ближнее %d,%d%s, кандидатов %lld, длина поиска %d, "
                "%s, потоков %d, %s мс, %.1f млн оценок точка-кандидат/с",
                s.width, s.height, s.far.x, s.far.y, s.near.x, s.near.y, found, s.Candidates(), s.length,
                engine.c_str(), s.threads, Milliseconds(s.seconds).c_str(), s.EvaluationsPerSecond() / 1e6);
  return line;
}

}  // namespace zorn::cli
