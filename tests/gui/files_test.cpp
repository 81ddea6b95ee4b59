// Saving both kinds of file and loading them back.

#include <QLabel>
#include <QScrollBar>
#include <filesystem>

#include "app/control.h"
#include "app/cspin_edit.h"
#include "app/stretch_image.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

// Each helper sets the file name a dialog would return through the seam before clicking the
// button, so the click never waits for a real dialog.
class FilesTest : public FormTest {
 protected:
  // A right frame with a depth map of known values, as a search leaves it.
  void PrepareDepth(int width, int height) {
    LoadRight(Put("right.bmp", NoisePicture(width, height, 30)));
    // Depths are (x * 7 + y * 3) % 149 and so lie in 0..148; for example, pixel (3, 2) gets 27.
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) form->Depth(x, y) = (x * 7 + y * 3) % 149;
    form->Edit15->setText("148");
  }
  std::string Save(bool picture3D, const std::string& name) {
    seam.ChooseNextSave(QString::fromStdString(dir.File(name)));
    // Button14 writes the 3D picture and Button13 the depth map; the returned path is the name as
    // given, with no extension added.
    picture3D ? form->Button14Click() : form->Button13Click();
    return dir.File(name);
  }
  void LoadPicture3D(const std::string& path) {
    seam.ChooseNextOpen(QString::fromStdString(path));
    form->Button18Click();
  }
  void LoadDepthMap(const std::string& path) {
    seam.ChooseNextOpen(QString::fromStdString(path));
    form->Button19Click();
  }
  std::vector<std::int32_t> DepthRegion() const {
    std::vector<std::int32_t> out;
    // Values are read column by column over the current frame size, so two vectors are equal only
    // when the size and every value agree.
    for (int x = 0; x < form->FrameWidth; ++x)
      for (int y = 0; y < form->FrameHeight; ++y) out.push_back(form->Depth(x, y));
    return out;
  }
  std::vector<std::int16_t> RightRegion() const {
    std::vector<std::int16_t> out;
    for (int x = 0; x < form->FrameWidth; ++x)
      for (int y = 0; y < form->FrameHeight; ++y)
        for (int c = 0; c < 3; ++c) out.push_back(form->RightFrame[WorkingState::FrameIndex(x, y, c)]);
    return out;
  }
};

TEST_F(FilesTest, Picture3DRoundTripAtTheFramesOwnSize) {
  for (int width : {40, 41}) {  // 41: a filling byte at every row end
    PrepareDepth(width, 12);
    // The saved size is set to the frame's own width, so the file is written without scaling.
    form->CSpinEdit6->SetValue(width);
    const auto depth = DepthRegion();
    const auto right = RightRegion();
    const std::string path = Save(true, "pair.z3d");  // a dot fourth from the end: no ".bmp" added
    ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    form->ScrollBar2->setValue(40);
    // A different right picture replaces the old one, so equality after loading can only come from
    // the file.
    LoadRight(Put("other.bmp", NoisePicture(width, 12, 31)));
    LoadPicture3D(path);
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(DepthRegion(), depth) << width;
    EXPECT_EQ(RightRegion(), right) << width;
    // Loading sets Edit15 to the largest depth in the file.
    EXPECT_EQ(form->Edit15->text(), QString::number(*std::max_element(depth.begin(), depth.end())));
    EXPECT_EQ(form->ScrollBar2->value(), 40);  // the size did not change
  }
}

TEST_F(FilesTest, DepthMapRoundTripFitsTheContrast) {
  PrepareDepth(30, 10);
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 10; ++y) form->Depth(x, y) = (x + y) % 3;  // M = 2: 127 held at 100
  form->CSpinEdit6->SetValue(30);
  const auto depth = DepthRegion();
  const std::string path = Save(false, "depth");
  // A name with no dot gets ".bmp" appended when saved.
  EXPECT_TRUE(std::filesystem::exists(path + ".bmp"));
  LoadRight(Put("other.bmp", NoisePicture(30, 10, 32)));
  LoadDepthMap(path + ".bmp");
  EXPECT_EQ(DepthRegion(), depth);
  EXPECT_EQ(form->Edit15->text(), "2");
  EXPECT_EQ(form->ScrollBar2->value(), 100);
  // The loaded map is drawn with grey 100, the same value as the contrast bar.
  EXPECT_EQ(form->Image5->Picture().pixel(1, 9), qRgb(100, 100, 100));
}

TEST_F(FilesTest, ALoadOfAnotherSizeResetsTheRightAim) {
  PrepareDepth(64, 48);
  // Saving at width 32 from a 64 × 48 frame keeps the aspect, giving a 32 × 24 file.
  form->CSpinEdit6->SetValue(32);
  const std::string path = Save(false, "small.bmp");
  // An aim set before loading must be replaced by one that fits the new height: Edit8 becomes "1"
  // and Edit9 becomes "24".
  SetAim(form->Edit6, form->Edit7, 30, 20);
  form->Image2Click();
  LoadDepthMap(path);
  EXPECT_EQ(form->FrameWidth, 32);
  EXPECT_EQ(form->FrameHeight, 24);
  EXPECT_EQ(form->Label18->text(), "32 >< 24");
  EXPECT_EQ(form->CSpinEdit6->Value(), 32);
  EXPECT_EQ(form->Edit8->text(), "1");
  EXPECT_EQ(form->Edit9->text(), "24");
  EXPECT_EQ(Left(form->Image4), -7);
  EXPECT_EQ(Width(form->Image5), 640);
  EXPECT_EQ(form->DepthBitmap->PixelCount(), 32u * 24u);
  // The view's picture has the new size too, not the old depth picture's.
  EXPECT_EQ(form->Image5->Picture().size(), QSize(32, 24));
}

TEST_F(FilesTest, AllZeroDepthsKeepTheContrast) {
  PrepareDepth(20, 10);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 10; ++y) form->Depth(x, y) = 0;
  form->CSpinEdit6->SetValue(10);
  const std::string path = Save(false, "zero.bmp");
  form->ScrollBar2->setValue(17);
  LoadDepthMap(path);
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_EQ(form->FrameWidth, 10);
  EXPECT_EQ(form->ScrollBar2->value(), 17);
  EXPECT_TRUE(form->Button19->isEnabled());
}

TEST_F(FilesTest, WrongMarkerLoadsThePictureAlone) {
  PrepareDepth(16, 8);
  const auto depth = DepthRegion();
  const Picture picture = NoisePicture(16, 8, 34);
  // Depth 5 everywhere, written under marker 2, is ignored: the depths and Edit15 keep their
  // values, and only the picture reaches the right frame.
  LoadPicture3D(Put("format2.3d", Bmp3DBytes(picture, std::vector<std::uint8_t>(16 * 8, 5), 2)));
  EXPECT_EQ(DepthRegion(), depth);
  EXPECT_EQ(form->Right(3, 2, 1), picture.At(3, 2)[1]);
  EXPECT_EQ(form->Edit15->text(), "148");
}

}  // namespace
}  // namespace zorn::test
