// The window as the program starts: every read-out, value and position that
// later operations take as their starting point.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "support/fake_seam.h"

namespace {

using zorn::test::FakeSeam;

// Every read-out is checked against the value it has right after the form is constructed, before
// any event runs.
TEST(Startup, ReadoutsAndValuesAreThoseOfAFreshWindow) {
  FakeSeam seam;
  TForm1 form(seam);
  // Constructing the form makes the global Form1 point to it.
  EXPECT_EQ(Form1, &form);
  struct TextCase {
    const char* name;
    QString actual;
    QString expected;
  };
  // Each case reads its value when the table is built, and the name is printed with any mismatch.
  const TextCase texts[] = {
      {"Label1", form.Label1->text(), "Загрузите до 2048 >< 1536 .bmp"},
      {"Edit4", form.Edit4->text(), "1"},
      {"Edit5", form.Edit5->text(), "240"},
      {"Edit8", form.Edit8->text(), "1"},
      {"Edit9", form.Edit9->text(), "240"},
      {"Edit12", form.Edit12->text(), "1"},
      {"Edit13", form.Edit13->text(), "240"},
      {"Edit15", form.Edit15->text(), "30"},
      {"Edit1", form.Edit1->text(), "Edit1"},
      {"Edit17", form.Edit17->text(), "0"},
      {"Label17", form.Label17->text(), ""},
      {"Button17 hint", zorn::Hint(form.Button17), "Не нажимайте"},
      {"Button17 tooltip", form.Button17->toolTip(), ""},
      {"Image5 tooltip", form.Image5->toolTip(), ""},
      {"Image1 tooltip", form.Image1->toolTip(), "Щёлкните для прицеливания"},
      {"caption", form.windowTitle(),
       "Получение карты глубины с помощью алгоритма \"Зорн\"" + QString(20, ' ') +
           "(сайт https://zorn-depth.example.org)"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(c.actual, c.expected) << c.name;

  struct NumberCase {
    const char* name;
    long long actual;
    long long expected;
  };
  // The values are widened to long long so that int positions, the bool Timer1 state as 1 and the
  // frame sizes fit in one table.
  const NumberCase numbers[] = {
      {"CSpinEdit2", form.CSpinEdit2->Value(), 3},
      {"CSpinEdit2 max", form.CSpinEdit2->MaxValue(), 20},
      {"CSpinEdit6", form.CSpinEdit6->Value(), 640},
      {"CSpinEdit9", form.CSpinEdit9->Value(), 0},
      {"ScrollBar1", form.ScrollBar1->value(), 100},
      {"ScrollBar1 max", form.ScrollBar1->maximum(), 100},
      {"ScrollBar2", form.ScrollBar2->value(), 1},
      {"ScrollBar2 min", form.ScrollBar2->minimum(), 1},
      {"CGauge1", form.CGauge1->Progress(), 0},
      {"CGauge2 max", form.CGauge2->MaxValue(), 100},
      {"Image3 left", zorn::Left(form.Image3), -7},
      {"Image3 top", zorn::Top(form.Image3), -7},
      {"Image4 left", zorn::Left(form.Image4), -7},
      {"Image6 top", zorn::Top(form.Image6), -7},
      {"Image1 width", zorn::Width(form.Image1), 490},
      {"Image5 height", zorn::Height(form.Image5), 480},
      {"ScrollBox1 position", form.ScrollBox1->HorzPosition(), 0},
      {"Timer1 interval", form.Timer1->interval(), 800},
      {"Timer1 active", form.Timer1->isActive(), 1},
      {"client width", form.width(), 1016},
      {"client height", form.height(), 538},
      {"FrameWidth", form.FrameWidth, 320},
      {"FrameHeight", form.FrameHeight, 240},
      {"StepX", form.StepX, 1},
      {"depth picture width", form.DepthImage().width(), 320},
      {"depth picture height", form.DepthImage().height(), 240},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(c.actual, c.expected) << c.name;

  EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
  // The left frame starts at scale 1.0.
  EXPECT_EQ(form.LeftScale, 1.0f);
  EXPECT_FALSE(form.CSpinEdit1->isEnabled());
  EXPECT_TRUE(form.Edit4->isReadOnly());
  EXPECT_FALSE(form.Edit15->isReadOnly());
  const std::uint32_t* pixels = form.DepthPixels;
  // The grey depth picture starts black over the whole default 320 × 240 frame.
  EXPECT_TRUE(std::all_of(pixels, pixels + 320 * 240, [](std::uint32_t p) { return p == 0; }));
}

// A spin with no limits keeps −2000000000. Setting the same value twice reports one change, and
// the text "-" typed straight into its line edit reads as 0.
TEST(Startup, SpinEditHasNoLimitsAndReportsOnlyChanges) {
  TCSpinEdit spin;
  int changes = 0;
  QObject::connect(&spin, &TCSpinEdit::Changed, [&] { ++changes; });
  spin.SetValue(-2000000000);
  spin.SetValue(-2000000000);
  EXPECT_EQ(spin.Value(), -2000000000);
  EXPECT_EQ(changes, 1);
  spin.findChild<QLineEdit*>()->setText("-");
  EXPECT_EQ(spin.Value(), 0);
}

TEST(Startup, TheWindowShowsItsIconAndTheWholeRadiusPicture) {
  FakeSeam seam;
  TForm1 form(seam);
  const QImage icon =
      form.windowIcon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  int drawn = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) drawn += qAlpha(icon.pixel(x, y)) > 0;
  // More than half of the 32 × 32 icon pixels must be at least partly opaque.
  EXPECT_GT(drawn, 32 * 32 / 2);
  const QSize radius = form.Image7->pixmap().size();
  EXPECT_LE(radius.height(), form.Image7->height());
  EXPECT_LE(radius.width(), form.Image7->width());
  // The radius picture fits inside Image7 and is at most 7 pixels shorter than it.
  EXPECT_GE(radius.height(), form.Image7->height() - 7);  // as large as seven whole cells allow
}

// 60 of 240 is 25 percent. A progress of 500 is held at the maximum of 240, and a maximum of 0
// pulls progress and percent down to 0.
TEST(Startup, GaugeKeepsProgressInRangeAndShowsPercentDone) {
  TCGauge gauge;
  gauge.SetMaxValue(240);
  gauge.SetProgress(60);
  EXPECT_EQ(gauge.PercentDone(), 25);
  gauge.SetProgress(500);
  EXPECT_EQ(gauge.Progress(), 240);
  gauge.SetMaxValue(0);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.PercentDone(), 0);
}

// Each tick toggles all three crosshairs at once, so two ticks bring them back to visible.
TEST(Startup, TimerFlipsTheThreeCrosshairsTogether) {
  FakeSeam seam;
  TForm1 form(seam);
  form.Timer1Timer();
  for (QLabel* crosshair : {form.Image3, form.Image4, form.Image6}) EXPECT_TRUE(crosshair->isHidden());
  form.Timer1Timer();
  for (QLabel* crosshair : {form.Image3, form.Image4, form.Image6}) EXPECT_FALSE(crosshair->isHidden());
}

}  // namespace
