#pragma once
// The progress of a long run on a terminal: units done, percentage, elapsed
// and remaining time, redrawn in place on stderr.

#include <chrono>

namespace zorn::cli {

class ProgressBar {
 public:
  // An inactive bar draws nothing (stderr is not a terminal, or --quiet).
  // unit names what is counted ("строк", "пар"); showRate adds units per second.
  ProgressBar(bool active, int total, const char* unit, bool showRate = false);
  // Redraws with done units finished, at most ten times a second.
  void Update(int done);
  // Empties the bar's line so that a message can take it; the next Update redraws.
  void Clear();
  // Draws the full bar and ends its line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(int done);

  bool active_;
  int total_;
  const char* unit_;
  bool showRate_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// Whether stderr is a terminal that can take a redrawn line.
bool StderrIsTerminal();

}  // namespace zorn::cli
