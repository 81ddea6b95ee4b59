// The window during a depth search, through the event loop: every row pumps
// events (the fake clock moves 400 ms a row), so input queued meanwhile
// reaches the controls while the search runs.

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/controls/cspin_edit.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

class BusyWindow : public FormTest {
 protected:
  BusyWindow() {
    const Picture left = NoisePicture(40, 30, 90);
    LoadLeft(Put("left.bmp", left));
    LoadRight(Put("right.bmp", Shifted(left, 1, 0, 91)));
    form->CSpinEdit11->SetValue(3);
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 30; ++y) form->Depth(x, y) = 77;
    form->show();
    seam.openNamesOffered.clear();
  }

  // Runs `during` from the event loop when the search pumps before row 4.
  void SearchWith(std::function<void()> during) {
    int pumps = 0;
    form->TickCount = [this, pumps, during]() mutable {
      if (++pumps == 4) QTimer::singleShot(0, form.get(), during);
      return now += 400;
    };
    QTest::mouseClick(form->Button17, Qt::LeftButton);
  }

  // Everything a user could do to start another long operation.
  void UseTheLockedControls() {
    for (QPushButton* button : {form->Button1, form->Button2, form->Button17, form->Button18, form->Button19,
                                form->Button13, form->Button14}) {
      QTest::mouseClick(button, Qt::LeftButton);
      QTest::keyClick(button, Qt::Key_Space);
    }
    QTest::keyClick(form->CSpinEdit9, Qt::Key_Up);
    QTest::keyClicks(form->CSpinEdit2, "9");
  }
};

TEST_F(BusyWindow, LockedControlsIgnoreClicksAndKeysDuringASearch) {
  bool used = false;
  SearchWith([&] {
    UseTheLockedControls();
    used = true;
  });
  ASSERT_TRUE(used);
  EXPECT_TRUE(seam.openNamesOffered.empty());
  EXPECT_TRUE(seam.saveNamesOffered.empty());
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_EQ(form->CSpinEdit9->Value(), 0);
  EXPECT_EQ(form->CSpinEdit2->Value(), 3);
  EXPECT_EQ(form->FrameWidth, 40);
  EXPECT_EQ(form->Depth(20, 25), 1);  // the search ran to its last row

  // The same input with the controls on does reach them.
  UseTheLockedControls();
  EXPECT_FALSE(seam.openNamesOffered.empty());
  EXPECT_FALSE(seam.saveNamesOffered.empty());
  EXPECT_EQ(form->CSpinEdit9->Value(), 1);
}

TEST_F(BusyWindow, CloseMidSearchStopsAtTheNextRowAndClosesAfterIt) {
  bool visibleAfterTheRequest = true;
  SearchWith([&] {
    form->close();
    visibleAfterTheRequest = form->isVisible();
  });
  EXPECT_TRUE(visibleAfterTheRequest);  // not while the search runs
  EXPECT_TRUE(form->CancelRequested);
  EXPECT_EQ(form->Depth(20, 3), 1);   // searched before the request
  EXPECT_EQ(form->Depth(20, 6), 77);  // not searched after it
  // However long the machine takes: CTest's timeout bounds a close that never comes.
  while (form->isVisible()) QTest::qWait(10);
  EXPECT_TRUE(form->Button1->isEnabled());
  EXPECT_FALSE(form->Button17->isHidden());
  form.reset();  // the program's end: nothing queued refers to the window any more
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace zorn::test
