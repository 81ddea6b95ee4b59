// The search area, Start and Cancel, and the grey picture.

#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <vector>

#include "app/controls/cgauge.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

using SearchArea = FormTest;

// The far offset is taken as the difference of the two aims, (120 − 100, 80 − 83) = (20, −3). Each
// step is +1 when the near coordinate is not below the far one and −1 otherwise. So near X 0
// against far X 20 gives StepX −1, and near Y 0 against far Y −3 gives StepY +1.
TEST_F(SearchArea, TakingAndResettingOffsets) {
  SetAim(form->Edit4, form->Edit5, 120, 80);
  SetAim(form->Edit8, form->Edit9, 100, 83);
  form->Button7Click();
  EXPECT_EQ(form->CSpinEdit9->Value(), 20);
  EXPECT_EQ(form->CSpinEdit10->Value(), -3);
  EXPECT_EQ(form->StepX, -1);
  EXPECT_EQ(form->StepY, 1);

  // The near offset becomes (135 − 100, 80 − 83). X 35 now lies right of the far 20, so StepX
  // turns to +1, and the equal Y values of −3 keep StepY at +1.
  SetAim(form->Edit4, form->Edit5, 135, 80);  // near (35, -3)
  form->Button9Click();
  EXPECT_EQ(form->NearX, 35);
  EXPECT_EQ(form->StepX, 1);
  EXPECT_EQ(form->StepY, 1);

  form->Edit17->setText("23");
  form->Edit18->setText("1");
  // Setting 21 and then 20 makes the far X spin report a change, which refreshes CSpinEdit1. From
  // far (20, −3) to the offset (23, 1) typed into Edit17 and Edit18 is dx 3 and dy 4, so the
  // distance is 5.
  form->CSpinEdit9->SetValue(21);
  form->CSpinEdit9->SetValue(20);
  EXPECT_EQ(form->CSpinEdit1->Value(), 5);

  // Button8 puts the far offset back to (0, 0), clears its Y spin and recomputes both the steps
  // and the distance.
  form->Button8Click();
  EXPECT_EQ(form->FarX, 0);
  EXPECT_EQ(form->FarY, 0);
  EXPECT_EQ(form->CSpinEdit10->Value(), 0);
  EXPECT_EQ(form->StepY, -1);                // near Y -3 lies below far Y 0
  EXPECT_EQ(form->CSpinEdit1->Value(), 23);  // sqrt(23^2 + 1^2) from (0, 0)
}

// Each case loads a noise picture and a copy of it shifted along X, sets the four offsets and
// reads the grey map back with its rows turned over.
class DepthSearchTest : public FormTest {
 protected:
  // A pair whose right frame is the left one seen 8 pixels further on.
  void LoadShiftedPair(int width, int height, int shift) {
    // Both frames come from one noise picture, so the horizontal shift is the only difference the
    // search has to find.
    const Picture left = NoisePicture(width, height, 20);
    LoadLeft(Put("left.bmp", left));
    LoadRight(Put("right.bmp", Shifted(left, shift, 0, 21)));
  }
  // Each SetValue runs the spin's change handler, so StepX and StepY already follow the new area
  // before Start is pressed.
  void SetArea(int farX, int farY, int nearX, int nearY) {
    form->CSpinEdit9->SetValue(farX);
    form->CSpinEdit10->SetValue(farY);
    form->CSpinEdit11->SetValue(nearX);
    form->CSpinEdit12->SetValue(nearY);
  }
  // DepthPixels holds the bottom row first, so picture row y is stored at row FrameHeight − 1 − y.
  // In a 20-row frame, y 8 is stored at row 11.
  std::uint32_t Pixel(int x, int y) const {
    return form->DepthPixels[(form->FrameHeight - 1 - y) * form->FrameWidth + x];
  }
};

