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
  char line[512];
  std::snprintf(line, sizeof line,
                "%d × %d, дальнее %d,%d, ближнее %d,%d, кандидатов %lld, длина поиска %d, "
                "движок %s, потоков %d, %.2f с, %.1f млн оценок точка-кандидат/с",
                s.width, s.height, s.far.x, s.far.y, s.near.x, s.near.y, s.Candidates(), s.length,
                EngineName(s.engine), s.threads, s.seconds, s.EvaluationsPerSecond() / 1e6);
  return line;
}

}  // namespace zorn::cli
