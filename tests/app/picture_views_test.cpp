// The picture controls: the depth picture drawn on Image5, pointer positions
// in the picture's own pixels, and scroll boxes that place their children in
// client coordinates.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "app/controls/control.h"
#include "app/controls/scroll_box.h"
#include "app/controls/stretch_image.h"
#include "app/form/form.h"
#include "state/working_state.h"
#include "support/fake_seam.h"

namespace {

using zorn::test::FakeSeam;

constexpr std::uint32_t kGrey = 0x808080;  // grey level 128: 128 x 65793, top byte 0

TEST(DepthPicture, AGreyPixelDrawnOnImage5StaysThatGrey) {
  FakeSeam seam;
  TForm1 form(seam);
  zorn::PutDepthPixel(form, 0, form.FrameHeight - 1, kGrey);  // top-left
  form.ShowDepthPicture();
  const QImage& picture = form.Image5->Picture();
  EXPECT_EQ(picture.format(), QImage::Format_RGB32);
  EXPECT_EQ(picture.pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(picture.pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(picture.pixel(400, 300), 0xFFFFFFFFu);  // beyond the bitmap: the blank picture

  // And once more on its way to the screen.
  QImage screen(form.Image5->size(), QImage::Format_RGB32);
  screen.fill(Qt::blue);
  form.Image5->render(&screen);
  EXPECT_EQ(screen.pixel(0, 0), 0xFF808080u);
}

TEST(StretchImage, DrawsEveryPartOfALargeZoomFromTheMatchingSourcePixels) {
  QImage source(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) source.setPixel(x, y, qRgb(x * 4, y * 5, 77));
  for (const QSize size : {QSize(960, 720), QSize(12, 9), QSize(30, 200)}) {
    StretchImage image;
    image.SetPicture(source);
    image.resize(size);
    QImage shown(size, QImage::Format_RGB32);
    image.render(&shown);
    const QPoint probe(size.width() * 3 / 4, size.height() / 3);
    const QColor expected = source.pixel(probe.x() * 64 / size.width(), probe.y() * 48 / size.height());
    const QColor got = shown.pixel(probe);
    EXPECT_NEAR(got.red(), expected.red(), 12) << size.width();
    EXPECT_NEAR(got.green(), expected.green(), 12) << size.width();
  }
}

TEST(StretchImage, ReportsPointerMovesInItsOwnPixelsAndClicks) {
  FakeSeam seam;
  TForm1 form(seam);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  zorn::SetWidth(form.Image1, 2000);
  form.ScrollBox1->SetHorzPosition(300);
  QSignalSpy moves(form.Image1, &StretchImage::MouseMoved);
  QSignalSpy clicks(form.Image1, &StretchImage::Clicked);
  QTest::mouseMove(form.Image1, QPoint(350, 20));
  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(350, 20));
  ASSERT_FALSE(moves.isEmpty());
  EXPECT_EQ(moves.last().at(1).toInt(), 350);
  EXPECT_EQ(moves.last().at(2).toInt(), 20);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(ScrollBox, ChildrenMoveWithTheContentAndPositionsStayInRange) {
  FakeSeam seam;
  TForm1 form(seam);
  ScrollBox* box = form.ScrollBox1;
  EXPECT_EQ(box->LargestHorzPosition(), 0);  // 490 x 321 fits the box
  box->SetHorzPosition(50);
  EXPECT_EQ(box->HorzPosition(), 0);

  zorn::SetWidth(form.Image1, 1280);
  zorn::SetHeight(form.Image1, 960);
  // Worked out before the box was ever laid out, and right once it is.
  const int largestX = box->LargestHorzPosition();
  const int largestY = box->LargestVertPosition();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(largestX, 1280 - box->viewport()->width());
  EXPECT_EQ(largestY, 960 - box->viewport()->height());
  EXPECT_LT(box->viewport()->width(), 500 - 2);  // room taken by the vertical bar

  zorn::SetLeft(form.Image3, 100);  // client coordinates
  box->SetHorzPosition(40);
  box->SetVertPosition(30);
  EXPECT_EQ(zorn::Left(form.Image3), 60);
  EXPECT_EQ(zorn::Top(form.Image3), -37);
  EXPECT_EQ(zorn::Left(form.Image1), -40);
  box->SetHorzPosition(100000);
  EXPECT_EQ(box->HorzPosition(), largestX);

  // A smaller picture pulls the position back, and the children with it.
  zorn::SetWidth(form.Image1, 490);
  zorn::SetHeight(form.Image1, 321);
  EXPECT_EQ(box->LargestHorzPosition(), 0);
  EXPECT_EQ(box->HorzPosition(), 0);
  EXPECT_EQ(zorn::Left(form.Image3), 100);
  EXPECT_EQ(zorn::Left(form.Image1), 0);
}

TEST(Crosshair, BlackIsSeeThroughAndNearBlackIsDrawn) {
  FakeSeam seam;
  TForm1 form(seam);
  const QImage marker = form.Image3->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(marker.size(), QSize(17, 17));
  EXPECT_EQ(qAlpha(marker.pixel(0, 16)), 0);
  EXPECT_EQ(marker.pixel(8, 8), qRgba(2, 2, 2, 255));
  EXPECT_EQ(marker.pixel(1, 1), qRgba(255, 255, 255, 255));
}

}  // namespace