// With far X 2 and near X 10 the search length is 8, which the search writes into Edit15. The
// found shift of 10 lies 8 steps from 2. The search sets contrast 31, and 8 × 31 = 248 grey, which
// multiplied by 65793 repeats that byte in all three colour channels.
TEST_F(DepthSearchTest, LengthEightPaintsWithContrast31) {
  LoadShiftedPair(48, 20, 10);
  SetArea(2, 0, 10, 0);
  // The clock is read before every row: Start is hidden while they run.
  bool hiddenWhileSearching = false;
  // The replaced clock records whether Start is hidden at each read and always returns 0, so the
  // search never sees time pass.
  form->TickCount = [&] {
    hiddenWhileSearching = form->Button17->isHidden();
    return 0u;
  };
  form->Button17Click();
  EXPECT_TRUE(hiddenWhileSearching);
  EXPECT_EQ(form->Edit15->text(), "8");
  EXPECT_EQ(form->ScrollBar2->value(), 31);
  EXPECT_EQ(form->Depth(10, 8), 8);
  EXPECT_EQ(Pixel(10, 8), 248u * 65793u);
  // Image5 stores rows top-down, so y 8 of a 20-row frame is picture row 20 − 1 − 8 = 11.
  EXPECT_EQ(form->Image5->Picture().pixel(10, 20 - 1 - 8), qRgb(248, 248, 248));
  // After the search the group box is back to its idle title.
  EXPECT_EQ(form->GroupBox3->title(), "Инструменты со всем экраном");
  EXPECT_FALSE(form->Button17->isHidden());
  EXPECT_TRUE(form->Button17->isEnabled());
}

// Here far X 10 lies right of near X 2, so StepX is −1, and depths are still counted outward from
// the far offset.
TEST_F(DepthSearchTest, FarOffsetRightOfTheNearOneStillCountsFromTheFar) {
  LoadShiftedPair(48, 20, 4);
  SetArea(10, 0, 2, 0);
  EXPECT_EQ(form->StepX, -1);
  form->Button17Click();
  // The shift of 4 lies |10 − 4| = 6 steps from the far X.
  EXPECT_EQ(form->Depth(10, 8), 6);  // chosen offset 4 lies 6 steps from 10
}

// Near (106, 106) is refused with the same text as (149, 0) although neither axis passes 106, so
// the diagonal length √(106² + 106²) ≈ 149.9 is what counts. Near (0, 0) equals the far offset and
// leaves no area to search.
TEST_F(DepthSearchTest, RefusalsChangeNothing) {
  LoadShiftedPair(30, 12, 2);
  struct Case {
    int nearX, nearY;
    const char* text;
  };
  for (Case c : {Case{149, 0, "Максимальное смещение превысило 149 точек"},
                 Case{106, 106, "Максимальное смещение превысило 149 точек"},
                 Case{0, 0, "Ближнее смещение совпадает с дальним: область поиска пуста"}}) {
    SetArea(0, 0, c.nearX, c.nearY);
    form->Button17Click();
    ASSERT_EQ(seam.messages.size(), 1u) << c.nearX;
    EXPECT_EQ(seam.messages[0].caption, "Отмена");
    EXPECT_EQ(seam.messages[0].text, c.text);
    EXPECT_EQ(seam.messages[0].icon, MessageIcon::Information);
    // Edit15 at 30 and contrast at 1 are the startup values, so a refusal writes neither of them.
    EXPECT_EQ(form->Edit15->text(), "30");
    EXPECT_EQ(form->ScrollBar2->value(), 1);
    EXPECT_TRUE(form->Button17->isEnabled());
    EXPECT_FALSE(form->Button17->isHidden());
    // Clearing the messages lets the next case expect exactly one message.
    seam.messages.clear();
  }
}

