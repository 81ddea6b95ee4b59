// Switching the action controls off and on, the progress step, and closing
// the window in the middle of a long operation.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <stdexcept>
#include <vector>

#include "app/controls/cgauge.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "app/long_operation.h"
#include "support/fake_seam.h"

namespace {

using zorn::test::FakeSeam;

std::vector<QWidget*> LockedControls(const TForm1& f) {
  return {f.Button1,  f.Button2,     f.Button7,     f.CSpinEdit9, f.CSpinEdit10, f.Button8,
          f.Button9,  f.CSpinEdit11, f.CSpinEdit12, f.Button10,   f.CSpinEdit2,  f.Button17,
          f.Button18, f.Button19,    f.Button14,    f.CSpinEdit6, f.Button13};
}

std::vector<QWidget*> LiveControls(const TForm1& f) {
  return {f.Button3, f.ScrollBar1, f.ScrollBar2, f.BitBtn2, f.BitBtn3,      f.BitBtn4,
          f.BitBtn5, f.BitBtn6,    f.BitBtn7,    f.Edit15,  f.PageControl1, f.Image1};
}

void ExpectEnabled(const std::vector<QWidget*>& controls, bool enabled, const char* when) {
  for (QWidget* control : controls) EXPECT_EQ(control->isEnabled(), enabled) << when;
}

TEST(LockControls, SwitchesExactlyTheActionControlsWithoutCountingNesting) {
  FakeSeam seam;
  TForm1 form(seam);
  form.LockControls();
  ExpectEnabled(LockedControls(form), false, "locked");
  ExpectEnabled(LiveControls(form), true, "locked");
  form.UnlockControls();
  ExpectEnabled(LockedControls(form), true, "unlocked");
  form.UnlockControls();
  ExpectEnabled(LockedControls(form), true, "unlocked twice");
  form.LockControls();
  form.LockControls();
  form.UnlockControls();
  ExpectEnabled(LockedControls(form), true, "locked twice, unlocked once");
}

TEST(LongOperation, SwitchesTheControlsOnAgainWhenAnErrorEndsItEarly) {
  FakeSeam seam;
  TForm1 form(seam);
  form.RunGuarded([&] {
    LongOperation operation(form);
    EXPECT_FALSE(form.Button17->isEnabled());
    throw std::runtime_error("посреди операции");
  });
  ExpectEnabled(LockedControls(form), true, "after the error");
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(seam.messages[0].text, "посреди операции");
}

// A millisecond clock that the test winds by hand; every pump is counted by
// an event posted to a receiver that only processed events reach.
class PumpTest : public ::testing::Test {
 protected:
  class Counter : public QObject {
   public:
    bool event(QEvent*) override {
      ++count;
      return true;
    }
    int count = 0;
  };

  PumpTest() {
    form.TickCount = [this] { return now; };
  }

  // Rows taking msPerRow each; returns the rows at which events were pumped.
  std::vector<int> RunRows(int rows, std::uint32_t msPerRow, int interval) {
    std::vector<int> pumped;
    form.StartProgressTiming();
    for (int row = 0; row < rows; ++row) {
      QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
      const int before = counter.count;
      form.PumpProgress(form.CGauge1, row, interval);
      if (counter.count != before) pumped.push_back(row);
      now += msPerRow;
    }
    QCoreApplication::removePostedEvents(&counter);
    return pumped;
  }

  FakeSeam seam;
  TForm1 form{seam};
  Counter counter;
  std::uint32_t now = 1000;
};

TEST_F(PumpTest, TenMillisecondRowsPumpEveryThirtyFirstRow) {
  const std::vector<int> pumped = RunRows(200, 10, 300);
  EXPECT_EQ(pumped, (std::vector<int>{31, 62, 93, 124, 155, 186}));
  EXPECT_EQ(form.CGauge1->Progress(), 100);  // kept within the gauge's maximum
}

TEST_F(PumpTest, ALoopWithinTheIntervalNeverPumps) {
  EXPECT_TRUE(RunRows(31, 10, 300).empty());  // the last row comes at exactly 300 ms
}

TEST_F(PumpTest, TheWrapOfTheTickCountIsAShortTimeNotALongOne) {
  form.TickCount = [] { return 0x00000100u; };
  form.LastPump = 0xFFFFFF00u;  // 512 ms before
  form.PumpProgress(form.CGauge2, 1, 100);
  EXPECT_EQ(form.LastPump, 0x00000100u);

  form.LastPump = 0x00000200u;  // the clock reads 256 ms before the last pump
  form.PumpProgress(form.CGauge2, 2, 100);
  EXPECT_EQ(form.LastPump, 0x00000200u);
}

TEST(CloseDuringLongOperation, CancelsAndClosesOnlyWhenTheOperationEnds) {
  FakeSeam seam;
  TForm1 form(seam);
  form.show();
  {
    LongOperation operation(form);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.CancelRequested);
    EXPECT_TRUE(form.isVisible());
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.Button1->isEnabled());
}

}  // namespace
