// Saves that fail, through the window: each leaves the earlier file of that
// name byte for byte as it was and no temporary file behind, says why, and
// switches the controls on again.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/controls/cspin_edit.h"
#include "form_fixture.h"
#include "support/as_nobody.h"

namespace zorn::test {
namespace {

namespace fs = std::filesystem;

// Sorted so that two listings of the same tree compare equal whatever order the directory iterator
// yields.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Fixture with a 20 × 10 right frame, a depth map of (x + y) % 30 (values 0–28), and a
// maximum-depth field of 29. It writes the seven earlier bytes to kept.bmp both in the test folder
// and in "locked".
class SaveFaults : public FormTest {
 protected:
  SaveFaults() {
    LoadRight(Put("right.bmp", NoisePicture(20, 10, 80)));
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 10; ++y) form->Depth(x, y) = (x + y) % 30;
    form->Edit15->setText("29");
    fs::create_directory(dir.File("locked"));
    WriteBytes(dir.File("locked/kept.bmp"), earlier);
    WriteBytes(dir.File("kept.bmp"), earlier);
    // Everyone may pass through the test folder; nobody but root may write
    // into "locked".
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // With no owner write bit, only root can create or replace files in "locked". The test folder
    // keeps read and search rights for group and others, so a process that has given up root can
    // still reach it.
    fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  }
  // Gives the owner write access to "locked" again, so its contents can be removed afterwards.
  ~SaveFaults() override { fs::permissions(dir.File("locked"), fs::perms::owner_all); }

  // Every failed save must leave both kept.bmp files holding exactly these seven bytes.
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
};

TEST_F(SaveFaults, TheEarlierFileStaysAndNoTemporaryFileIsLeft) {
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
    std::function<void()> fault;
    bool asNobody = false;
  };
  // The read-only case runs the save as nobody, because root could write into "locked" despite its
  // permissions.
  const Case cases[] = {
      {"Edit15 not a number", dir.File("kept.bmp"),
       "в поле «Максимальная глубина» \"abc\" не является целым числом",
       [&] { form->Edit15->setText("abc"); }},
      {"read-only folder", dir.File("locked/kept.bmp"), "нет прав доступа", [] {}, true},
      {"no such folder", dir.File("nowhere/kept.bmp"), "нет такого файла или папки", [] {}},
      {"folder is a file", dir.File("kept.bmp/kept.bmp"), "часть пути не является папкой", [] {}},
      {"width 0", dir.File("kept.bmp"), "не меньше 1", [&] { form->CSpinEdit6->SetValue(0); }},
  };
  // Listing taken once, before any save: each case must leave the tree exactly like this.
  const std::vector<std::string> files = FilesUnder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores both fields before each case, so only that case's fault is present.
    form->Edit15->setText("29");
    form->CSpinEdit6->SetValue(20);
    c.fault();
    seam.messages.clear();
    seam.ChooseNextSave(QString::fromStdString(c.path));
    {
      // The optional limits AsNobody to this block: it ends before the files are read and checked.
      std::optional<AsNobody> nobody;
      if (c.asNobody) {
        nobody.emplace();
        if (!nobody->Unprivileged()) {
          ADD_FAILURE() << "cannot give up root for the read-only folder";
          // Skips the save and the checks for this case only.
          continue;
        }
      }
      form->Button14Click();
    }

    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].caption, "Файл не сохранён");
    EXPECT_TRUE(LastMessage().contains(QString("«%1»").arg(QString::fromStdString(c.path))))
        << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().contains(QString::fromUtf8(c.reason))) << LastMessage().toStdString();
    EXPECT_EQ(ReadBytes(dir.File("kept.bmp")), earlier);
    EXPECT_EQ(ReadBytes(dir.File("locked/kept.bmp")), earlier);
    EXPECT_EQ(FilesUnder(dir.path()), files);  // no temporary file anywhere
    EXPECT_TRUE(form->Button13->isEnabled() && form->Button14->isEnabled() && form->Button1->isEnabled());
  }
  // The same save with nothing wrong does replace the file.
  form->CSpinEdit6->SetValue(20);
  seam.messages.clear();
  seam.ChooseNextSave(QString::fromStdString(dir.File("kept.bmp")));
  form->Button14Click();
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  // 54 + 600 + 10 + 200 = 864 bytes, replacing the seven earlier ones.
  EXPECT_EQ(ReadBytes(dir.File("kept.bmp")).size(), 54u + 60 * 10 + 10 + 20 * 10);
}

// A full file system (a 64 KiB tmpfs, where root may mount one): both saves
// are refused with the reason, the file saved there before stays as it was
// and no temporary file is left; once there is room again the save goes
// through.
TEST_F(SaveFaults, AFullDiskKeepsTheEarlierFileAndSaysSo) {
  const std::string full = dir.File("full");
  fs::create_directory(full);
  // Mounting needs privileges; elsewhere the test is skipped.
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a tmpfs cannot be mounted here";
  // The guard detaches the tmpfs when the test body ends, including after a failed ASSERT, which
  // returns early.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{full};
  const std::string kept = full + "/kept.bmp";
  form->CSpinEdit6->SetValue(20);
  seam.ChooseNextSave(QString::fromStdString(kept));
  // The first save into the empty tmpfs must succeed; its bytes are the reference the failed saves
  // must keep.
  form->Button14Click();
  ASSERT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  const std::vector<std::uint8_t> saved = ReadBytes(kept);
  {
    // Writes 4096-byte blocks until a write or flush fails, so the file system is full. The stream
    // is closed at the end of the block.
    std::ofstream filler(full + "/filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  // This listing includes the filler, so any leftover temporary file would show up as an extra
  // entry.
  const std::vector<std::string> files = FilesUnder(full);
  // A new depth map makes any save that did go through differ from the saved bytes.
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 10; ++y) form->Depth(x, y) = (x * y) % 30;
  struct Case {
    const char* name;
    std::string path;
    // Member pointer, so each case can use either save button: the 3Dbmp save or the depth map
    // save.
    void (TForm1::*save)();
  };
  const Case cases[] = {
      {"3Dbmp over the earlier file", kept, &TForm1::Button14Click},
      {"depth map over the earlier file", kept, &TForm1::Button13Click},
      {"a new 3Dbmp", full + "/new.bmp", &TForm1::Button14Click},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam.messages.clear();
    seam.ChooseNextSave(QString::fromStdString(c.path));
    (form.get()->*c.save)();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].caption, "Файл не сохранён");
    EXPECT_TRUE(LastMessage().contains("на диске нет места")) << LastMessage().toStdString();
    EXPECT_EQ(ReadBytes(kept), saved);
    EXPECT_EQ(FilesUnder(full), files);
    EXPECT_TRUE(form->Button13->isEnabled() && form->Button14->isEnabled() && form->Button1->isEnabled());
  }
  // Freeing the filler's space lets the final save replace kept.bmp; it differs from the saved
  // bytes because the depth map changed.
  fs::remove(full + "/filler");
  seam.messages.clear();
  seam.ChooseNextSave(QString::fromStdString(kept));
  form->Button14Click();
  EXPECT_TRUE(seam.messages.empty()) << LastMessage().toStdString();
  EXPECT_NE(ReadBytes(kept), saved);
}

}  // namespace
}  // namespace zorn::test
