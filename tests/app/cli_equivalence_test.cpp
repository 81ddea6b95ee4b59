// The command line and the window write the very same files for the same
// frames, offsets, radius, width and maximum depth.

#include <QProcess>
#include <QScrollBar>

#include "app/controls/cspin_edit.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

using CliEquivalence = FormTest;

TEST_F(CliEquivalence, SamePairSameFiles) {
#if defined(ZORN_CLI) && defined(ZORN_SAMPLES_DIR)
  const std::string samples = ZORN_SAMPLES_DIR;
  LoadLeft(samples + "/left.bmp");
  LoadRight(samples + "/right.bmp");
  form->CSpinEdit9->SetValue(2);
  form->CSpinEdit10->SetValue(1);
  form->CSpinEdit11->SetValue(16);
  form->CSpinEdit12->SetValue(-1);
  form->CSpinEdit2->SetValue(4);
  form->Button17Click();
  form->CSpinEdit6->SetValue(203);
  form->Edit15->setText("77");
  seam.ChooseNextSave(QString::fromStdString(dir.File("window-depth.bmp")));
  form->Button13Click();
  seam.ChooseNextSave(QString::fromStdString(dir.File("window-3d.bmp")));
  form->Button14Click();
  ASSERT_TRUE(seam.messages.empty());

  const int exitCode = QProcess::execute(
      ZORN_CLI,
      {"--quiet", "--far", "2,1", "--near", "16,-1", "--radius", "4", "--width", "203", "--max-depth", "77",
       "--depth-map", QString::fromStdString(dir.File("cli-depth.bmp")), "--3dbmp",
       QString::fromStdString(dir.File("cli-3d.bmp")), QString::fromStdString(samples + "/left.bmp"),
       QString::fromStdString(samples + "/right.bmp")});
  ASSERT_EQ(exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.File("cli-depth.bmp")), ReadBytes(dir.File("window-depth.bmp")));
  EXPECT_EQ(ReadBytes(dir.File("cli-3d.bmp")), ReadBytes(dir.File("window-3d.bmp")));
#else
  GTEST_SKIP() << "zorn-cli is not built";
#endif
}

}  // namespace
}  // namespace zorn::test
