// «Авто» and «Выравнивать» beside the search area, and «Уточнённая карта»
// beside Start: what they fill in, what they leave alone, and that they are
// off, and locked, as they should be.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <vector>

#include "app/controls/cgauge.h"
#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"
#include "frames/view_math.h"
#include "offsets/estimate_offsets.h"
#include "refine/refined_search.h"
#include "search/search_area.h"

namespace zorn::test {
namespace {

// Smooth texture defined at any point, so that a frame can be sampled turned
// without resampling another one: features survive, unlike pixel noise.
double Lattice(long long ix, long long iy) {
  std::uint64_t h = static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h & 0xFFFF) / 65535.0;
}

double Smooth(double x, double y, double cell) {
  const double fx = x / cell, fy = y / cell;
  const double flx = std::floor(fx), fly = std::floor(fy);
  const auto ix = static_cast<long long>(flx), iy = static_cast<long long>(fly);
  const double tx = fx - flx, ty = fy - fly;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double bottom = Lattice(ix, iy) * (1 - sx) + Lattice(ix + 1, iy) * sx;
  const double top = Lattice(ix, iy + 1) * (1 - sx) + Lattice(ix + 1, iy + 1) * sx;
  return bottom * (1 - sy) + top * sy;
}

// The texture turned by `degrees` about the frame's centre, and seen from a
// camera displaced by (-dx, -dy): a pair's left frame with (dx, dy) shows at
// (x + dx, y + dy) what its right frame, (0, 0), shows at (x, y).
Picture Textured(int width, int height, double degrees, int dx = 0, int dy = 0) {
  Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  const double a = degrees * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double cx = x - dx - width / 2.0, cy = y - dy - height / 2.0;
      const double u = c * cx - s * cy + 1000, v = s * cx + c * cy + 1000;
      const double value =
          0.5 * Smooth(u, v, 17.0) + 0.3 * Smooth(u + 77, v, 7.0) + 0.2 * Smooth(u, v + 55, 3.0);
      const auto grey =
          static_cast<std::uint8_t>(std::lround(std::clamp((value - 0.5) * 1.8 + 0.5, 0.0, 1.0) * 255));
      std::uint8_t* p = picture.At(x, y);
      p[0] = grey;
      p[1] = static_cast<std::uint8_t>(255 - grey);
      p[2] = static_cast<std::uint8_t>(grey / 2 + 60);
    }
  return picture;
}

