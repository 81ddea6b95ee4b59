// Loading frames, aiming and zooming the three views.

#include <QLabel>
#include <QScrollBar>

#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"
#include "frames/view_math.h"

namespace zorn::test {
namespace {

using FrameLoading = FormTest;

// Loading the right frame resets what the earlier state set: the depth at (5, 5) goes from 9 back
// to 0, the far X spin goes from 4 to 0, and a radius of 7 reads 3 afterwards. A 320-wide frame is
// fitted to a 640-wide view.
TEST_F(FrameLoading, RightFrameFillsTheViewAndClearsTheDepthMap) {
  const Picture picture = NoisePicture(320, 240, 1);
  form->Depth(5, 5) = 9;
  form->CSpinEdit9->SetValue(4);
  form->CSpinEdit2->SetValue(7);
  LoadRight(Put("right.bmp", picture));
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_EQ(form->FrameWidth, 320);
  EXPECT_EQ(form->Right(319, 0, 2), picture.At(319, 0)[2]);
  // The fit scale is 640.001 / 320 = 2.0000031, so the view is 640 wide and 240 × 2 = 480 high.
  EXPECT_FLOAT_EQ(form->RightScale, 2.0000031f);
  EXPECT_EQ(Width(form->Image2), 640);
  EXPECT_EQ(Height(form->Image2), 480);
  EXPECT_EQ(Width(form->Image5), 640);
  EXPECT_EQ(form->Depth(5, 5), 0);
  EXPECT_EQ(form->DepthBitmap->PixelCount(), 320u * 240u);
  // A fresh depth map shows black at any pixel of the depth view.
  EXPECT_EQ(form->Image5->Picture().pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(form->Label18->text(), "320 >< 240");
  // The right aim readout starts at X 1 and Y 240, the frame height.
  EXPECT_EQ(form->Edit8->text(), "1");
  EXPECT_EQ(form->Edit9->text(), "240");
  EXPECT_EQ(form->CSpinEdit6->Value(), 320);
  EXPECT_EQ(form->CSpinEdit9->Value(), 0);
  EXPECT_EQ(form->FarX, 0);
  EXPECT_EQ(form->CSpinEdit2->Value(), 3);
  // Frame row 0 lands on the bottom row 239 of the shown picture, and the channels are swapped:
  // element [2] goes into red and [0] into blue.
  EXPECT_EQ(form->Image2->Picture().pixel(0, 239),
            qRgb(picture.At(0, 0)[2], picture.At(0, 0)[1], picture.At(0, 0)[0]));
  EXPECT_TRUE(form->Button1->isEnabled());
}

// Every view is 640 wide and its height follows the fit: 240 × 640 / 320 = 480, 720 × 640 / 1280 =
// 360, and 1536 × 640 / 2048 = 480. A one-row 2048 frame gives 0.3125, which truncates to 0.
TEST_F(FrameLoading, ViewSizesFollowTheFrameWidth) {
  struct Case {
    int w, h, pictureHeight;
  };
  for (Case c : {Case{320, 240, 480}, Case{1280, 720, 360}, Case{2048, 1536, 480}, Case{2048, 1, 0}}) {
    LoadLeft(Put("left.bmp", NoisePicture(c.w, c.h, 2)));
    EXPECT_EQ(Width(form->Image1), 640) << c.w;
    EXPECT_EQ(Height(form->Image1), c.pictureHeight) << c.w;
    EXPECT_EQ(form->LeftScale, FitScale(c.w));
    EXPECT_EQ(form->Label17->text(), QString("%1 >< %2").arg(c.w).arg(c.h));
  }
}

// The later load sets FrameWidth and FrameHeight to 20 × 10. The left frame keeps its own 40 × 30
// pixels and its label, so Left(39, 29, 1) still reads the left picture.
TEST_F(FrameLoading, FramesOfDifferentSizesShareTheLaterSize) {
  const Picture left = NoisePicture(40, 30, 3);
  LoadLeft(Put("left.bmp", left));
  LoadRight(Put("right.bmp", NoisePicture(20, 10, 4)));
  EXPECT_EQ(form->FrameWidth, 20);
  EXPECT_EQ(form->FrameHeight, 10);
  EXPECT_EQ(form->Left(39, 29, 1), left.At(39, 29)[1]);
  EXPECT_EQ(form->Label17->text(), "40 >< 30");
  EXPECT_EQ(form->Label18->text(), "20 >< 10");
}

using Aiming = FormTest;

// At a scale of about 1.0000016 the readouts are 1-based. Y counts down from 480 at the top of the
// view.
TEST_F(Aiming, PointerAndClicksOnA640x480Frame) {
  LoadRight(Put("right.bmp", NoisePicture(640, 480, 9)));
  form->Image2MouseMove({}, 0, 0);
  EXPECT_EQ(form->Edit6->text(), "1");
  EXPECT_EQ(form->Edit7->text(), "480");
  form->Image2MouseMove({}, 2, 1);
  EXPECT_EQ(form->Edit6->text(), "2");
  EXPECT_EQ(form->Edit7->text(), "479");

  form->Image2MouseMove({}, 0, 0);
  form->Image2Click();  // X 1, Y 480 asks for -238 and -178: both clamp to 0
  EXPECT_EQ(form->ScrollBox2->HorzPosition(), 0);
  EXPECT_EQ(form->ScrollBox2->VertPosition(), 0);
  EXPECT_EQ(Left(form->Image4), -7);  // where loading put it
  EXPECT_EQ(Top(form->Image4), -7);

  form->Image2MouseMove({}, 320, 240);  // X 320, Y 240: asks for 80 and 61
  form->Image2Click();
  // The scroll box cannot pass its largest positions, so the wanted 80 and 61 are capped at them.
  EXPECT_EQ(form->ScrollBox2->HorzPosition(), std::min(80, form->ScrollBox2->LargestHorzPosition()));
  EXPECT_EQ(form->ScrollBox2->VertPosition(), std::min(61, form->ScrollBox2->LargestVertPosition()));
  // The crosshair Image4 is placed from the aim, the scale and the scroll position, with the same
  // helpers the view math provides.
  EXPECT_EQ(Left(form->Image4), CrosshairLeft(320, form->RightScale, form->ScrollBox2->HorzPosition()));
  EXPECT_EQ(Top(form->Image4), CrosshairTop(240, form->RightScale, 480, form->ScrollBox2->VertPosition()));
  // The depth view follows the right aim.
  EXPECT_EQ(form->Edit12->text(), "320");
  EXPECT_EQ(form->Edit13->text(), "240");
}

// Pointer positions are fractional on a scaled screen; the pixel under the
// pointer is the one the position lies in: truncated, never rounded.
TEST_F(Aiming, FractionalPositionsAreTruncated) {
  LoadLeft(Put("left.bmp", NoisePicture(64, 48, 5)));
  LoadRight(Put("right.bmp", NoisePicture(64, 48, 6)));
  // Each depth is x * 48 + y, so a value names its own pixel. The 1-based aim (X, Y) reads (X - 1)
  // * 48 + Y - 1.
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 48; ++y) form->Depth(x, y) = x * 48 + y;
  // The scale is 640.001 / 64 = 10.0000156: picture x 30 is frame X 3, x 31
  // is X 4; picture y 29 is Y 46, y 30 is Y 45.  The depth under the pointer
  // takes its row by its own rule (0.111 below the top).
  const struct {
    QPointF at;
    int X, Y, depthRow;
  } positions[] = {{{30.6, 29.6}, 3, 46, 44},
                   {{30.99, 29.99}, 3, 46, 44},
                   {{31.0, 30.0}, 4, 45, 44},
                   {{0.5, 479.7}, 1, 1, 0}};
  const struct {
    const char* name;
    StretchImage* image;
    QLineEdit *pointerX, *pointerY, *aimX, *aimY;
  } views[] = {{"left", form->Image1, form->Edit2, form->Edit3, form->Edit4, form->Edit5},
               {"right", form->Image2, form->Edit6, form->Edit7, form->Edit8, form->Edit9},
               {"depth", form->Image5, form->Edit10, form->Edit11, form->Edit12, form->Edit13}};
  // Every position is clicked in each of the three views. A click both moves the pointer readout
  // and sets the aim, so both pairs show the same pixel.
  for (const auto& view : views)
    for (const auto& p : positions) {
      SCOPED_TRACE(std::string(view.name) + " at " + std::to_string(p.at.x()) + ", " +
                   std::to_string(p.at.y()));
      ClickAt(view.image, p.at);
      EXPECT_EQ(view.pointerX->text(), QString::number(p.X));
      EXPECT_EQ(view.pointerY->text(), QString::number(p.Y));
      EXPECT_EQ(view.aimX->text(), QString::number(p.X));
      EXPECT_EQ(view.aimY->text(), QString::number(p.Y));
      // The depth spin is checked only after clicks on the right and depth views.
      if (view.image != form->Image1) {
        EXPECT_EQ(form->CSpinEdit3->Value(), (p.X - 1) * 48 + p.Y - 1);
      }
      // Only the depth view's pointer fills Edit14, and it takes its row from depthRow rather than
      // from Y.
      if (view.image == form->Image5) {
        EXPECT_EQ(form->Edit14->text(), QString::number((p.X - 1) * 48 + p.depthRow));
      }
    }
}

// The offset readout subtracts the right aim from the left one: 100 - 90 = 10 and 50 - 52 = -2.
// CSpinEdit1 measures from the far offset, whose X is 3, to that offset and reads 7.
TEST_F(Aiming, OffsetReadoutAndItsDepth) {
  LoadRight(Put("right.bmp", NoisePicture(200, 100, 10)));
  form->CSpinEdit9->SetValue(3);
  SetAim(form->Edit2, form->Edit3, 100, 50);
  form->Image1Click();
  SetAim(form->Edit6, form->Edit7, 90, 52);
  form->Image2Click();
  EXPECT_EQ(form->Edit17->text(), "10");
  EXPECT_EQ(form->Edit18->text(), "-2");
  EXPECT_EQ(form->CSpinEdit1->Value(), 7);
}

TEST_F(Aiming, RightClickShowsTheDepthThereAndOutsideTheFrameShowsNothing) {
  LoadRight(Put("right.bmp", NoisePicture(50, 40, 11)));
  // Zero-based (9, 19) is the 1-based aim (10, 20).
  form->Depth(9, 19) = 42;
  SetAim(form->Edit6, form->Edit7, 10, 20);
  form->Image2Click();
  EXPECT_EQ(form->CSpinEdit3->Value(), 42);
  EXPECT_EQ(form->CSpinEdit3->text(), "42");
  // A depth-view pointer beyond the frame reads nothing.
  form->Image5MouseMove({}, 700, 5);
  EXPECT_EQ(form->Edit14->text(), "");
  // X 51 is one past the 50-wide frame, so the depth spin shows empty text.
  SetAim(form->Edit6, form->Edit7, 51, 20);
  form->Image2Click();
  EXPECT_EQ(form->CSpinEdit3->text(), "");
}

// One click multiplies the scale by 1.3: 1.0000016 × 1.3 = 1.300002, giving 640 × 1.3 = 832 and
// 480 × 1.3 = 624.
TEST_F(Aiming, ZoomGrowsTheViewAroundTheAim) {
  LoadRight(Put("right.bmp", NoisePicture(640, 480, 12)));
  form->BitBtn4Click();
  EXPECT_FLOAT_EQ(form->RightScale, 1.300002f);
  EXPECT_EQ(Width(form->Image2), 832);
  EXPECT_EQ(Height(form->Image2), 624);
  for (int i = 0; i < 12; ++i) form->BitBtn4Click();
  // Thirteen clicks give only 1.3^10 times the fit scale, so the later clicks change nothing. 640
  // × 13.785871 = 8822.9, which truncates to 8822.
  EXPECT_FLOAT_EQ(form->RightScale, 13.785871f);
  EXPECT_EQ(Width(form->Image2), 8822);
  EXPECT_EQ(form->Edit8->text(), "1");  // the aim stays
}

using DepthInspection = FormTest;

TEST_F(DepthInspection, ZoomedReadoutUsesItsOwnRow) {
  LoadRight(Put("right.bmp", NoisePicture(640, 480, 13)));
  form->Depth(0, 472) = 72;
  form->Depth(0, 473) = 73;
  form->BitBtn6Click();
  form->Image5MouseMove({}, 0, 9);
  // Y 474 would be zero-based row 473, yet the depth comes from row 472. Moving up to y 8 reads
  // row 473.
  EXPECT_EQ(form->Edit11->text(), "474");
  EXPECT_EQ(form->Edit14->text(), "72");
  form->Image5MouseMove({}, 0, 8);
  EXPECT_EQ(form->Edit14->text(), "73");
}

// Zero-based (99, 199) is the aim (100, 200).
TEST_F(DepthInspection, ClickAimsTheRightViewButKeepsTheOffsets) {
  LoadRight(Put("right.bmp", NoisePicture(640, 480, 14)));
  form->Depth(99, 199) = 5;
  form->Edit17->setText("3");
  form->Image5MouseMove({}, 100, 280);  // X 100, Y 200
  // A click on the depth view copies the aim into both the depth readout and the right aim, and
  // shows the depth 5 there. The typed offset 3 in Edit17 is left alone.
  form->Image5Click();
  EXPECT_EQ(form->Edit12->text(), "100");
  EXPECT_EQ(form->Edit13->text(), "200");
  EXPECT_EQ(form->Edit8->text(), "100");
  EXPECT_EQ(form->Edit9->text(), "200");
  EXPECT_EQ(form->CSpinEdit3->Value(), 5);
  EXPECT_EQ(form->Edit17->text(), "3");
  // The crosshair moves as a right-view click would place it.
  EXPECT_EQ(Left(form->Image4), CrosshairLeft(100, form->RightScale, form->ScrollBox2->HorzPosition()));
}

}  // namespace
}  // namespace zorn::test
