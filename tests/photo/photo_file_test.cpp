// Frame files of every format through FrameFile: what each holds after
// decoding, the stereo containers, splitting, fitting, and the refusals.

#include "photo/photo_file.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/mpo_fixture.h"
#include "support/photo_fixtures.h"

namespace zorn::test {
namespace {

class PhotoFileTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir.File(name), bytes);
    return dir.File(name);
  }
  // Opens a file that must be taken, and returns its views.
  std::vector<QImage> Views(const std::string& path, const FrameFileOptions& options = {}) {
    EXPECT_EQ(file.Open(path, options), FrameFile::Status::Ok) << file.Reason();
    return file.Views();
  }

  TempDir dir;
  FrameFile file;
};

TEST_F(PhotoFileTest, LosslessFormatsGiveTheBmpPixelsExactly) {
  const Picture picture = NoisePicture(37, 23, 5);  // odd sizes: row padding in BMP, none in the others
  ASSERT_EQ(file.Open(Put("p.bmp", BmpBytes(picture))), FrameFile::Status::Ok);
  EXPECT_TRUE(file.IsBmp());  // a BMP is left to our own reader
  for (const char* format : {"png", "tiff"}) {
    SCOPED_TRACE(format);
    const auto views = Views(Put(std::string("p.") + format, Encoded(ToImage(picture), format)));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(FromImage(views[0]).bgr, picture.bgr);
  }
}

TEST_F(PhotoFileTest, LossyFormatsStayCloseToThePicture) {
  const QImage picture = ToImage(Gradient(64, 48, 10));
  for (const char* format : {"jpeg", "webp"}) {
    SCOPED_TRACE(format);
    const auto views = Views(Put("p.img", Encoded(picture, format, 95)));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_LE(LargestDifference(views[0], picture), 12);
  }
}

TEST_F(PhotoFileTest, ExifOrientationIsApplied) {
  const QImage picture = ToImage(Gradient(40, 20, 0));
  // Orientation 6: the stored picture is shown turned a quarter clockwise.
  const auto views = Views(Put("turned.jpg", WithOrientation(Encoded(picture, "jpeg", 95), 6)));
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].size(), QSize(20, 40));
  EXPECT_LE(LargestDifference(views[0], picture.transformed(QTransform().rotate(90))), 12);
}

// What Qt's own reader makes of JPEG bytes.
QImage Decoded(const std::vector<std::uint8_t>& jpeg) {
  return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "jpeg")
      .convertToFormat(QImage::Format_BGR888);
}

TEST_F(PhotoFileTest, AnMpoGivesItsFirstImageAsTheLeftView) {
  const auto left = Encoded(ToImage(Gradient(48, 32, 0)), "jpeg");
  const auto right = Encoded(ToImage(Gradient(48, 32, 50)), "jpeg");
  for (const bool bigEndian : {false, true}) {
    MpoLayout layout;
    layout.bigEndian = bigEndian;
    const auto views = Views(Put("pair.jpg", MpoBytes(left, right, layout)));
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0], Decoded(left));
    EXPECT_EQ(views[1], Decoded(right));
  }
}

TEST_F(PhotoFileTest, AJpsHoldsTheRightViewOnItsLeftHalf) {
  const auto crossed =
      Encoded(SideBySide(ToImage(Gradient(32, 16, 50)), ToImage(Gradient(32, 16, 0))), "jpeg");
  const QImage whole = Decoded(crossed);
  // Known by its descriptor whatever its name, or by its name without one.
  for (const std::string& path : {Put("x.jpg", WithJpsDescriptor(crossed)), Put("x.JPS", crossed)}) {
    SCOPED_TRACE(path);
    const auto views = Views(path);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0], whole.copy(32, 0, 32, 16));
    EXPECT_EQ(views[1], whole.copy(0, 0, 32, 16));
  }
  EXPECT_EQ(Views(Put("x.jpg", crossed)).size(), 1u);  // neither: one picture
}

TEST_F(PhotoFileTest, SplitTakesTheHalvesAsAskedFromAnyPicture) {
  const Picture left = NoisePicture(21, 9, 1);
  const Picture right = NoisePicture(21, 9, 2);
  QImage both = SideBySide(ToImage(left), ToImage(right));
  const std::string png = Put("sbs.png", Encoded(both, "png"));
  const std::string bmp = Put("sbs.bmp", BmpBytes(FromImage(both)));
  for (const std::string& path : {png, bmp}) {
    SCOPED_TRACE(path);
    auto views = Views(path, {Split::Parallel});
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(FromImage(views[0]).bgr, left.bgr);
    EXPECT_EQ(FromImage(views[1]).bgr, right.bgr);
    views = Views(path, {Split::Cross});
    EXPECT_EQ(FromImage(views[0]).bgr, right.bgr);
    EXPECT_EQ(FromImage(views[1]).bgr, left.bgr);
  }
  // An odd width leaves the middle column out: both views keep one size.
  const auto odd = Views(Put("odd.png", Encoded(ToImage(NoisePicture(43, 9, 3)), "png")), {Split::Parallel});
  EXPECT_EQ(odd[0].size(), QSize(21, 9));
  EXPECT_EQ(odd[1].size(), QSize(21, 9));
}

