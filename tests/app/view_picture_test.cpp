// «Цветная карта» and «Для просмотра»: the colour map painted over the depth
// tab's picture only while ticked, the grey pixels never touched, and the
// PNG for viewing read back through Qt's reader.

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "form_fixture.h"
#include "view/depth_view.h"

namespace zorn::test {
namespace {

// The frame is small and odd-sized, and 148 is the largest depth, the length the views are scaled
// against.
constexpr int kWidth = 23;
constexpr int kHeight = 11;
constexpr int kLength = 148;

class ViewPictureTest : public FormTest {
 protected:
  // Only the right frame is loaded. Depths (x × 7 + y × 3) mod 149 cover 0 to 148, and Edit15 is
  // set to that same length.
  void SetUp() override {
    LoadRight(Put("right.bmp", NoisePicture(kWidth, kHeight, 12)));
    for (int x = 0; x < kWidth; ++x)
      for (int y = 0; y < kHeight; ++y) form->Depth(x, y) = (x * 7 + y * 3) % (kLength + 1);
    form->Edit15->setText(QString::number(kLength));
  }
  // This copies the grey pixels, so later checks can show they stayed unchanged.
  std::vector<std::uint32_t> GreyPixels() const {
    return {form->DepthPixels, form->DepthPixels + form->DepthBitmap->PixelCount()};
  }
  // What the depth tab's picture shows over the frame.
  std::vector<QRgb> Shown() const {
    std::vector<QRgb> out;
    const QImage& picture = form->Image5->Picture();
    for (int row = 0; row < kHeight; ++row)
      for (int x = 0; x < kWidth; ++x) out.push_back(picture.pixel(x, row) | 0xFF000000u);
    return out;
  }
  // What a map makes of the depths, unknown rows for a search of `radius`.
  std::vector<QRgb> Expected(Colormap map, std::optional<int> radius = std::nullopt) const {
    std::vector<QRgb> out;
    for (int row = 0; row < kHeight; ++row)
      for (int x = 0; x < kWidth; ++x) {
        const int y = kHeight - 1 - row;
        const bool known = !radius || (y >= *radius && y <= kHeight - *radius - 2);
        const Rgb c = known ? ColormapTable(map)[DepthLevel(form->Depth(x, y), kLength)] : UnknownColour(map);
        out.push_back(qRgb(c[0], c[1], c[2]));
      }
    return out;
  }
  std::vector<QRgb> Read(const std::string& path) const {
    const QImage image(QString::fromStdString(path));
    std::vector<QRgb> out;
    // A wrong size records a failure and returns an empty list, so the caller's comparison fails
    // instead of reading outside the image.
    if (image.width() != kWidth || image.height() != kHeight) {
      ADD_FAILURE() << path << ": " << image.width() << " x " << image.height();
      return out;
    }
    for (int row = 0; row < kHeight; ++row)
      for (int x = 0; x < kWidth; ++x) out.push_back(image.pixel(x, row) | 0xFF000000u);
    return out;
  }
  // The path is queued in the fake seam before the click, so Button21's save dialog returns it.
  std::string SaveView(const std::string& name) {
    seam.ChooseNextSave(QString::fromStdString(dir.File(name)));
    form->Button21Click();
    return dir.File(name);
  }
};

// Colour starts unticked. Ticking repaints Image5 in Turbo, unticking restores exactly the grey
// that was shown, and DepthPixels never changes.
TEST_F(ViewPictureTest, ColourOnlyWhileTickedAndTheGreyPixelsUntouched) {
  EXPECT_FALSE(form->CheckBox3->isChecked());
  EXPECT_EQ(form->CheckBox3->text(), QStringLiteral("Цветная карта"));
  form->ShowDepthPicture();
  const std::vector<QRgb> grey = Shown();
  const auto pixels = GreyPixels();
  form->CheckBox3->setChecked(true);
  EXPECT_EQ(Shown(), Expected(Colormap::Turbo));
  EXPECT_EQ(GreyPixels(), pixels);
  form->CheckBox3->setChecked(false);
  EXPECT_EQ(Shown(), grey);
  EXPECT_EQ(GreyPixels(), pixels);
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
}

TEST_F(ViewPictureTest, SavedForViewingInTheColoursShown) {
  const struct {
    bool colour;
    std::optional<int> radius;
  } cases[] = {{false, std::nullopt}, {true, std::nullopt}, {false, 2}, {true, 0}, {true, 4}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(n));
    form->CheckBox3->setChecked(c.colour);
    // SearchBorder sets the radius whose rows count as unknown. The case with radius 0 still
    // leaves the top row unknown.
    form->SearchBorder = c.radius;
    const std::string path = SaveView("view" + std::to_string(n++) + ".png");
    ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(Read(path), Expected(c.colour ? Colormap::Turbo : Colormap::Grey, c.radius));
  }
  EXPECT_EQ(form->Button21->text(), QStringLiteral("Для просмотра"));
}

// With «Достоверность» ticked the depths that were not measured are saved
// for viewing as without depth too; the file is not dimmed.
TEST_F(ViewPictureTest, WithConfidenceTheUnmeasuredAreSavedWithoutDepth) {
  // Only the entries set to 1 and 0 come back magenta, while the one set to 2 keeps its grey, so
  // only confidences below 2 count as unmeasured here.
  std::vector<std::uint16_t> confidence(kWidth * kHeight, 500);
  confidence[3] = 1;
  confidence[kWidth + 4] = 0;
  confidence[2 * kWidth + 5] = 2;
  form->KeepConfidence(confidence);
  form->CheckBox5->setChecked(true);
  std::vector<QRgb> want = Expected(Colormap::Grey);
  want[3] = want[kWidth + 4] = qRgb(255, 0, 255);
  EXPECT_EQ(Read(SaveView("confidence.png")), want);
  form->CheckBox5->setChecked(false);
  EXPECT_EQ(Read(SaveView("all.png")), Expected(Colormap::Grey));
}

TEST_F(ViewPictureTest, RefusedSavesSayWhyAndWriteNothing) {
  // The folder "none" does not exist, so the save is refused and nothing is created.
  SaveView("none/view.png");
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(seam.messages.back().caption, QStringLiteral("Файл не сохранён"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none")));
  // A text that is not a number in Edit15 refuses the save with a message naming the maximum-depth
  // field.
  form->Edit15->setText("много");
  SaveView("bad.png");
  ASSERT_EQ(seam.messages.size(), 2u);
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("«Максимальная глубина»")))
      << LastMessage().toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.png")));
  // No file chosen: nothing at all.
  form->Button21Click();
  EXPECT_EQ(seam.messages.size(), 2u);
}

// Each entry of the button's menu, triggered as a click on it would.
TEST_F(ViewPictureTest, EveryMenuEntrySavesItsFile) {
  // Far X 2 and near X 10 give the GDepth entry offsets to work from. Setting far X back to 0
  // later makes that entry refuse.
  form->FarX = 2;
  form->NearX = 10;
  const QList<QAction*> entries = form->ViewingMenu->actions();
  ASSERT_EQ(entries.size(), 5);
  const char* names[] = {"view.png", "rgbd.png", "pair.JPG", "cloud.ply", "gdepth.jpg"};
  for (int i = 0; i < 5; ++i) {
    seam.ChooseNextSave(QString::fromStdString(dir.File(names[i])));
    entries[i]->trigger();
    ASSERT_TRUE(seam.messages.empty()) << names[i] << ": " << LastMessage().toStdString();
  }
  EXPECT_EQ(Read(dir.File("view.png")), Expected(Colormap::Grey));
  const QImage rgbd(QString::fromStdString(dir.File("rgbd.png")));
  // The RGBD picture is twice the frame width. Its right half holds each depth level as grey, with
  // rows flipped as in the depth map.
  ASSERT_EQ(rgbd.size(), QSize(2 * kWidth, kHeight));
  for (int row = 0; row < kHeight; ++row)
    for (int x = 0; x < kWidth; ++x) {
      const int level = DepthLevel(form->Depth(x, kHeight - 1 - row), kLength);
      ASSERT_EQ(rgbd.pixel(kWidth + x, row) | 0xFF000000u, qRgb(level, level, level)) << x << "," << row;
    }
  // The picture under the name chosen less its .jpg, its depth beside it.
  EXPECT_EQ(QImage(QString::fromStdString(dir.File("pair.jpg"))).size(), QSize(kWidth, kHeight));
  EXPECT_EQ(QImage(QString::fromStdString(dir.File("pair_depth.jpg"))).size(), QSize(kWidth, kHeight));
  const auto ply = ReadBytes(dir.File("cloud.ply"));
  const std::string header(ply.begin(), ply.begin() + std::min<std::size_t>(ply.size(), 200));
  // The PLY header declares one vertex per pixel, 23 × 11 = 253.
  EXPECT_NE(header.find("element vertex " + std::to_string(kWidth * kHeight) + "\n"), std::string::npos)
      << header;
  const auto jpeg = ReadBytes(dir.File("gdepth.jpg"));
  const std::string text(jpeg.begin(), jpeg.end());
  EXPECT_NE(text.find("GDepth:Near=\"1\" GDepth:Far=\"5\""), std::string::npos);
  EXPECT_EQ(QImage(QString::fromStdString(dir.File("gdepth.jpg"))).size(), QSize(kWidth, kHeight));

  // Offsets that give no distance: refused, nothing written.
  form->FarX = 0;
  seam.ChooseNextSave(QString::fromStdString(dir.File("refused.jpg")));
  entries[4]->trigger();
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("расстояния видны только")))
      << LastMessage().toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir.File("refused.jpg")));
}

}  // namespace
}  // namespace zorn::test
