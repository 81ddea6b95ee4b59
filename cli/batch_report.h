#pragma once
// What became of each line of a batch: the stderr messages, the summary
// line and the report file are all made from these records.

#include <string>
#include <vector>

namespace zorn::cli {

enum class LineStatus { Done, Skipped, Refused, Failed };

struct LineResult {
  int number = 0;  // line of the manifest
  LineStatus status = LineStatus::Done;
  double seconds = 0;
  std::string message;  // why a line was refused or failed
};

const char* StatusName(LineStatus status);

struct BatchTally {
  int taken = 0;
  int done = 0;
  int skipped = 0;
  int refused = 0;
  int failed = 0;
  double seconds = 0;
};
BatchTally Tally(const std::vector<LineResult>& results, double seconds);

// "строк 12 из 40, готово 10, ..., 3.2 пар/с"; pairs per second count the
// pairs done, over the whole run's time.
std::string BatchSummaryLine(const BatchTally& tally, int manifestLines);

// The report as TSV: a header, then line, status, seconds, message, in the
// order of the manifest.  Tabs and line ends in messages become spaces.
std::string ReportText(std::vector<LineResult> results);

}  // namespace zorn::cli
