// Photographs in the window: every format through the open dialog and by a
// drop, an MPO or a JPS filling both frames, fitting with its notice, and
// refusals that change nothing.

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "app/controls/scroll_box.h"
#include "form_fixture.h"
#include "support/mpo_fixture.h"
#include "support/photo_fixtures.h"

namespace zorn::test {
namespace {

// Fixture that reads the form's frames back as pictures and delivers file drops to the form, so
// each test can compare frames byte for byte with the pictures it wrote.
class PhotoLoading : public FormTest {
 protected:
  // The frame as a picture, rows bottom first, as the tests' pictures are.
  Picture FrameOf(bool left) const {
    // The buffer holds exactly width × height × 3 bytes, one per channel, so the writes below stay
    // inside it. The size_t cast makes the product be computed in size_t rather than int.
    Picture p{form->FrameWidth, form->FrameHeight,
              std::vector<std::uint8_t>(std::size_t(form->FrameWidth) * form->FrameHeight * 3)};
    // Each of the three channels of every pixel is read from the left or right frame, depending on
    // the argument.
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        for (int c = 0; c < 3; ++c)
          p.At(x, y)[c] = static_cast<std::uint8_t>(left ? form->Left(x, y, c) : form->Right(x, y, c));
    return p;
  }
  // Puts one local file URL in the drag data. The target's centre is mapped into the form's
  // coordinates because the events go to the form, which then has only the position to tell which
  // control was hit.
  void Drop(const std::string& path, const QWidget* target) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = target->mapTo(form.get(), target->rect().center());
    // As a drag ends: entered, moved over the target, dropped.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
  }
  // Lossy images are compared with Qt's own decoding of the same bytes, not with the picture that
  // was encoded.
  static QImage Decoded(const std::vector<std::uint8_t>& jpeg) {
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "jpeg");
  }
};

// The check looks only at the filter string of the most recent open dialog: the picture types come
// first, then all files.
TEST_F(PhotoLoading, TheDialogOffersPicturesFirst) {
  LoadLeft(Put("l.bmp", NoisePicture(8, 6, 1)));
  ASSERT_FALSE(seam.openFiltersOffered.empty());
  EXPECT_EQ(seam.openFiltersOffered.back(),
            "Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff *.webp *.mpo *.jps);;Все файлы (*)");
}

// These four formats are lossless, so frames must equal the source exactly. Each file is opened
// into the left frame, then dropped onto ScrollBox2 to fill the right one. After the drop, the
// size label and the path field show the dropped file.
TEST_F(PhotoLoading, EveryFormatLoadsThroughTheDialogAndByADrop) {
  const Picture picture = NoisePicture(37, 23, 2);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } lossless[] = {{"p.bmp", BmpBytes(picture)},
                  {"p.png", Encoded(ToImage(picture), "png")},
                  {"p.tif", Encoded(ToImage(picture), "tiff")},
                  {"p.webp", Encoded(ToImage(picture), "webp", 100)}};
  for (const auto& c : lossless) {
    SCOPED_TRACE(c.name);
    const std::string path = Put(c.name, c.bytes);
    LoadLeft(path);
    EXPECT_EQ(FrameOf(true).bgr, picture.bgr);
    Drop(path, form->ScrollBox2);
    EXPECT_EQ(FrameOf(false).bgr, picture.bgr);
    EXPECT_EQ(form->Label18->text(), "37 >< 23");
    EXPECT_EQ(form->Edit1->text().toStdString(), path);
  }
  // The JPEG case loads into the right frame once and is compared against the decoded bytes.
  const auto jpeg = Encoded(ToImage(Gradient(40, 24, 0)), "jpeg");
  LoadRight(Put("p.jpg", jpeg));
  EXPECT_EQ(FrameOf(false).bgr, FromImage(Decoded(jpeg)).bgr);
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
}

