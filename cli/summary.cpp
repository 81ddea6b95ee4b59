#include "cli/summary.h"

#include <cstdio>

#include "cli/options.h"

namespace zorn::cli {

long long SearchSummary::Candidates() const {
  return static_cast<long long>(CandidateCount(far.x, near.x)) * CandidateCount(far.y, near.y);
}

double SearchSummary::EvaluationsPerSecond() const {
  const double evaluations = static_cast<double>(rowsSearched) * width * static_cast<double>(Candidates());
  return seconds > 0 ? evaluations / seconds : 0;
}

std::string SummaryLine(const SearchSummary& s) {
  const char* found = !s.automatic ? ""
                      : s.clipped  ? " (найдены автоматически, область урезана до наибольшей допустимой длины)"
                                   : " (найдены автоматически)";
  const std::string engine = s.refine ? "поиск уточнённый" : std::string("движок ") + EngineName(s.engine);
  char line[640];
  std::snprintf(line, sizeof line,
                "%d × %d, дальнее %d,%d, ближнее %d,%d%s, кандидатов %lld, длина поиска %d, "
                "%s, потоков %d, %.2f с, %.1f млн оценок точка-кандидат/с",
                s.width, s.height, s.far.x, s.far.y, s.near.x, s.near.y, found, s.Candidates(), s.length,
                engine.c_str(), s.threads, s.seconds, s.EvaluationsPerSecond() / 1e6);
  return line;
}

}  // namespace zorn::cli
