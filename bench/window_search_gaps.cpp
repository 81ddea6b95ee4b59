// How alive the window stays during a search: Start through the real
// handler on a pair given on the command line, with a timer always due, so
// that every round of message processing delivers an event.  Prints the
// longest gap between two delivered events while the search ran, how many
// rounds there were, and how many gauge positions they showed.
//
//     zorn_window_gaps LEFT.bmp RIGHT.bmp FARX FARY NEARX NEARY

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "app/controls/cgauge.h"
#include "app/controls/cspin_edit.h"
#include "app/form/form.h"
#include "support/fake_seam.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each event is delivered, and the gauge's position then.
class EventGaps final : public QObject {
 public:
  explicit EventGaps(const TCGauge& gauge) : gauge_(gauge) {}
  void Start() {
    last_ = Clock::now();
    searching_ = true;
  }
  void Stop() {
    Note();
    searching_ = false;
  }
  bool eventFilter(QObject*, QEvent*) override {
    if (searching_) Note();
    return false;
  }
  double LongestMs() const { return longest_.count() * 1e3; }
  int Rounds() const { return rounds_; }
  std::size_t Positions() const { return positions_.size(); }

 private:
  void Note() {
    const Clock::time_point now = Clock::now();
    if (now - last_ > std::chrono::milliseconds(1)) ++rounds_;  // events of one round come together
    longest_ = std::max<std::chrono::duration<double>>(longest_, now - last_);
    last_ = now;
    positions_.insert(gauge_.Progress());
  }

  const TCGauge& gauge_;
  bool searching_ = false;
  Clock::time_point last_;
  std::chrono::duration<double> longest_{0};
  int rounds_ = 0;
  std::set<int> positions_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s LEFT.bmp RIGHT.bmp FARX FARY NEARX NEARY\n", argv[0]);
    return 2;
  }
  zorn::test::FakeSeam seam;
  TForm1 form(seam);
  form.show();
  seam.ChooseNextOpen(QString::fromLocal8Bit(argv[1]));
  form.Button1Click();
  seam.ChooseNextOpen(QString::fromLocal8Bit(argv[2]));
  form.Button2Click();
  form.CSpinEdit9->SetValue(std::stoi(argv[3]));
  form.CSpinEdit10->SetValue(std::stoi(argv[4]));
  form.CSpinEdit11->SetValue(std::stoi(argv[5]));
  form.CSpinEdit12->SetValue(std::stoi(argv[6]));

  EventGaps gaps(*form.CGauge1);
  application.installEventFilter(&gaps);
  QTimer due;
  due.start(1);
  QTimer::singleShot(0, [&] {
    gaps.Start();
    const Clock::time_point start = Clock::now();
    form.Button17Click();
    gaps.Stop();
    const std::chrono::duration<double> search = Clock::now() - start;
    std::printf(
        "window search %d x %d, far %s,%s near %s,%s on %s: %.2f s; longest gap between two "
        "delivered events %.0f ms; %d rounds of message processing showed %zu gauge positions\n",
        form.FrameWidth, form.FrameHeight, argv[3], argv[4], argv[5], argv[6],
        qPrintable(QApplication::platformName()), search.count(), gaps.LongestMs(), gaps.Rounds(),
        gaps.Positions());
    QApplication::quit();
  });
  return QApplication::exec();
}
