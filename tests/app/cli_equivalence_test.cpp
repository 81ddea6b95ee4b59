// The command line and the window write the very same files for the same
// frames, offsets, radius, width and maximum depth.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>

#include "app/controls/cspin_edit.h"
#include "form_fixture.h"

namespace zorn::test {
namespace {

// Each test searches the sample pair in the window, saves through the window's own buttons or
// menu, then runs zorn-cli on the same frames and compares the files byte for byte.
class CliEquivalence : public FormTest {
 protected:
  // The sample pair searched in the window as the command lines below ask:
  // far 2,1, near 16,-1, radius 4.
  void SearchSamplePair(const std::string& samples) {
    LoadLeft(samples + "/left.bmp");
    LoadRight(samples + "/right.bmp");
    // The four spins carry far 2,1 and near 16,-1, the values passed as --far and --near below;
    // CSpinEdit2 carries the radius 4.
    form->CSpinEdit9->SetValue(2);
    form->CSpinEdit10->SetValue(1);
    form->CSpinEdit11->SetValue(16);
    form->CSpinEdit12->SetValue(-1);
    form->CSpinEdit2->SetValue(4);
    // Called directly, so the search has run to its end before the saves.
    form->Button17Click();
  }
};

TEST_F(CliEquivalence, SamePairSameFiles) {
#if defined(ZORN_CLI) && defined(ZORN_SAMPLES_DIR)
  const std::string samples = ZORN_SAMPLES_DIR;
  SearchSamplePair(samples);
  // Width 203 and maximum depth 77 match --width and --max-depth below.
  form->CSpinEdit6->SetValue(203);
  form->Edit15->setText("77");
  // Each queued name answers the next save dialog: Button13 writes the depth map, Button14 the
  // 3Dbmp.
  seam.ChooseNextSave(QString::fromStdString(dir.File("window-depth.bmp")));
  form->Button13Click();
  seam.ChooseNextSave(QString::fromStdString(dir.File("window-3d.bmp")));
  form->Button14Click();
  // Any message here means a save failed, and the comparisons would be meaningless.
  ASSERT_TRUE(seam.messages.empty());

  // QProcess::execute waits for the process and returns its exit code, negative if it could not
  // start or crashed.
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

// The files for viewing and other programs after a search in the window,
// saved through «Для просмотра» and its menu, are zorn-cli's byte for byte.
TEST_F(CliEquivalence, SamePairSameViewingFiles) {
#if defined(ZORN_CLI) && defined(ZORN_SAMPLES_DIR)
  const std::string samples = ZORN_SAMPLES_DIR;
  SearchSamplePair(samples);
  form->FarX = 2;  // as the aims would set them
  form->NearX = 16;
  // The five names below are matched to the menu entries by position.
  const QList<QAction*> entries = form->ViewingMenu->actions();
  ASSERT_EQ(entries.size(), 5);
  const char* names[] = {"w-view.png", "w-rgbd.png", "w-pair", "w.ply", "w-g.jpg"};
  for (int i = 0; i < 5; ++i) {
    seam.ChooseNextSave(QString::fromStdString(dir.File(names[i])));
    entries[i]->trigger();
  }
  // Ticking CheckBox3 makes Button21 write the depth view that the CLI run given --colormap turbo
  // writes.
  form->CheckBox3->setChecked(true);
  seam.ChooseNextSave(QString::fromStdString(dir.File("w-turbo.png")));
  form->Button21Click();
  ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();

  // Common options first, then the outputs, then the left and right frames last.
  auto cli = [&](const QStringList& outputs) {
    QStringList arguments{"--quiet", "--far", "2,1", "--near", "16,-1", "--radius", "4"};
    arguments << outputs << QString::fromStdString(samples + "/left.bmp")
              << QString::fromStdString(samples + "/right.bmp");
    return QProcess::execute(ZORN_CLI, arguments);
  };
  auto at = [&](const char* name) { return QString::fromStdString(dir.File(name)); };
  ASSERT_EQ(cli({"--depth-view", at("c-view.png"), "--rgbd", at("c-rgbd.png"), "--photo3d", at("c-pair"),
                 "--ply", at("c.ply"), "--gdepth", at("c-g.jpg")}),
            0);
  ASSERT_EQ(cli({"--depth-view", at("c-turbo.png"), "--colormap", "turbo"}), 0);
  // The base name given for the pair yields two files, a .jpg and a _depth.jpg, so both are
  // compared.
  const std::pair<const char*, const char*> same[] = {{"c-view.png", "w-view.png"},
                                                      {"c-rgbd.png", "w-rgbd.png"},
                                                      {"c-pair.jpg", "w-pair.jpg"},
                                                      {"c-pair_depth.jpg", "w-pair_depth.jpg"},
                                                      {"c.ply", "w.ply"},
                                                      {"c-g.jpg", "w-g.jpg"},
                                                      {"c-turbo.png", "w-turbo.png"}};
  for (const auto& [cliFile, windowFile] : same) {
    const auto bytes = ReadBytes(dir.File(cliFile));
    // Two empty reads would compare equal, so each CLI file must have bytes.
    EXPECT_FALSE(bytes.empty()) << cliFile;
    EXPECT_EQ(bytes, ReadBytes(dir.File(windowFile))) << cliFile << " and " << windowFile;
  }
#else
  GTEST_SKIP() << "zorn-cli is not built";
#endif
}

}  // namespace
}  // namespace zorn::test
