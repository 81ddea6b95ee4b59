// Files the loaders cannot use, through the window: every case through each
// of the three loaders (a frame, a picture with depth, a depth map).  A
// refused file gets a message naming the file and the reason and changes
// nothing; a frame too large changes nothing either, but its frame loading
// still resets the search area.

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <filesystem>

#include "app/cspin_edit.h"
#include "app/stretch_image.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

enum class Verdict { Refused, TooLarge, Taken };

struct BadInput {
  const char* name;
  std::vector<std::uint8_t> bytes;  // unused for "missing" and "folder"
  const char* reasonPart;
  Verdict frame, picture3D, depthMap;
};

std::vector<std::uint8_t> Sized(std::int32_t width, std::int32_t height, const Picture& picture) {
  BmpLayout layout;
  layout.overrideSize = true;
  layout.width = width;
  layout.height = height;
  return BmpBytes(picture, layout);
}

std::vector<std::uint8_t> Bent(void (*bend)(BmpLayout&)) {
  BmpLayout layout;
  bend(layout);
  return BmpBytes(NoisePicture(4, 3, 70), layout);
}

// A header whose pixel data would start at `offset`, far beyond the file.
std::vector<std::uint8_t> PixelsAt(std::uint32_t offset) {
  auto bytes = BmpBytes(NoisePicture(4, 3, 70));
  for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  return bytes;
}

std::vector<BadInput> BadInputs() {
  constexpr auto R = Verdict::Refused;
  constexpr auto L = Verdict::TooLarge;
  constexpr auto T = Verdict::Taken;
  // Another size than the window's, so that a file taken shows.
  const Picture small = NoisePicture(6, 5, 71);
  const std::vector<std::uint8_t> samples(6 * 5, 9);
  return {
      {"missing", {}, "нет такого файла или папки", R, R, R},
      {"folder", {}, "это папка, а не файл", R, R, R},
      {"empty", {}, "короткий", R, R, R},
      {"10 bytes", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "короткий", R, R, R},
      {"signature", Bent([](BmpLayout& l) { l.signature[1] = 'A'; }), "нет подписи «BM»", R, R, R},
      {"1 bit", Bent([](BmpLayout& l) { l.bitCount = 1; }), "а в файле 1 бит на точку", R, R, R},
      {"8 bits", Bent([](BmpLayout& l) { l.bitCount = 8; }), "а в файле 8 бит на точку", R, R, R},
      {"32 bits", Bent([](BmpLayout& l) { l.bitCount = 32; }), "а в файле 32 бит на точку", R, R, R},
      {"compressed", Bent([](BmpLayout& l) { l.compression = 1; }), "сжатие 1", R, R, R},
      {"width 0", Sized(0, 5, small), "в файле 0 × 5", R, R, R},
      {"width -6", Sized(-6, 5, small), "в файле -6 × 5", R, R, R},
      {"height 0", Sized(6, 0, small), "в файле 6 × 0", R, R, R},
      {"height -5", Sized(6, -5, small), "в файле 6 × -5", R, R, R},
      {"2049 x 1", Sized(2049, 1, small), "2049 × 1 больше наибольшего принимаемого 2048 × 1536", L, L, L},
      {"1 x 1537", Sized(1, 1537, small), "1 × 1537 больше наибольшего принимаемого 2048 × 1536", L, L, L},
      {"1536 high, one row", Sized(6, 1536, NoisePicture(6, 1, 72)), "короче", R, R, R},
      {"2048 x 1536 in 66 bytes", Sized(2048, 1536, NoisePicture(4, 1, 73)), "короче", R, R, R},
      {"pixels at 4 GiB", PixelsAt(0xFFFFFFF0u), "короче", R, R, R},
      {"3Dbmp format 2", Bmp3DBytes(small, samples, 2), "", T, T, T},
  };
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