TEST_F(PhotoFileTest, ALargePhotographIsScaledDownToFitWithTheNotice) {
  const QImage large = ToImage(Gradient(4000, 3000, 0));
  const std::string path = Put("large.png", Encoded(large, "png"));
  const auto views = Views(path);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].size(), QSize(2048, 1536));
  ASSERT_TRUE(file.Scaled());
  EXPECT_EQ(ScalingNotice(*file.Scaled()),
            "уменьшен с 4000 × 3000 до 2048 × 1536, чтобы поместиться в 2048 × 1536");
  // Without fitting it is refused as a BMP of that size would be.
  EXPECT_EQ(file.Open(path, {Split::None, false}), FrameFile::Status::TooLarge);
  EXPECT_EQ(file.Reason(), "размер 4000 × 3000 больше наибольшего принимаемого 2048 × 1536");
  EXPECT_TRUE(file.Views().empty());
}

// The scaled view is the picture as Qt decodes it, turned to three bytes a
// pixel and then scaled smoothly, whatever order the loading takes inside.
TEST_F(PhotoFileTest, AScaledPhotographHoldsItsPictureSmoothlyScaled) {
  const QImage picture = ToImage(NoisePicture(2100, 1600, 3));
  for (const char* format : {"png", "jpeg"}) {
    SCOPED_TRACE(format);
    const std::vector<std::uint8_t> bytes = Encoded(picture, format, 90);
    const auto views = Views(Put("large.img", bytes));
    ASSERT_EQ(views.size(), 1u);
    ASSERT_EQ(views[0].size(), QSize(2016, 1536));
    const QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(views[0], decoded.convertToFormat(QImage::Format_BGR888)
                            .scaled(2016, 1536, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
}

TEST_F(PhotoFileTest, BothViewsOfAPairAreScaledByOneFactor) {
  const QImage left = ToImage(Gradient(3000, 1000, 0));
  const QImage right = ToImage(Gradient(1500, 500, 9));
  const auto views = Views(Put("pair.mpo", MpoBytes(Encoded(left, "jpeg"), Encoded(right, "jpeg"))));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].size(), QSize(2048, 683));
  EXPECT_EQ(views[1].size(), QSize(1024, 341));
}

TEST_F(PhotoFileTest, ALargeBmpKeepsItsRefusal) {
  BmpLayout layout;
  layout.overrideSize = true;
  layout.width = 3000;
  layout.height = 2000;
  EXPECT_EQ(file.Open(Put("large.bmp", BmpBytes(NoisePicture(4, 4, 1), layout))),
            FrameFile::Status::TooLarge);
  EXPECT_EQ(file.Reason(), "размер 3000 × 2000 больше наибольшего принимаемого 2048 × 1536");
}

// Cut and corrupt files of every format: refused with a reason, never a
// crash or a read out of bounds (the sanitizer build runs these too).
TEST_F(PhotoFileTest, CutAndCorruptFilesOfEveryFormatAreRefused) {
  const QImage picture = ToImage(Gradient(64, 48, 3));
  const auto left = Encoded(picture, "jpeg", 90);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    const char* reasonPart;
  };
  std::vector<Case> cases = {
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0}, "не JPEG, не PNG, не TIFF и не WebP"},
      {"mpo count 0",
       MpoBytes(left, left,
                [] {
                  MpoLayout l;
                  l.images = 0;
                  return l;
                }()),
       "в индексе 0 снимков"},
      {"mpo second not a JPEG", MpoBytes(left, Encoded(picture, "png")), "не JPEG"},
  };
  for (const char* format : {"jpeg", "png", "tiff", "webp"}) {
    const auto whole = Encoded(picture, format, 90);
    for (const std::size_t keep : {whole.size() / 2, whole.size() - 9, std::size_t{16}}) {
      cases.push_back({std::string(format) + " cut to " + std::to_string(keep),
                       {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)},
                       "не"});
    }
    auto garbled = whole;
    for (std::size_t i = 16; i < garbled.size(); i += 7) garbled[i] = static_cast<std::uint8_t>(i * 13);
    cases.push_back({std::string(format) + " garbled", garbled, ""});
  }
  auto cutMpo = MpoBytes(left, left);
  cutMpo.resize(cutMpo.size() - 100);
  cases.push_back({"mpo cut", cutMpo, "файл обрезан?"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = file.Open(Put("bad", c.bytes));
    // A garbled file may still decode to some picture; it must not crash.
    if (c.name.find("garbled") != std::string::npos) continue;
    EXPECT_EQ(status, FrameFile::Status::Refused);
    EXPECT_NE(file.Reason().find(c.reasonPart), std::string::npos) << file.Reason();
    EXPECT_TRUE(file.Views().empty());
  }
}

}  // namespace
}  // namespace zorn::test
