/*
 * Draws a progress line on stderr: Update throttles redraws, Draw renders the bar, counts,
 * percentage, optional rate, elapsed and projected remaining time, Clear erases the line, and
 * Finish draws it full and ends it.
 */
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

// Whole seconds as m:ss, or as h:mm:ss from an hour up; 3725 s gives 1:02:05.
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

// lastDraw_ starts one interval back so that the first Update draws at once.
ProgressBar::ProgressBar(bool active, int total, const char* unit, bool showRate)
    : active_(active),
      total_(std::max(0, total)),
      unit_(unit),
      showRate_(showRate),
      start_(Clock::now()),
      lastDraw_(start_ - kRedrawInterval) {}

void ProgressBar::Update(int done) {
  if (!active_) return;
  const auto now = Clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw(done);
}

void ProgressBar::Clear() {
  if (!active_) return;
  std::fputs("\r\033[K", stderr);
  // Setting lastDraw_ one interval back lets the very next Update redraw instead of waiting out
  // the interval.
  lastDraw_ = Clock::now() - kRedrawInterval;
}

void ProgressBar::Finish() {
  if (!active_) return;
  Draw(total_);
  std::fputc('\n', stderr);
}

void ProgressBar::Draw(int done) {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  // With no total the bar shows full.
  const double fraction = total_ > 0 ? static_cast<double>(done) / total_ : 1.0;
  const int filled = static_cast<int>(fraction * kBarCells);
  const std::string bar = std::string(filled, '#') + std::string(kBarCells - filled, '-');
  // Remaining time scales elapsed time by units left per unit done: 20 s for 40 of 100 gives 30 s;
  // before any unit is done it shows --:--.
  const std::string remaining = done > 0 ? ClockText(elapsed * (total_ - done) / done) : std::string("--:--");
  char rate[64] = "";
  if (showRate_ && elapsed > 0) std::snprintf(rate, sizeof rate, "  %.1f %s/с", done / elapsed, unit_);
  std::fprintf(stderr, "\r[%s] %d/%d %s %3d%%%s  прошло %s  осталось %s ", bar.c_str(), done, total_, unit_,
               static_cast<int>(fraction * 100), rate, ClockText(elapsed).c_str(), remaining.c_str());
  std::fflush(stderr);
}

}  // namespace zorn::cli
