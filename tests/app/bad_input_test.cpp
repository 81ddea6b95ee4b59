// Files the loaders cannot use, through the window: every case through each
// of the three loaders (a frame, a picture with depth, a depth map).  A
// refused file gets a message naming the file and the reason and changes
// nothing; a frame too large changes nothing either, but its frame loading
// still resets the search area.

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <filesystem>

#include "app/controls/cspin_edit.h"
#include "app/controls/stretch_image.h"
#include "form_fixture.h"
#include "support/unusable_files.h"

namespace zorn::test {
namespace {

// The shared table, and two paths that are no file at all.
struct BadInput {
  const char* name;
  std::vector<std::uint8_t> bytes;  // unused for "missing" and "folder"
  const char* reasonPart;
  Verdict frame, picture3D, depthMap;
};

std::vector<BadInput> BadInputs() {
  std::vector<BadInput> inputs = {
      {"missing", {}, "нет такого файла или папки", Verdict::Refused, Verdict::Refused, Verdict::Refused},
      {"folder", {}, "это папка, а не файл", Verdict::Refused, Verdict::Refused, Verdict::Refused},
  };
  for (UnusableFile& file : UnusableFiles())
    inputs.push_back(
        {file.name, std::move(file.bytes), file.reasonPart, file.picture, file.picture3D, file.picture});
  return inputs;
}

// What a refused file must leave as it was.
struct Snapshot {
  int width, height;
  std::vector<std::int32_t> area;  // frames and depth map over the loaded size
  std::vector<std::uint32_t> depthPixels;
  QImage right, depth;
  QStringList texts;
  int exportWidth, contrast;

  bool operator==(const Snapshot&) const = default;
};

class BadInputTest : public FormTest {
 protected:
  BadInputTest() {
    LoadLeft(Put("left.bmp", NoisePicture(16, 8, 74)));
    LoadRight(Put("right.bmp", NoisePicture(16, 8, 75)));
    for (int x = 0; x < 16; ++x)
      for (int y = 0; y < 8; ++y) form->Depth(x, y) = x + y;
    form->ScrollBar2->setValue(40);
    form->Edit15->setText("22");
    SetAim(form->Edit6, form->Edit7, 5, 6);
    form->Image2Click();
    std::filesystem::create_directory(dir.File("folder"));
  }

  Snapshot Take() const {
    Snapshot s{form->FrameWidth,         form->FrameHeight,       {}, {},
               form->Image2->Picture(),  form->Image5->Picture(), {}, form->CSpinEdit6->Value(),
               form->ScrollBar2->value()};
    for (int x = 0; x < 16; ++x)
      for (int y = 0; y < 8; ++y)
        s.area.insert(s.area.end(), {form->Left(x, y, 0), form->Right(x, y, 2), form->Depth(x, y)});
    s.depthPixels.assign(form->DepthPixels, form->DepthPixels + form->DepthBitmap->PixelCount());
    for (const QWidget* w :
         {static_cast<const QWidget*>(form->Label17), static_cast<const QWidget*>(form->Label18)})
      s.texts << static_cast<const QLabel*>(w)->text();
    for (const QLineEdit* e : {form->Edit8, form->Edit9, form->Edit15, form->Edit17}) s.texts << e->text();
    return s;
  }

  std::string PathOf(const BadInput& c) {
    const std::string name = c.name;
    if (name == "missing") return dir.File("missing.bmp");
    if (name == "folder") return dir.File("folder");
    return Put("bad.bmp", c.bytes);
  }

  // Runs every case through one loader.
  void Check(const char* loader, void (TForm1::*click)(), Verdict BadInput::*verdictOf) {
    for (const BadInput& c : BadInputs()) {
      const Verdict verdict = c.*verdictOf;
      if (verdict == Verdict::Taken) continue;  // taken files: see the loaders' own tests
      SCOPED_TRACE(std::string(loader) + ", " + c.name);
      const std::string path = PathOf(c);
      form->CSpinEdit9->SetValue(6);
      const Snapshot before = Take();
      seam.messages.clear();
      seam.ChooseNextOpen(QString::fromStdString(path));
      (form.get()->*click)();

      ASSERT_EQ(seam.messages.size(), 1u);
      EXPECT_EQ(seam.messages[0].caption, "Файл не загружен");
      EXPECT_TRUE(
          LastMessage().startsWith(QString("Файл «%1» не загружен: ").arg(QString::fromStdString(path))))
          << LastMessage().toStdString();
      EXPECT_TRUE(LastMessage().contains(QString::fromUtf8(c.reasonPart))) << LastMessage().toStdString();
      EXPECT_TRUE(Take() == before);
      // Only frame loading goes on to reset the search area, and only for a frame too large.
      const bool resets = verdict == Verdict::TooLarge && click == &TForm1::Button2Click;
      EXPECT_EQ(form->CSpinEdit9->Value(), resets ? 0 : 6);
      EXPECT_TRUE(form->Button1->isEnabled() && form->Button18->isEnabled() && form->Button19->isEnabled());
    }
  }
};

TEST_F(BadInputTest, FrameLoading) { Check("frame", &TForm1::Button2Click, &BadInput::frame); }

TEST_F(BadInputTest, PictureWithDepth) { Check("3Dbmp", &TForm1::Button18Click, &BadInput::picture3D); }

TEST_F(BadInputTest, DepthMap) { Check("depth map", &TForm1::Button19Click, &BadInput::depthMap); }

// The files the table marks as taken are taken, by the loaders that do not
// read a depth trailer and, for a wrong format number, by the 3Dbmp loader as
// a picture alone.
TEST_F(BadInputTest, FilesMarkedTakenAreTaken) {
  const struct {
    const char* loader;
    void (TForm1::*click)();
    Verdict BadInput::*verdictOf;
  } loaders[] = {{"frame", &TForm1::Button2Click, &BadInput::frame},
                 {"3Dbmp", &TForm1::Button18Click, &BadInput::picture3D},
                 {"depth map", &TForm1::Button19Click, &BadInput::depthMap}};
  for (const auto& loader : loaders)
    for (const BadInput& c : BadInputs()) {
      if (c.*loader.verdictOf != Verdict::Taken) continue;
      SCOPED_TRACE(std::string(loader.loader) + ", " + c.name);
      LoadRight(Put("right.bmp", NoisePicture(16, 8, 76)));
      seam.messages.clear();
      seam.ChooseNextOpen(QString::fromStdString(Put("taken.bmp", c.bytes)));
      (form.get()->*loader.click)();
      EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
      EXPECT_EQ(form->FrameWidth, 6);
      EXPECT_EQ(form->Label18->text(), "6 >< 5");
    }
}

}  // namespace
}  // namespace zorn::test
