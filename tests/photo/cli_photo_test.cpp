// zorn-cli with photographs: every format in the two-file form, the
// one-file forms, --split, fitting and --no-fit, and the 16-bit depth PNG,
// each run as the real binary on pairs made here from the sample pair.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include "support/fixtures.h"
#include "support/mpo_fixture.h"
#include "support/photo_fixtures.h"

namespace zorn::test {
namespace {

#if defined(ZORN_CLI) && defined(ZORN_SAMPLES_DIR)

struct CliRun {
  int exitCode;
  std::string errors;
};

const QStringList kSearch{"--quiet", "--far", "2,1", "--near", "16,1"};

CliRun RunCli(const QStringList& arguments) {
  QProcess cli;
  cli.start(ZORN_CLI, arguments);
  cli.waitForFinished(120000);
  return {cli.exitCode(), cli.readAllStandardError().toStdString()};
}

class CliPhotoTest : public ::testing::Test {
 protected:
  CliPhotoTest() : left(ToImage(FromBmp("left.bmp"))), right(ToImage(FromBmp("right.bmp"))) {}

  static Picture FromBmp(const std::string& name) {
    return FromImage(QImage(QString::fromStdString(std::string(ZORN_SAMPLES_DIR) + "/" + name)));
  }
  QString Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(dir.File(name), bytes);
    return QString::fromStdString(dir.File(name));
  }
  QString Out(const std::string& name) const { return QString::fromStdString(dir.File(name)); }
  // The depth map of a run, as «Сохранить карту глубины» writes it.
  std::vector<std::uint8_t> DepthOf(const QStringList& inputs, const QStringList& more = {}) {
    const CliRun run = RunCli(kSearch + more + QStringList{"--depth-map", Out("depth.bmp")} + inputs);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return ReadBytes(dir.File("depth.bmp"));
  }

