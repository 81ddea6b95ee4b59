// Numbers in the window whatever the user's locale: CTest runs this suite
// once more under each of several LC_ALL settings (tests/CMakeLists.txt),
// among them locales whose minus sign is U+2212 and whose numbers have group
// separators.  Every number is shown and read as plain ASCII digits with an
// ASCII minus.

#include <QLabel>
#include <QLocale>
#include <QTest>

#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

using LocaleProofNumbers = FormTest;

TEST_F(LocaleProofNumbers, NegativeOffsetsTakenAndTypedUnderTheUsersLocale) {
  // The run is under the locale CTest set, or else the test proves nothing.
  const QString wanted = QString::fromLocal8Bit(qgetenv("LC_ALL")).section('.', 0, 0);
  if (!wanted.isEmpty()) {
    ASSERT_EQ(QLocale().name(), wanted);
  }

  LoadLeft(Put("left.bmp", NoisePicture(1600, 20, 1)));
  LoadRight(Put("right.bmp", NoisePicture(1600, 20, 2)));
  // The scale is 640.001 / 1600: picture x 106.4 is frame X 265, x 600 is X 1500.
  ClickAt(form->Image1, QPointF(106.4, 0.5));
  ClickAt(form->Image2, QPointF(600, 0.5));
  form->Button7->click();
  EXPECT_EQ(form->Edit17->text(), "-1235");
  EXPECT_EQ(form->CSpinEdit9->text(), "-1235");
  EXPECT_EQ(form->FarX, -1235);
  QTest::keyClick(form->CSpinEdit9, Qt::Key_Return);
  EXPECT_EQ(form->CSpinEdit9->text(), "-1235");
  EXPECT_EQ(form->FarX, -1235);

  QTest::keyClick(form->CSpinEdit11, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form->CSpinEdit11, "-1000");
  QTest::keyClick(form->CSpinEdit11, Qt::Key_Return);
  EXPECT_EQ(form->CSpinEdit11->text(), "-1000");
  EXPECT_EQ(form->NearX, -1000);
  EXPECT_EQ(form->StepX, 1);

  QTest::keyClick(form->CSpinEdit10, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form->CSpinEdit10, "-5000");
  EXPECT_EQ(form->FarY, -5000);
  EXPECT_EQ(form->CSpinEdit1->text(), "5000");  // from (-1235, -5000) to the current offset (-1235, 0)
  EXPECT_EQ(form->CSpinEdit6->text(), "1600");
  EXPECT_EQ(form->Label18->text(), "1600 >< 20");
  EXPECT_EQ(form->Label1->text(), "Загрузите до 2048 >< 1536 .bmp");
}

}  // namespace
}  // namespace zorn::test