class AutoOffsets : public FormTest {
 protected:
  void LoadPair(const Picture& left, const Picture& right) {
    LoadLeft(Put("left.bmp", left));
    LoadRight(Put("right.bmp", right));
  }
  // Everything «Авто» may change, to see that a refusal changes none of it.
  struct Snapshot {
    std::vector<int> spins;
    std::vector<QString> texts;
    std::vector<int> places;
    std::vector<std::int16_t> leftFrame;
    QImage leftPicture;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() const {
    Snapshot s;
    for (TCSpinEdit* spin :
         {form->CSpinEdit9, form->CSpinEdit10, form->CSpinEdit11, form->CSpinEdit12, form->CSpinEdit1})
      s.spins.push_back(spin->Value());
    s.spins.insert(s.spins.end(),
                   {form->FarX, form->FarY, form->NearX, form->NearY, form->StepX, form->StepY});
    for (QLineEdit* edit : {form->Edit4, form->Edit5, form->Edit8, form->Edit9, form->Edit12, form->Edit13,
                            form->Edit17, form->Edit18})
      s.texts.push_back(edit->text());
    s.texts.push_back(form->Label26->text());
    for (QWidget* w : {static_cast<QWidget*>(form->Image3), static_cast<QWidget*>(form->Image4)})
      s.places.insert(s.places.end(), {Left(w), Top(w)});
    s.places.insert(s.places.end(), {form->ScrollBox1->HorzPosition(), form->ScrollBox1->VertPosition(),
                                     form->ScrollBox2->HorzPosition(), form->ScrollBox2->VertPosition()});
    for (int y = 0; y < form->FrameHeight; ++y)
      for (int x = 0; x < form->FrameWidth; ++x) s.leftFrame.push_back(form->Left(x, y, 1));
    s.leftPicture = form->Image1->Picture();
    return s;
  }
  // The left view shows the left frame of the state, pixel for pixel.
  void ExpectLeftViewShowsTheLeftFrame() const {
    const QImage shown = form->Image1->Picture();
    ASSERT_EQ(shown.width(), form->FrameWidth);
    for (int y = 0; y < form->FrameHeight; y += 7)
      for (int x = 0; x < form->FrameWidth; x += 5)
        ASSERT_EQ(shown.pixel(x, form->FrameHeight - 1 - y),
                  qRgb(form->Left(x, y, 2), form->Left(x, y, 1), form->Left(x, y, 0)))
            << x << ", " << y;
  }
};

TEST_F(AutoOffsets, OffAndEmptyAtStartAndLockedInLongOperations) {
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_FALSE(form->CheckBox2->isChecked());
  EXPECT_TRUE(form->Label26->text().isEmpty());
  for (QWidget* w : {static_cast<QWidget*>(form->Button20), static_cast<QWidget*>(form->CheckBox1),
                     static_cast<QWidget*>(form->CheckBox2)}) {
    EXPECT_FALSE(Hint(w).isEmpty());
    form->LockControls();
    EXPECT_FALSE(w->isEnabled());
    form->UnlockControls();
    EXPECT_TRUE(w->isEnabled());
  }
}

TEST_F(AutoOffsets, ShiftedPairGivesAnAreaAroundItsOffsetAndAimsAtTheFarFeature) {
  const struct { int dx, dy; } shifts[] = {{12, 0}, {5, 3}, {-7, 0}, {20, -2}};
  for (const auto& shift : shifts) {
    SCOPED_TRACE(testing::Message() << "shift " << shift.dx << ", " << shift.dy);
    LoadPair(Textured(320, 240, 0, shift.dx, shift.dy), Textured(320, 240, 0));
    // The area is filled in while the controls are off.
    std::vector<bool> enabledWhileFilling;
    const auto watch = QObject::connect(form->CSpinEdit11, &TCSpinEdit::Changed, [&] {
      enabledWhileFilling.push_back(form->Button20->isEnabled() || form->CheckBox1->isEnabled() ||
                                    form->Button17->isEnabled());
    });
    form->Button20->click();
    QObject::disconnect(watch);
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(enabledWhileFilling, std::vector<bool>{false});
    EXPECT_TRUE(form->Button20->isEnabled() && form->CheckBox1->isEnabled() && form->Button17->isEnabled());

    const OffsetEstimate direct = EstimateOffsets(*form);
    ASSERT_TRUE(direct.found) << direct.notice;
    // Through the spin edits and their handlers, as if typed.
    EXPECT_EQ(form->CSpinEdit9->Value(), direct.farOffset.x);
    EXPECT_EQ(form->CSpinEdit10->Value(), direct.farOffset.y);
    EXPECT_EQ(form->CSpinEdit11->Value(), direct.nearOffset.x);
    EXPECT_EQ(form->CSpinEdit12->Value(), direct.nearOffset.y);
    EXPECT_EQ(form->FarX, direct.farOffset.x);
    EXPECT_EQ(form->NearY, direct.nearOffset.y);
    EXPECT_EQ(form->StepX, StepFor(form->FarX, form->NearX));
    EXPECT_EQ(form->StepY, StepFor(form->FarY, form->NearY));
    EXPECT_LE(std::min(form->FarX, form->NearX), shift.dx);
    EXPECT_GE(std::max(form->FarX, form->NearX), shift.dx);
    EXPECT_EQ(form->FarY, shift.dy);
    EXPECT_EQ(form->NearY, shift.dy);

    // Both crosshairs on the far feature, its offset in the readouts.
    EXPECT_EQ(form->Edit4->text(), QString::number(direct.farMatch.leftX));
    EXPECT_EQ(form->Edit5->text(), QString::number(direct.farMatch.leftY));
    EXPECT_EQ(form->Edit8->text(), QString::number(direct.farMatch.rightX));
    EXPECT_EQ(form->Edit9->text(), QString::number(direct.farMatch.rightY));
    EXPECT_EQ(form->Edit17->text(), QString::number(shift.dx));
    EXPECT_EQ(form->Edit18->text(), QString::number(shift.dy));
    EXPECT_EQ(form->CSpinEdit1->Value(), Distance(shift.dx - form->FarX, shift.dy - form->FarY));
    EXPECT_EQ(Left(form->Image3),
              CrosshairLeft(direct.farMatch.leftX, form->LeftScale, form->ScrollBox1->HorzPosition()));
    EXPECT_EQ(Top(form->Image4), CrosshairTop(direct.farMatch.rightY, form->RightScale, form->FrameHeight,
                                              form->ScrollBox2->VertPosition()));
    // The depth view follows the right aim, as after a click on the right frame.
    EXPECT_EQ(form->Edit12->text(), form->Edit8->text());
    EXPECT_EQ(form->Edit13->text(), form->Edit9->text());

    EXPECT_EQ(form->Label26->toolTip(), QString::fromStdString(direct.notice));
    EXPECT_TRUE(form->Label26->text().startsWith("Смещения найдены по " + QString::number(direct.matches)))
        << form->Label26->text().toStdString();
  }
}

TEST_F(AutoOffsets, BlankPairChangesNothingAndSaysWhy) {
  for (bool align : {false, true}) {
    SCOPED_TRACE(align ? "aligning" : "not aligning");
    LoadPair(Uniform(200, 150, 90, 120, 150), Uniform(200, 150, 90, 120, 150));
    form->CheckBox1->setChecked(align);
    form->CSpinEdit9->SetValue(3);
    form->CSpinEdit11->SetValue(9);
    SetAim(form->Edit2, form->Edit3, 50, 60);
    form->Image1Click();
    const Snapshot before = Take();
    seam.messages.clear();
    form->Button20->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].caption, "Отмена");
    EXPECT_EQ(seam.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(LastMessage(), QString::fromStdString(EstimateOffsets(*form).notice));
    EXPECT_TRUE(LastMessage().contains("совпадений 0")) << LastMessage().toStdString();
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(form->Button20->isEnabled() && form->CheckBox1->isEnabled() && form->Button1->isEnabled());
  }
}