TEST_F(PhotoLoading, AnMpoOrAJpsFillsBothFramesFromEitherButtonOrADropAnywhere) {
  const auto left = Encoded(ToImage(Gradient(48, 32, 0)), "jpeg");
  const auto right = Encoded(ToImage(Gradient(48, 32, 60)), "jpeg");
  const std::string mpo = Put("pair.mpo", MpoBytes(left, right));
  // The JPS halves are swapped, right picture then left, giving a 96 × 32 whole. So the left frame
  // must come from x 48–95 and the right frame from x 0–47.
  const auto crossed = Encoded(SideBySide(Decoded(right), Decoded(left)), "jpeg");
  const std::string jps = Put("pair.jps", crossed);
  const QImage jpsWhole = Decoded(crossed);
  // Besides both frames, checks both size labels and that the depth bitmap was resized to 48 × 32
  // = 1536 pixels.
  const auto expectPair = [&](const QImage& l, const QImage& r) {
    EXPECT_EQ(FrameOf(true).bgr, FromImage(l).bgr);
    EXPECT_EQ(FrameOf(false).bgr, FromImage(r).bgr);
    EXPECT_EQ(form->Label17->text(), "48 >< 32");
    EXPECT_EQ(form->Label18->text(), "48 >< 32");
    EXPECT_EQ(form->DepthBitmap->PixelCount(), 48u * 32u);
  };
  LoadRight(mpo);
  expectPair(Decoded(left), Decoded(right));
  // A 10 × 10 PNG loaded in between gives the frames other contents and sizes. The next pair load
  // must then replace both frames, not just leave the earlier pair in place.
  LoadLeft(Put("other.png", Encoded(ToImage(NoisePicture(10, 10, 3)), "png")));
  LoadLeft(jps);
  expectPair(jpsWhole.copy(48, 0, 48, 32), jpsWhole.copy(0, 0, 48, 32));
  LoadLeft(Put("other.png", Encoded(ToImage(NoisePicture(10, 10, 3)), "png")));
  Drop(mpo, form->GroupBox3);  // not a view: only a pair is taken there
  expectPair(Decoded(left), Decoded(right));
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
}

// 4000 × 3000 is scaled by 0.512 both ways to 2048 × 1536, keeping 4:3, and the notice names the
// size before scaling.
TEST_F(PhotoLoading, ALargePhotographIsScaledWithANoticeAndALargeBmpRefused) {
  LoadLeft(Put("large.png", Encoded(ToImage(Gradient(4000, 3000, 0)), "png")));
  EXPECT_EQ(form->FrameWidth, 2048);
  EXPECT_EQ(form->FrameHeight, 1536);
  EXPECT_EQ(form->Label17->text(), "2048 >< 1536");
  EXPECT_EQ(form->Label24->text(), "уменьшен с 4000 >< 3000");
  EXPECT_TRUE(seam.messages.empty());
  LoadLeft(Put("small.png", Encoded(ToImage(NoisePicture(8, 6, 1)), "png")));
  EXPECT_EQ(form->Label24->text(), "");  // the frame in use was not scaled

  // The BMP header claims 3000 × 2000 over 4 × 4 pixel data. It is refused with a message, and the
  // frame width stays 8 from small.png.
  BmpLayout layout;
  layout.overrideSize = true;
  layout.width = 3000;
  layout.height = 2000;
  LoadRight(Put("large.bmp", BmpBytes(NoisePicture(4, 4, 1), layout)));
  EXPECT_EQ(form->FrameWidth, 8);
  EXPECT_NE(LastMessage().indexOf("3000 × 2000 больше наибольшего принимаемого 2048 × 1536"), -1);
}

TEST_F(PhotoLoading, RefusedPhotographsChangeNothing) {
  const Picture left = NoisePicture(12, 9, 4);
  const Picture right = NoisePicture(12, 9, 5);
  LoadLeft(Put("l.bmp", left));
  LoadRight(Put("r.bmp", right));
  const auto jpeg = Encoded(ToImage(Gradient(16, 8, 0)), "jpeg");
  // An MPO index with no images must be reported as broken.
  MpoLayout none;
  none.images = 0;
  // A PNG cut to half its length.
  auto cutPng = Encoded(ToImage(left), "png");
  cutPng.resize(cutPng.size() / 2);
  // With dropBeside set, the single JPEG is dropped onto GroupBox3, where only a pair is taken.
  // The other cases go through the right-hand open button.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool dropBeside;
    const char* reasonPart;
  } cases[] = {
      {"broken.mpo", MpoBytes(jpeg, jpeg, none), false, "индекс MPO испорчен"},
      {"second-not-jpeg.mpo", MpoBytes(jpeg, Encoded(ToImage(left), "png")), false, "не JPEG"},
      {"cut.png", cutPng, false, "PNG не читается"},
      {"one.jpg", jpeg, true, "перетащите его на левый или правый кадр"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seam.messages.clear();
    const std::string path = Put(c.name, c.bytes);
    if (c.dropBeside)
      Drop(path, form->GroupBox3);
    else
      LoadRight(path);
    // Exactly one message, naming both the path and the reason. Both frames and the right size
    // label still hold the 12 × 9 pictures.
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_NE(LastMessage().indexOf(QString::fromStdString(path)), -1);
    EXPECT_NE(LastMessage().indexOf(QString::fromUtf8(c.reasonPart)), -1) << LastMessage().toStdString();
    EXPECT_EQ(FrameOf(true).bgr, left.bgr);
    EXPECT_EQ(FrameOf(false).bgr, right.bgr);
    EXPECT_EQ(form->Label18->text(), "12 >< 9");
  }
}

}  // namespace
}  // namespace zorn::test
