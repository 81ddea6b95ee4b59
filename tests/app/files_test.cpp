// Saving both kinds of file and loading them back.

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>

#include "app/controls/control.h"
#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

class FilesTest : public FormTest {
 protected:
  // A right frame with a depth map of known values, as a search leaves it.
  void PrepareDepth(int width, int height) {
    LoadRight(Put("right.bmp", NoisePicture(width, height, 30)));
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) form->Depth(x, y) = (x * 7 + y * 3) % 149;
    form->Edit15->setText("148");
  }
  std::string Save(bool picture3D, const std::string& name) {
    seam.ChooseNextSave(QString::fromStdString(dir.File(name)));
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
  std::vector<std::int32_t> DepthRegion(int width, int height) const {
    std::vector<std::int32_t> out;
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) out.push_back(form->Depth(x, y));
    return out;
  }
  std::vector<std::int32_t> DepthRegion() const {
    std::vector<std::int32_t> out;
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
    form->CSpinEdit6->SetValue(width);
    const auto depth = DepthRegion();
    const auto right = RightRegion();
    const std::string path = Save(true, "pair.z3d");  // a dot fourth from the end: no ".bmp" added
    ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    form->ScrollBar2->setValue(40);
    LoadRight(Put("other.bmp", NoisePicture(width, 12, 31)));
    LoadPicture3D(path);
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(DepthRegion(), depth) << width;
    EXPECT_EQ(RightRegion(), right) << width;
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
  EXPECT_TRUE(std::filesystem::exists(path + ".bmp"));
  LoadRight(Put("other.bmp", NoisePicture(30, 10, 32)));
  LoadDepthMap(path + ".bmp");
  EXPECT_EQ(DepthRegion(), depth);
  EXPECT_EQ(form->Edit15->text(), "2");
  EXPECT_EQ(form->ScrollBar2->value(), 100);
  EXPECT_EQ(form->Image5->Picture().pixel(1, 9), qRgb(100, 100, 100));
}

TEST_F(FilesTest, ALoadOfAnotherSizeResetsTheRightAim) {
  PrepareDepth(64, 48);
  form->CSpinEdit6->SetValue(32);
  const std::string path = Save(false, "small.bmp");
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
  LoadPicture3D(Put("format2.3d", Bmp3DBytes(picture, std::vector<std::uint8_t>(16 * 8, 5), 2)));
  EXPECT_EQ(DepthRegion(), depth);
  EXPECT_EQ(form->Right(3, 2, 1), picture.At(3, 2)[1]);
  EXPECT_EQ(form->Edit15->text(), "148");
}

// A trailer cut anywhere, through the window: the picture before it is whole
// and is taken; the depth map, the maximum depth and the contrast keep what
// they had, and a message says why the depth was not taken.
TEST_F(FilesTest, ATrailerCutAnywhereLoadsThePictureAndKeepsTheDepth) {
  PrepareDepth(16, 8);
  form->ScrollBar2->setValue(40);
  const auto depth = DepthRegion(16, 8);
  const Picture picture = NoisePicture(6, 5, 35);  // another size
  const auto whole = Bmp3DBytes(picture, std::vector<std::uint8_t>(6 * 5, 7));
  const std::size_t pictureBytes = BmpBytes(picture).size();
  const struct {
    const char* where;
    std::size_t kept;
  } cuts[] = {{"inside the marker", 3},    {"after the marker", 7},    {"after the format", 8},
              {"inside the two bytes", 9}, {"before the samples", 10}, {"inside the samples", 39}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.where);
    const std::string path =
        Put("cut.3d", std::vector<std::uint8_t>(whole.begin(), whole.begin() + pictureBytes + cut.kept));
    seam.messages.clear();
    LoadPicture3D(path);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].caption, "Глубина не загружена");
    EXPECT_EQ(LastMessage(),
              QString("Из файла «%1» загружена только картинка: глубина в файле обрывается: за "
                      "картинкой %2 байт вместо 40 (10 байт заголовка глубины и 6 × 5 байт "
                      "глубины).")
                  .arg(QString::fromStdString(path))
                  .arg(cut.kept));
    EXPECT_EQ(form->Label18->text(), "6 >< 5");
    EXPECT_EQ(form->CSpinEdit6->Value(), 6);
    EXPECT_EQ(form->Right(5, 4, 2), picture.At(5, 4)[2]);
    EXPECT_EQ(form->Image2->Picture().size(), QSize(6, 5));
    EXPECT_EQ(DepthRegion(16, 8), depth);
    EXPECT_EQ(form->Edit15->text(), "148");
    EXPECT_EQ(form->ScrollBar2->value(), 40);
    EXPECT_TRUE(form->Button18->isEnabled());
  }
}