TEST_F(AutoOffsets, AligningRedrawsTheTurnedLeftFrame) {
  LoadPair(Textured(400, 300, 4.0), Textured(400, 300, 0.0));
  form->CheckBox1->setChecked(true);
  const Snapshot before = Take();
  form->Button20->click();
  ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  EXPECT_TRUE(form->Label26->toolTip().startsWith("Левый кадр выровнен"))
      << form->Label26->toolTip().toStdString();
  EXPECT_NE(Take().leftFrame, before.leftFrame);
  ExpectLeftViewShowsTheLeftFrame();
  // Aligned rows: one vertical offset.
  EXPECT_EQ(form->FarY, form->NearY);
}

class RefinedStart : public AutoOffsets {
 protected:
  void SetArea(int farX, int nearX) {
    form->CSpinEdit9->SetValue(farX);
    form->CSpinEdit10->SetValue(0);
    form->CSpinEdit11->SetValue(nearX);
    form->CSpinEdit12->SetValue(0);
  }
  std::vector<std::int32_t> Depths() const {
    std::vector<std::int32_t> depths;
    for (int x = 0; x < form->FrameWidth; ++x)
      for (int y = 0; y < form->FrameHeight; ++y) depths.push_back(form->Depth(x, y));
    return depths;
  }
  std::vector<std::uint32_t> Pixels() const {
    return {form->DepthPixels, form->DepthPixels + form->DepthBitmap->PixelCount()};
  }
  // Pixels the colour map paints as without depth (black).
  int UnknownPixels() const {
    const RgbPicture colour = form->DepthViewPicture(Colormap::Turbo, 255);
    int unknown = 0;
    for (std::size_t at = 0; at < colour.rgb.size(); at += 3)
      unknown += colour.rgb[at] == 0 && colour.rgb[at + 1] == 0 && colour.rgb[at + 2] == 0;
    return unknown;
  }
  void FillDepths(std::int32_t value) {
    for (int x = 0; x < form->FrameWidth; ++x)
      for (int y = 0; y < form->FrameHeight; ++y) form->Depth(x, y) = value;
  }
};