  TempDir dir;
  QImage left, right;
};

TEST_F(CliPhotoTest, LosslessFormatsGiveTheBmpPairsDepthMapByteForByte) {
  const auto expected =
      DepthOf({QString(ZORN_SAMPLES_DIR "/left.bmp"), QString(ZORN_SAMPLES_DIR "/right.bmp")});
  for (const char* format : {"png", "tiff"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(DepthOf({Put(std::string("l.") + format, Encoded(left, format)),
                       Put(std::string("r.") + format, Encoded(right, format))}),
              expected);
  }
  // One of each: the formats mix freely.
  EXPECT_EQ(DepthOf({QString(ZORN_SAMPLES_DIR "/left.bmp"), Put("r.png", Encoded(right, "png"))}), expected);
  // Side by side, split as asked.
  EXPECT_EQ(DepthOf({Put("sbs.png", Encoded(SideBySide(left, right), "png"))}, {"--split", "parallel"}),
            expected);
  EXPECT_EQ(DepthOf({Put("x.tiff", Encoded(SideBySide(right, left), "tiff"))}, {"--split", "cross"}),
            expected);
}

TEST_F(CliPhotoTest, AnMpoOrAJpsIsOneFileHoldingThePair) {
  const auto leftJpeg = Encoded(left, "jpeg", 95);
  const auto rightJpeg = Encoded(right, "jpeg", 95);
  const auto fromTwo = DepthOf({Put("l.jpg", leftJpeg), Put("r.jpg", rightJpeg)});
  EXPECT_EQ(DepthOf({Put("pair.mpo", MpoBytes(leftJpeg, rightJpeg))}), fromTwo);
  // The views (and the two files) decoded one after the other on one thread.
  EXPECT_EQ(DepthOf({Put("pair.mpo", MpoBytes(leftJpeg, rightJpeg))}, {"--threads", "1"}), fromTwo);
  EXPECT_EQ(DepthOf({Put("l.jpg", leftJpeg), Put("r.jpg", rightJpeg)}, {"--threads", "1"}), fromTwo);
  // A JPS is a cross-eyed side-by-side JPEG: the same as splitting it so.
  const auto crossed = Encoded(SideBySide(right, left), "jpeg", 95);
  EXPECT_EQ(DepthOf({Put("pair.jps", crossed)}), DepthOf({Put("plain.jpg", crossed)}, {"--split", "cross"}));
}

TEST_F(CliPhotoTest, TheSixteenBitPngHoldsTheRawDepths) {
  const QStringList inputs{QString(ZORN_SAMPLES_DIR "/left.bmp"), QString(ZORN_SAMPLES_DIR "/right.bmp")};
  const CliRun run = RunCli(
      kSearch + QStringList{"--depth-map", Out("depth.bmp"), "--depth-png16", Out("depth.png")} + inputs);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const QImage png(Out("depth.png"));
  ASSERT_EQ(png.format(), QImage::Format_Grayscale16);
  const QImage bmp(Out("depth.bmp"));  // the raw depths in every channel
  ASSERT_EQ(png.size(), bmp.size());
  int largest = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      const int depth = reinterpret_cast<const quint16*>(png.constScanLine(y))[x];
      ASSERT_EQ(depth, qBlue(bmp.pixel(x, y))) << x << "," << y;
      largest = std::max(largest, depth);
    }
  EXPECT_GE(largest, 12);  // at least the sample pair's nearest plane: not a picture of zeros
}

TEST_F(CliPhotoTest, ALargePairIsScaledWithANoticeOrRefusedWithNoFit) {
  const QImage large = ToImage(Gradient(4000, 3000, 0));
  const QString l = Put("l.png", Encoded(large, "png"));
  const QString r = Put("r.png", Encoded(large, "png"));
  const QStringList area{"--far", "0,0", "--near", "1,0", "--depth-png16", Out("d.png")};
  CliRun run = RunCli(area + QStringList{l, r});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("«" + l.toStdString() + "» уменьшен с 4000 × 3000 до 2048 × 1536"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(QImage(Out("d.png")).size(), QSize(2048, 1536));
  run = RunCli(area + QStringList{"--no-fit", l, r});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.errors.find("размер 4000 × 3000 больше наибольшего принимаемого 2048 × 1536"),
            std::string::npos)
      << run.errors;
}

TEST_F(CliPhotoTest, FilesThatDoNotFitTheFormAreRefused) {
  const auto jpeg = Encoded(left, "jpeg");
  MpoLayout noImages;
  noImages.images = 0;
  const struct {
    const char* name;
    QStringList inputs;
    const char* errorPart;
  } cases[] = {
      {"one picture alone", {Put("one.jpg", jpeg)}, "одна картинка, а не стереопара"},
      {"a pair as one of two",
       {Put("pair.mpo", MpoBytes(jpeg, jpeg)), Put("r.jpg", jpeg)},
       "в файле стереопара"},
      {"a broken MPO", {Put("bad.mpo", MpoBytes(jpeg, jpeg, noImages))}, "индекс MPO испорчен"},
      {"frames of two sizes",
       {Put("l.png", Encoded(left, "png")), Put("r.png", Encoded(left.copy(0, 0, 40, 30), "png"))},
       "не совпадает с размером левого кадра"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCli(kSearch + c.inputs);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.errors.find(c.errorPart), std::string::npos) << run.errors;
  }
}

// The two files are decoded side by side; when both are refused, the
// message is the left one's, as when they were read in turn.
TEST_F(CliPhotoTest, OfTwoRefusedFilesTheLeftIsNamed) {
  auto cutJpeg = Encoded(left, "jpeg");
  cutJpeg.resize(cutJpeg.size() / 2);
  auto cutPng = Encoded(right, "png");
  cutPng.resize(cutPng.size() / 2);
  const QString l = Put("l.jpg", cutJpeg), r = Put("r.png", cutPng);
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    const CliRun run = RunCli(kSearch + QStringList{"--threads", threads, l, r});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.errors.find("«" + l.toStdString() + "»: файл JPEG обрывается"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find(r.toStdString()), std::string::npos) << run.errors;
  }
}

#else
TEST(CliPhotoTest, NeedsTheCli) { GTEST_SKIP() << "zorn-cli is not built"; }
#endif

}  // namespace
}  // namespace zorn::test
