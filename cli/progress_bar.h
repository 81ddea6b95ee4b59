#pragma once
// The progress of a search on a terminal: rows done, percentage, elapsed and
// remaining time, redrawn in place on stderr.

#include <chrono>

namespace zorn::cli {

class ProgressBar {
 public:
  // An inactive bar draws nothing (stderr is not a terminal, or --quiet).
  ProgressBar(bool active, int firstRow, int lastRow);
  // Called before row y is searched; rows come in increasing order.
  void BeforeRow(int y);
  // Draws the full bar and ends its line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(int done);

  bool active_;
  int firstRow_;
  int rows_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// Whether stderr is a terminal that can take a redrawn line.
bool StderrIsTerminal();

}  // namespace zorn::cli
