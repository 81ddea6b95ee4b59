// An error in a handler ends the handler, shows its message and leaves the
// event loop running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/controls/control.h"
#include "app/form/form.h"
#include "state/errors.h"
#include "support/fake_seam.h"

namespace {

using zorn::test::FakeSeam;

// Both queued clicks run inside loop.exec(). Each StrToInt on "abc" throws before ++reached, so
// reached stays 0 and two messages are shown. The loop still ends only through its 20 ms timer.
TEST(GuardedHandler, ConversionErrorIsShownAndTheLoopGoesOn) {
  FakeSeam seam;
  TForm1 form(seam);
  form.Edit4->setText("abc");
  int reached = 0;
  QObject::connect(form.Button1, &QPushButton::clicked, &form, form.Guarded([&](TForm1* f) {
    zorn::StrToInt(f->Edit4->text());
    ++reached;
  }));
  QTimer::singleShot(0, form.Button1, &QPushButton::click);
  QTimer::singleShot(0, form.Button1, &QPushButton::click);
  QEventLoop loop;
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();  // would be left by the first error if it escaped

  EXPECT_EQ(reached, 0);
  ASSERT_EQ(seam.messages.size(), 2u);
  EXPECT_EQ(seam.messages[0].text, "\"abc\" не является целым числом");
  EXPECT_EQ(seam.messages[0].icon, zorn::MessageIcon::Error);

  // "-17" converts, so the same guarded handler runs to its end and adds no message.
  form.Edit4->setText("-17");
  form.Button1->click();
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(seam.messages.size(), 2u);
}

// A thrown value that is no exception is still caught and shown, as one message with empty text.
TEST(GuardedHandler, AThrownNonExceptionShowsAnEmptyMessage) {
  FakeSeam seam;
  TForm1 form(seam);
  form.RunGuarded([] { throw 42; });
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(seam.messages[0].text, "");
}

// Execute returns true only when a name is queued, and it sets FileName from that name. The save
// dialog has nothing queued, so it returns false but keeps its name and records it as offered.
TEST(FileDialogs, GoThroughTheSeamAndTheSaveNamePersists) {
  FakeSeam seam;
  TForm1 form(seam);
  seam.ChooseNextOpen("/tmp/left.bmp");
  ASSERT_TRUE(form.OpenDialog1->Execute());
  EXPECT_EQ(form.OpenDialog1->FileName, "/tmp/left.bmp");
  EXPECT_FALSE(form.OpenDialog1->Execute());  // nothing queued: cancelled

  form.SaveDialog1->FileName = "depth.bmp";
  EXPECT_FALSE(form.SaveDialog1->Execute());
  EXPECT_EQ(form.SaveDialog1->FileName, "depth.bmp");
  ASSERT_EQ(seam.saveNamesOffered.size(), 1u);
  EXPECT_EQ(seam.saveNamesOffered[0], "depth.bmp");
}

}  // namespace