// A radius of 20 on 240 rows leaves rows 20 through 218 to search, which is 218 − 20 + 1 = 199
// rows. Rows 19 and 219 are filled with 99 beforehand so that any write to them would show.
TEST_F(DepthSearchTest, RadiusTwentySearchesOnlyTheInnerRows) {
  LoadShiftedPair(50, 240, 1);
  for (int x = 0; x < 50; ++x)
    for (int y : {19, 219}) form->Depth(x, y) = 99;
  SetArea(0, 0, 2, 0);
  form->CSpinEdit2->SetValue(20);
  std::vector<int> progress;
  form->TickCount = [&] {
    // The gauge is sampled at every clock read, so the samples show the row the search is working
    // on.
    progress.push_back(form->CGauge1->Progress());
    return now;
  };
  form->Button17Click();
  EXPECT_EQ(form->CGauge1->MinValue(), 20);
  EXPECT_EQ(form->CGauge1->MaxValue(), 219);
  EXPECT_EQ(form->Depth(10, 19), 99);
  EXPECT_EQ(form->Depth(10, 219), 99);
  // A shift of 1 with far X 0 is found at depth 1, both at the lowest and at the highest searched
  // row.
  EXPECT_EQ(form->Depth(25, 20), 1);
  EXPECT_EQ(form->Depth(25, 218), 1);
  // One progress step per searched row, 20 .. 218 (the first two reads start the timing).
  ASSERT_EQ(progress.size(), 2u + 199);
  EXPECT_EQ(progress[2], 20);
  EXPECT_EQ(progress.back(), 218);
}

// Every depth starts at 77, so any row the search did not reach keeps that value.
TEST_F(DepthSearchTest, CancelFromAPumpedEventStopsAtTheNextRow) {
  LoadShiftedPair(40, 30, 1);
  SetArea(0, 0, 3, 0);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 30; ++y) form->Depth(x, y) = 77;
  int rows = 0;
  form->TickCount = [&] {
    // Every row pumps; the Cancel click arrives at the fourth.
    if (++rows == 4) QTimer::singleShot(0, form->Button3, &QPushButton::click);
    // Moving the shared clock 400 per read makes time pass between rows.
    return now += 400;
  };
  form->Button17Click();
  EXPECT_EQ(form->Depth(20, 3), 1);   // searched before the click
  EXPECT_EQ(form->Depth(20, 6), 77);  // not searched after it
  // After a cancel the gauge is reset to its minimum and the idle controls are restored.
  EXPECT_EQ(form->CGauge1->Progress(), form->CGauge1->MinValue());
  EXPECT_EQ(form->GroupBox3->title(), "Инструменты со всем экраном");
  EXPECT_FALSE(form->Button17->isHidden());
  EXPECT_TRUE(form->Button2->isEnabled());
  // The rows searched before the cancel are still painted: depth 1 shows as grey 85.
  EXPECT_EQ(form->Image5->Picture().pixel(20, 30 - 1 - 3), qRgb(85, 85, 85));
}

TEST_F(DepthSearchTest, PumpedEventsSeeTheDepthsOfEverySearchedRow) {
  LoadShiftedPair(40, 30, 1);
  SetArea(0, 0, 3, 0);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 30; ++y) form->Depth(x, y) = 77;
  std::vector<int> lastSearched;  // the depth of the row below, as each event finds it
  form->TickCount = [&] {
    // Every row pumps; an event at each looks at the row searched last.
    QTimer::singleShot(0, [&] {
      // The gauge holds the row being searched, so y − 1 is the row finished just before. The
      // first row has nothing below it and is skipped.
      const int y = form->CGauge1->Progress();
      if (y > form->CGauge1->MinValue()) lastSearched.push_back(form->Depth(20, y - 1));
    });
    return now += 400;
  };
  form->Button17Click();
  // Each pumped event already finds depth 1 in the finished row, so depths are stored before
  // events are pumped.
  EXPECT_EQ(lastSearched, std::vector<int>(lastSearched.size(), 1));
  EXPECT_GT(lastSearched.size(), 20u);
}

TEST_F(DepthSearchTest, LiveGreyUsesTheBrightnessOfTheStart) {
  LoadShiftedPair(60, 14, 20);
  SetArea(0, 0, 20, 0);
  // Brightness 90 gives B = 100 − 90 = 10. For length 20 the search sets contrast 12, so depth 20
  // gives (20 − 10) × 12 = 120 grey.
  form->ScrollBar1->setValue(90);  // B = 10; D = 20 gives K = 12
  form->Button17Click();
  EXPECT_EQ(form->Depth(15, 6), 20);
  EXPECT_EQ(Pixel(15, 6), 120u * 65793u);
}

using Rendering = FormTest;

