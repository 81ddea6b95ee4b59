/*
 * Turns the per-line results of a batch into the text the user sees. Tally counts the four
 * statuses and keeps the run's time, and BatchSummaryLine builds the stderr summary from those
 * counts. ReportText sorts its own copy of the results by manifest line and writes one TSV row for
 * each, using StatusName for the status and OneField for the message.
 */
#include "cli/batch_report.h"

#include <algorithm>
#include <cstdio>

namespace zorn::cli {
namespace {

// Tabs and line ends become spaces, so a message stays one field on one row of the TSV.
std::string OneField(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

const char* StatusName(LineStatus status) {
  switch (status) {
    case LineStatus::Done:
      return "done";
    case LineStatus::Skipped:
      return "skipped";
    case LineStatus::Refused:
      return "refused";
    case LineStatus::Failed:
      return "failed";
  }
  // Reached only for a value outside the four enumerators, which leaves the status field empty.
  return "";
}

BatchTally Tally(const std::vector<LineResult>& results, double seconds) {
  BatchTally tally;
  tally.taken = static_cast<int>(results.size());
  tally.seconds = seconds;
  for (const LineResult& r : results) {
    // Each comparison adds 1 or 0, so every result counts toward exactly one of the four statuses.
    tally.done += r.status == LineStatus::Done;
    tally.skipped += r.status == LineStatus::Skipped;
    tally.refused += r.status == LineStatus::Refused;
    tally.failed += r.status == LineStatus::Failed;
  }
  return tally;
}

// The rate divides the pairs done by the whole run's time, and is 0 when no time was measured; for
// example, 10 done in 3.2 s prints 3.1.
std::string BatchSummaryLine(const BatchTally& t, int manifestLines) {
  char line[256];
  std::snprintf(line, sizeof line,
                "пакет: строк %d из %d, готово %d, пропущено %d, отклонено %d, не удалось %d; %.2f с, "
                "%.1f пар/с",
                t.taken, manifestLines, t.done, t.skipped, t.refused, t.failed, t.seconds,
                t.seconds > 0 ? t.done / t.seconds : 0.0);
  return line;
}

std::string ReportText(std::vector<LineResult> results) {
  // The results are taken by value, so this sorts a copy into manifest order, whatever order they
  // were recorded in.
  std::sort(results.begin(), results.end(),
            [](const LineResult& a, const LineResult& b) { return a.number < b.number; });
  std::string text = "line\tstatus\tseconds\tmessage\n";
  for (const LineResult& r : results) {
    char head[64];
    std::snprintf(head, sizeof head, "%d\t%s\t%.3f\t", r.number, StatusName(r.status), r.seconds);
    text += head + OneField(r.message) + "\n";
  }
  return text;
}

}  // namespace zorn::cli
