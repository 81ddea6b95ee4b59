#pragma once
// The one line zorn-cli leaves on stderr after a search: what was searched
// and how fast.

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
  double seconds = 0;

  long long Candidates() const;
  // Pixel-candidate evaluations per second: searched rows x width x candidates / seconds.
  double EvaluationsPerSecond() const;
};

std::string SummaryLine(const SearchSummary& summary);

}  // namespace zorn::cli
