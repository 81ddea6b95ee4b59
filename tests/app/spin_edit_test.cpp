// The spin edits as the user types into them: every change of the text
// reaches the change handler, a text that is not an integer reads as 0 and
// is replaced by "0" when the user leaves the field.

#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/controls/cgauge.h"
#include "app/controls/cspin_edit.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

// Replaces the whole text by typing, as a user does: select all, then the
// keys, or Backspace for an empty field.
void Type(TCSpinEdit* spin, const QString& keys) {
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  if (keys.isEmpty())
    QTest::keyClick(spin, Qt::Key_Backspace);
  else
    QTest::keyClicks(spin, keys);
}

void Leave(TCSpinEdit* spin) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(spin, &out);
}

TEST(SpinEdit, TypedTextsAndWhatTheyReadAs) {
  struct Case {
    const char* typed;
    int min, max;
    int read;          // while the text stands as typed
    const char* left;  // after the user leaves the field
  };
  const Case cases[] = {
      {"", INT_MIN, INT_MAX, 0, "0"},
      {"-", INT_MIN, INT_MAX, 0, "0"},
      {"+", INT_MIN, INT_MAX, 0, "0"},
      {"-5", INT_MIN, INT_MAX, -5, "-5"},
      {"+5", INT_MIN, INT_MAX, 5, "5"},
      {"007", INT_MIN, INT_MAX, 7, "7"},
      {"-2147483648", INT_MIN, INT_MAX, INT_MIN, "-2147483648"},
      {"2147483648", INT_MIN, INT_MAX, 0, "0"},  // beyond 32 bits: not an integer
      {"12a-3", INT_MIN, INT_MAX, 123, "123"},   // keys that make no integer are not taken
      {"25", 0, 20, 20, "20"},
      {"-3", 0, 20, 0, "0"},
      {"", 0, 20, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TCSpinEdit spin;
    spin.SetMinValue(c.min);
    spin.SetMaxValue(c.max);
    spin.SetValue(9);
    QStringList seen;
    QObject::connect(&spin, &TCSpinEdit::Changed, [&] { seen << spin.text(); });
    Type(&spin, c.typed);
    EXPECT_EQ(spin.Value(), c.read);
    Leave(&spin);
    EXPECT_EQ(spin.text(), c.left);
    EXPECT_EQ(spin.Value(), c.read);
    // The handler saw every text the field showed, the last one included.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.back(), c.left);
    EXPECT_EQ(seen.removeDuplicates(), 0) << seen.join('|').toStdString();
  }
}

TEST(SpinEdit, ArrowsStepFromWhatTheTextReadsAs) {
  TCSpinEdit spin;
  Type(&spin, "-");
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.text(), "1");
  spin.SetValue(INT_MAX);
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.Value(), INT_MAX);
  spin.SetMinValue(0);
  spin.SetMaxValue(20);
  spin.SetValue(0);
  QTest::keyClick(&spin, Qt::Key_Down);
  EXPECT_EQ(spin.text(), "0");
}

// Setting a value runs the handler when the shown text changes, and only then.
TEST(SpinEdit, SettingAValueReportsOnlyAChangedText) {
  TCSpinEdit spin;
  QSignalSpy changes(&spin, &TCSpinEdit::Changed);
  spin.SetValue(0);
  EXPECT_EQ(changes.count(), 0);
  spin.ShowEmpty();
  spin.SetValue(0);
  EXPECT_EQ(changes.count(), 2);
  EXPECT_EQ(spin.text(), "0");
}

class TypedIntoTheWindow : public FormTest {
 protected:
  TypedIntoTheWindow() {
    const Picture left = NoisePicture(24, 12, 60);
    LoadLeft(Put("left.bmp", left));
    LoadRight(Put("right.bmp", Shifted(left, 2, 0, 61)));
  }
};

TEST_F(TypedIntoTheWindow, AnOffsetEmptiedOrMinusReadsAsZero) {
  const struct {
    const char* name;
    TCSpinEdit* TForm1::*spin;
    std::int32_t TForm1::*field;
    int depthShown;  // CSpinEdit1 for the current offset (1, 5)
  } offsets[] = {{"far X", &TForm1::CSpinEdit9, &TForm1::FarX, 9},      // from (0, -4)
                 {"far Y", &TForm1::CSpinEdit10, &TForm1::FarY, 7},     // from (-4, 0)
                 {"near X", &TForm1::CSpinEdit11, &TForm1::NearX, 10},  // from (-4, -4)
                 {"near Y", &TForm1::CSpinEdit12, &TForm1::NearY, 10}};
  form->Edit17->setText("1");
  form->Edit18->setText("5");
  for (const auto& offset : offsets)
    for (const char* typed : {"", "-"}) {
      SCOPED_TRACE(std::string(offset.name) + " \"" + typed + "\"");
      for (const auto& each : offsets) (form.get()->*each.spin)->SetValue(-4);
      TCSpinEdit* spin = form.get()->*offset.spin;
      Type(spin, typed);
      for (const auto& other : offsets)
        EXPECT_EQ(form.get()->*other.field, other.field == offset.field ? 0 : -4);
      // A far offset of 0 now lies right of or above the near one at -4.
      EXPECT_EQ(form->StepX, offset.field == &TForm1::FarX ? -1 : 1);
      EXPECT_EQ(form->StepY, offset.field == &TForm1::FarY ? -1 : 1);
      EXPECT_EQ(form->CSpinEdit1->Value(), offset.depthShown);
      QTest::keyClick(spin, Qt::Key_Return);
      EXPECT_EQ(spin->text(), "0");
      EXPECT_EQ(form.get()->*offset.field, 0);
    }
}

TEST_F(TypedIntoTheWindow, AnEmptiedRadiusSearchesWithRadiusZero) {
  for (const char* typed : {"", "-"}) {
    SCOPED_TRACE(typed);
    for (int x = 0; x < 24; ++x)
      for (int y = 0; y < 12; ++y) form->Depth(x, y) = 99;
    form->CSpinEdit11->SetValue(4);
    Type(form->CSpinEdit2, typed);
    form->Button17->click();
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(form->CGauge1->MinValue(), 0);
    EXPECT_EQ(form->CGauge1->MaxValue(), 11);
    // With radius 0 the bottom row is searched: the pixel alone finds the shift.
    EXPECT_EQ(form->Depth(5, 0), 2);
    EXPECT_EQ(form->Depth(5, 11), 99);  // the top row never is
  }
}

TEST_F(TypedIntoTheWindow, AnEmptiedWidthIsRefusedAsWidthZero) {
  for (const char* typed : {"", "-"}) {
    SCOPED_TRACE(typed);
    Type(form->CSpinEdit6, typed);
    seam.messages.clear();
    seam.ChooseNextSave(QString::fromStdString(dir.File("depth.bmp")));
    form->Button13->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(LastMessage().contains("не меньше 1, а задано 0")) << LastMessage().toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir.File("depth.bmp")));
  }
}

}  // namespace
}  // namespace zorn::test