// Grey is (depth − (100 − brightness)) × contrast, held within 0 to 255. For example (30 − 20) ×
// 10 = 100, (46 − 20) × 10 = 260 becomes 255, and (−3 − 50) × 100 becomes 0.
TEST_F(Rendering, ScrollBarsRepaintTheWholeMap) {
  struct Case {
    int brightness, contrast, depth;
    int grey;
  };
  const Case cases[] = {
      {100, 1, 37, 37}, {80, 10, 20, 0}, {80, 10, 30, 100}, {80, 10, 46, 255}, {50, 100, -3, 0}};
  for (const Case& c : cases) {
    form->Depth(3, 4) = c.depth;
    // ScrollBar1 is first moved to some other position, so the next setValue is always a change
    // and repaints the map.
    form->ScrollBar1->setValue(c.brightness == 100 ? 99 : 100);
    form->ScrollBar1->setValue(c.brightness);
    form->ScrollBar2->setValue(c.contrast);
    // The default frame is 320 × 240, and y 4 is stored at the flipped row 239 − 4.
    EXPECT_EQ(form->DepthPixels[(240 - 1 - 4) * 320 + 3], static_cast<std::uint32_t>(c.grey) * 65793u);
    EXPECT_EQ(form->Image5->Picture().pixel(3, 240 - 1 - 4), qRgb(c.grey, c.grey, c.grey));
  }
}

TEST_F(Rendering, SettingTheSamePositionDoesNotRender) {
  form->ScrollBar2->setValue(5);
  form->Depth(0, 0) = 50;
  form->ScrollBar2->setValue(5);
  // Index 239 × 320 is the pixel of (0, 0). It stays 0 because a repeated position does not
  // repaint.
  EXPECT_EQ(form->DepthPixels[239 * 320], 0u);
}

// Start with frames of different sizes, loaded as frames or as a 3Dbmp:
// refused with both sizes named, and nothing changes.
TEST_F(DepthSearchTest, FramesOfDifferentSizesAreRefused) {
  // The frames differ in both width and height, and the message has to name both sizes.
  const Picture left = NoisePicture(20, 10, 40);
  LoadLeft(Put("left.bmp", left));
  LoadRight(Put("right.bmp", NoisePicture(18, 12, 41)));
  // The check first fills depths, Edit15, contrast and a copy of the grey pixels with known
  // values. After Start it expects one "Отмена" message and every one of those values left as it
  // was.
  const auto refusedWith = [&](const char* sizes) {
    SetArea(0, 0, 4, 0);
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 12; ++y) form->Depth(x, y) = 7;
    form->Edit15->setText("33");
    form->ScrollBar2->setValue(44);
    const std::vector<std::uint32_t> pixels(form->DepthPixels,
                                            form->DepthPixels + form->DepthBitmap->PixelCount());
    seam.messages.clear();
    form->Button17->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].caption, "Отмена");
    EXPECT_EQ(LastMessage(),
              QString("Кадры разного размера: %1. Загрузите пару кадров одного размера").arg(sizes));
    EXPECT_EQ(form->Edit15->text(), "33");
    EXPECT_EQ(form->ScrollBar2->value(), 44);
    EXPECT_EQ(form->Depth(10, 5), 7);
    EXPECT_EQ(
        std::vector<std::uint32_t>(form->DepthPixels, form->DepthPixels + form->DepthBitmap->PixelCount()),
        pixels);
    EXPECT_TRUE(form->Button17->isEnabled() && !form->Button17->isHidden());
  };
  refusedWith("левый 20 × 10, правый 18 × 12");

  // A right frame of the same 20 × 10 size lets Start run, and it finds the shift of 2.
  LoadRight(Put("right.bmp", Shifted(left, 2, 0, 42)));
  seam.messages.clear();
  SetArea(0, 0, 4, 0);
  form->Button17->click();
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  EXPECT_EQ(form->Depth(10, 5), 2);

  seam.ChooseNextOpen(QString::fromStdString(
      Put("other.3d", Bmp3DBytes(NoisePicture(16, 8, 43), std::vector<std::uint8_t>(16 * 8, 1)))));
  // Button18 loads the chosen .3d file. The refusal then names its 16 × 8 frame as the right one,
  // while the left stays 20 × 10.
  form->Button18Click();
  refusedWith("левый 20 × 10, правый 16 × 8");
}

}  // namespace
}  // namespace zorn::test