// Files that other writers leave and that hold every pixel, through each
// loader: the pixel-data offset 0, and the last row without its filling byte.
TEST_F(FilesTest, FilesHoldingEveryPixelAreTakenByEachLoader) {
  const Picture picture = NoisePicture(5, 3, 37);  // rows of 15 bytes and 1 filling byte
  auto offsetZero = BmpBytes(picture);
  std::fill_n(offsetZero.begin() + 10, 4, 0);
  auto unfilled = BmpBytes(picture);
  unfilled.pop_back();
  for (const auto& [name, bytes] : {std::pair{"offset 0", offsetZero}, std::pair{"unfilled", unfilled}}) {
    SCOPED_TRACE(name);
    seam.messages.clear();
    const std::string path = Put("lenient.bmp", bytes);
    LoadLeft(path);
    EXPECT_EQ(form->Label17->text(), "5 >< 3");
    EXPECT_EQ(form->Left(4, 2, 0), picture.At(4, 2)[0]);
    LoadPicture3D(path);
    EXPECT_EQ(form->Right(4, 2, 1), picture.At(4, 2)[1]);
    LoadDepthMap(path);
    EXPECT_EQ(form->Depth(4, 2), picture.At(4, 2)[0]);
    EXPECT_EQ(form->Depth(0, 0), picture.At(0, 0)[0]);
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  }
}

// The save writes over an existing file without a question, and replaces it
// whole: while the export runs the old file is there as it was, and a second
// name of the old file keeps the old contents.
TEST_F(FilesTest, ASaveReplacesAnExistingFileWithoutAQuestion) {
  PrepareDepth(20, 10);
  form->CSpinEdit6->SetValue(20);
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  WriteBytes(dir.File("карта.bmp"), earlier);
  std::filesystem::create_hard_link(dir.File("карта.bmp"), dir.File("копия.bmp"));
  std::vector<std::uint8_t> seenMidway;
  int pumps = 0;
  form->TickCount = [&]() {
    if (++pumps == 3)
      QTimer::singleShot(0, form.get(), [&] { seenMidway = ReadBytes(dir.File("карта.bmp")); });
    return now += 400;
  };
  Save(true, "карта.bmp");
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  EXPECT_EQ(seenMidway, earlier);
  EXPECT_EQ(ReadBytes(dir.File("карта.bmp")).size(), 54u + 60 * 10 + 10 + 20 * 10);
  EXPECT_EQ(ReadBytes(dir.File("копия.bmp")), earlier);
  // The real dialog is told not to ask.
  const auto dialog =
      MakeFileDialog(nullptr, FileDialog::Kind::Save, QString::fromStdString(dir.File("карта")));
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(MakeFileDialog(nullptr, FileDialog::Kind::Open, QString())
                   ->testOption(QFileDialog::DontConfirmOverwrite));
}

// The name rule counts characters: Russian names, spaces, four characters.
TEST_F(FilesTest, SavedNamesGetBmpByTheFourthCharacterFromTheEnd) {
  PrepareDepth(8, 4);
  form->CSpinEdit6->SetValue(8);
  const struct {
    const char* given;
    const char* written;
  } names[] = {{"карта", "карта.bmp"},
               {"карта.бмп", "карта.бмп"},
               {"карта глубины", "карта глубины.bmp"},
               {"карта .глб", "карта .глб"},
               {"x.яb", "x.яb.bmp"},
               {"абвг", "абвг.bmp"},
               {".бвг", ".бвг"},
               {"снимок.jpeg", "снимок.jpeg.bmp"}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.given);
    Save(false, name.given);
    EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir.File(name.written)));
    EXPECT_EQ(form->SaveDialog1->FileName, QString::fromStdString(dir.File(name.written)));
    EXPECT_EQ(form->Edit1->text(), QString::fromStdString(dir.File(name.given)));
  }
}

// A folder of the kernel's files is never where the next dialog opens: a
// dialog listing /proc can block for good.
TEST_F(FilesTest, AFailedSaveInProcDoesNotOpenTheNextDialogThere) {
  PrepareDepth(8, 4);
  seam.ChooseNextSave("/proc/zorn-карта.bmp");
  form->Button13Click();
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(form->SaveDialog1->FileName, "/proc/zorn-карта.bmp");
  form->Button13Click();  // cancelled
  EXPECT_EQ(seam.saveNamesOffered.back(), QDir::homePath() + "/zorn-карта.bmp");
}

TEST_F(FilesTest, DialogsStartOutsideTheKernelsFolders) {
  std::filesystem::create_directory_symlink("/proc/self", dir.File("self"));
  const QString home = QDir::homePath();
  const QString here = QString::fromStdString(dir.File("карта.bmp"));
  const struct {
    QString current, start;
  } cases[] = {
      {"/proc/kmsg", home + "/kmsg"},
      {"/proc/self/fd/x.bmp", home + "/x.bmp"},
      {"/sys/x.bmp", home + "/x.bmp"},
      {"/dev/shm/x.bmp", home + "/x.bmp"},
      {"/proc/../tmp/x.bmp", "/proc/../tmp/x.bmp"},  // that is /tmp
      {QString::fromStdString(dir.File("self/x.bmp")), home + "/x.bmp"},
      {"/processed/x.bmp", "/processed/x.bmp"},
      {"/devices/x.bmp", "/devices/x.bmp"},
      {here, here},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DialogStart(c.current), c.start) << c.current.toStdString();
}

}  // namespace
}  // namespace zorn::test