TEST_F(RefinedStart, GivesTheDepthsOfTheRefinedSearch) {
  const Picture left = NoisePicture(72, 48, 70);
  LoadPair(left, Shifted(left, 6, 0, 71));
  SetArea(2, 10);
  form->CheckBox2->setChecked(true);
  bool lockedWhileSearching = true;
  form->TickCount = [&] {
    lockedWhileSearching =
        lockedWhileSearching && !form->CheckBox2->isEnabled() && !form->Button20->isEnabled();
    return now;
  };
  form->Button17->click();
  EXPECT_TRUE(lockedWhileSearching);
  EXPECT_TRUE(form->CheckBox2->isEnabled() && form->Button17->isEnabled());
  const std::vector<std::int32_t> started = Depths();
  const std::vector<std::uint32_t> startedPixels = Pixels();
  // The refined search leaves no row without depth, the defined one its border.
  EXPECT_EQ(UnknownPixels(), 0);
  form->CheckBox2->setChecked(false);
  form->Button17->click();
  EXPECT_EQ(UnknownPixels(), form->FrameWidth * (2 * form->CSpinEdit2->Value() + 1));
  form->CheckBox2->setChecked(true);

  const SearchPlan plan = PlanSearch(*form, ParamsOf(*form, form->CSpinEdit2->Value()));
  ASSERT_TRUE(plan.refusal.empty());
  // The rows outside the search keep what the load of the frames left.
  FillDepths(0);
  RefineRows(*form, plan, 0);
  EXPECT_EQ(started, Depths());
  EXPECT_EQ(startedPixels, Pixels());
  // The pair tells the two searches apart, so the comparison above means something.
  FillDepths(0);
  SearchRows(*form, plan, Engine::Fast, 0);
  EXPECT_NE(started, Depths());
}

// «Достоверность» after a refined search: the columns whose every candidate
// lies beyond the left frame's edge are shown without depth, the measured
// pixels no brighter than before; unticked, the picture is as it was; after
// the defined search there is nothing to show and the box is off.
TEST_F(RefinedStart, ConfidenceShowsWhatWasNotMeasured) {
  const Picture left = NoisePicture(72, 48, 70);
  LoadPair(left, Shifted(left, 6, 0, 71));
  SetArea(2, 10);
  EXPECT_FALSE(form->CheckBox5->isEnabled());
  form->CheckBox2->setChecked(true);
  form->Button17->click();
  ASSERT_TRUE(form->CheckBox5->isEnabled());
  const QImage before = form->Image5->Picture().copy();
  form->CheckBox5->setChecked(true);
  const QImage shown = form->Image5->Picture().copy();
  const QRgb noDepth = qRgb(255, 0, 255);
  int dimmer = 0;
  for (int row = 0; row < form->FrameHeight; ++row) {
    for (int x = 70; x < 72; ++x) EXPECT_EQ(shown.pixel(x, row) | 0xFF000000u, noDepth) << x << "," << row;
    for (int x = 0; x < 50; ++x) {
      const QRgb now = shown.pixel(x, row), then = before.pixel(x, row);
      ASSERT_NE(now | 0xFF000000u, noDepth) << x << "," << row;
      ASSERT_LE(qGreen(now), qGreen(then)) << x << "," << row;
      dimmer += qGreen(now) < qGreen(then);
    }
  }
  EXPECT_GT(dimmer, 0);
  form->CheckBox5->setChecked(false);
  EXPECT_EQ(form->Image5->Picture(), before);
  form->CheckBox5->setChecked(true);
  form->CheckBox2->setChecked(false);
  form->Button17->click();
  EXPECT_FALSE(form->CheckBox5->isEnabled());
  EXPECT_EQ(form->Image5->Picture(),
            form->DepthImage().copy(0, 0, form->Image5->Picture().width(), form->Image5->Picture().height()));
}

TEST_F(RefinedStart, CancelStopsAtTheNextRowAndUnlocks) {
  const Picture left = NoisePicture(40, 30, 72);
  LoadPair(left, Shifted(left, 1, 0, 73));
  SetArea(0, 3);
  form->CheckBox2->setChecked(true);
  FillDepths(77);
  int rows = 0;
  form->TickCount = [&] {
    // Every row pumps; the Cancel click arrives at the fourth.
    if (++rows == 4) QTimer::singleShot(0, form->Button3, &QPushButton::click);
    return now += 400;
  };
  form->Button17->click();
  EXPECT_NE(form->Depth(20, 3), 77);  // searched before the click
  EXPECT_EQ(form->Depth(20, 6), 77);  // not searched after it
  EXPECT_EQ(form->GroupBox3->title(), "Инструменты со всем экраном");
  EXPECT_FALSE(form->Button17->isHidden());
  EXPECT_TRUE(form->Button17->isEnabled() && form->CheckBox2->isEnabled() && form->Button20->isEnabled());
  EXPECT_TRUE(form->CheckBox2->isChecked());
}

}  // namespace
}  // namespace zorn::test
