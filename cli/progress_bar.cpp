#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace zorn::cli {
namespace {

constexpr int kBarCells = 30;
// Often enough to look alive, rarely enough to cost nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string ClockText(double seconds) {
  const long total = static_cast<long>(seconds);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(bool active, int firstRow, int lastRow)
    : active_(active),
      firstRow_(firstRow),
      rows_(std::max(0, lastRow - firstRow + 1)),
      start_(Clock::now()),
      lastDraw_(start_ - kRedrawInterval) {}

void ProgressBar::BeforeRow(int y) {
  if (!active_) return;
  const auto now = Clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw(y - firstRow_);
}

void ProgressBar::Finish() {
  if (!active_) return;
  Draw(rows_);
  std::fputc('\n', stderr);
}

void ProgressBar::Draw(int done) {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  const double fraction = rows_ > 0 ? static_cast<double>(done) / rows_ : 1.0;
  const int filled = static_cast<int>(fraction * kBarCells);
  const std::string bar = std::string(filled, '#') + std::string(kBarCells - filled, '-');
  const std::string remaining = done > 0 ? ClockText(elapsed * (rows_ - done) / done) : std::string("--:--");
  std::fprintf(stderr, "\r[%s] %d/%d строк %3d%%  прошло %s  осталось %s ", bar.c_str(), done, rows_,
               static_cast<int>(fraction * 100), ClockText(elapsed).c_str(), remaining.c_str());
  std::fflush(stderr);
}

}  // namespace zorn::cli
