#pragma once
// The one line zorn-cli leaves on stderr after a search: what was searched
// and how fast; and with --timings, where the run's time went.

#include <string>

#include "search/depth_search.h"
#include "search/search_area.h"

namespace zorn::cli {

struct SearchSummary {
  int width = 0;
  int height = 0;
  Offset far;
  Offset near;
  bool automatic = false;  // far and near were found from the frames
  bool clipped = false;    // ... and narrowed to the longest search
  int length = 0;
  Engine engine = Engine::Fast;
  bool refine = false;
  int threads = 0;
  int rowsSearched = 0;
  double seconds = 0;  // the search alone
  // Seconds of each stage of the run: reading the pair, finding the offsets
  // (--auto) and planning with the outputs' checks, the search, the files.
  struct Stages {
    double load = 0, plan = 0, search = 0, write = 0;
  } stages;

  long long Candidates() const;
  // Pixel-candidate evaluations per second: searched rows x width x candidates / seconds.
  double EvaluationsPerSecond() const;
};

std::string SummaryLine(const SearchSummary& summary);
// "время: загрузка 1.23 мс, план 0.05 мс, поиск 45.6 мс, запись 3.21 мс, всего 50.1 мс".
std::string TimingsLine(const SearchSummary& summary);
// Milliseconds to three significant digits: 0.123, 12.3, 123, 1230.
std::string Milliseconds(double seconds);

}  // namespace zorn::cli
