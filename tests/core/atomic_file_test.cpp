// Saves keep what the user has: links stay links and their files are
// written, modes and owners stay, hard links are cut rather than a file
// rewritten in place, a read-only folder is refused with its reason, and no
// temporary file outlives its save, not even a killed one.

#include "files/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "state/errors.h"
#include "support/as_nobody.h"
#include "support/fixtures.h"

namespace zorn::test {
namespace {

namespace fs = std::filesystem;
using Temporary = AtomicFile::Temporary;

// The two contents differ in bytes and in length (7 against 9), so a file left with the earlier
// bytes can never pass for a finished save.
const std::vector<std::uint8_t> kEarlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};
// Every test below runs once per kind, so both ways of holding the temporary file meet the same
// expectations.
constexpr Temporary kBothKinds[] = {Temporary::Unnamed, Temporary::Hidden};

const char* KindName(Temporary kind) { return kind == Temporary::Unnamed ? "unnamed" : "hidden"; }

// Commit is what replaces the target; an AtomicFile dropped without it leaves the earlier file, as
// the uncommitted-save test shows.
void Save(const std::string& path, const std::vector<std::uint8_t>& bytes, Temporary kind) {
  AtomicFile file(path, kind);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// Sorted so that comparisons with the expected lists do not hang on the order the folder is listed
// in; dot-files are included, so a leftover hidden temporary file shows up here.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// lstat rather than stat, so a path that is a link reports the link itself and not its target;
// EXPECT rather than ASSERT, so a failure still returns a zeroed struct and the test goes on.
struct stat Stat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The umask can only be read by setting it, so it is set to 0 and put straight back; with a umask
// of 022 this returns 022 and a new file is expected at 0666 & ~022 = 0644.
mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Each case gets its own numbered folder, and its final listing must match the names field
// exactly, which is how a leftover temporary file would show.
TEST(AtomicFile, KeepsLinksModesAndOwners) {
  struct Case {
    const char* name;
    // Makes the case's files in the folder and returns the name to save to.
    std::function<std::string(const fs::path&)> setup;
    std::function<void(const fs::path&)> check;
    std::vector<std::string> names;  // all that the folder holds afterwards
  };
  const Case cases[] = {
      {"new file: the umask's mode",
       [](const fs::path& d) { return (d / "t.bmp").string(); },
       [](const fs::path& d) {
         EXPECT_EQ(ReadBytes(d / "t.bmp"), kNew);
         // A file that did not exist gets the mode open would give it, 0666 less the umask bits,
         // and not any mode chosen by the save.
         EXPECT_EQ(Stat(d / "t.bmp").st_mode & 07777, 0666 & ~Umask());
       },
       {"t.bmp"}},
      {"symbolic link: written through, stays a link",
       [](const fs::path& d) {
         WriteBytes(d / "real.bmp", kEarlier);
         fs::create_symlink("real.bmp", d / "link.bmp");
         return (d / "link.bmp").string();
       },
       [](const fs::path& d) {
         EXPECT_EQ(fs::read_symlink(d / "link.bmp"), "real.bmp");
         EXPECT_EQ(ReadBytes(d / "real.bmp"), kNew);
       },
       {"link.bmp", "real.bmp"}},
      {"dangling link: creates the file it names",
       [](const fs::path& d) {
         fs::create_symlink("made.bmp", d / "link.bmp");
         return (d / "link.bmp").string();
       },
       [](const fs::path& d) {
         EXPECT_EQ(fs::read_symlink(d / "link.bmp"), "made.bmp");
         EXPECT_EQ(ReadBytes(d / "made.bmp"), kNew);
       },
       {"link.bmp", "made.bmp"}},
      {"chain of links across folders, relative and absolute",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         WriteBytes(d / "real.bmp", kEarlier);
         fs::create_symlink("../real.bmp", d / "sub" / "second.bmp");
         // An absolute link to a relative link in another folder: both must be followed to reach
         // real.bmp, and the temporary file belongs beside real.bmp, so sub must end up holding
         // only its link.
         fs::create_symlink(d / "sub" / "second.bmp", d / "first.bmp");
         return (d / "first.bmp").string();
       },
       [](const fs::path& d) {
         EXPECT_EQ(fs::read_symlink(d / "first.bmp"), d / "sub" / "second.bmp");
         EXPECT_EQ(fs::read_symlink(d / "sub" / "second.bmp"), "../real.bmp");
         EXPECT_EQ(ReadBytes(d / "real.bmp"), kNew);
         EXPECT_EQ(Names(d / "sub"), std::vector<std::string>{"second.bmp"});
       },
       {"first.bmp", "real.bmp", "sub"}},
      {"mode 640 kept",
       [](const fs::path& d) {
         WriteBytes(d / "t.bmp", kEarlier);
         ::chmod((d / "t.bmp").c_str(), 0640);
         return (d / "t.bmp").string();
       },
       [](const fs::path& d) {
         EXPECT_EQ(ReadBytes(d / "t.bmp"), kNew);
         EXPECT_EQ(Stat(d / "t.bmp").st_mode & 07777, 0640u);
       },
       {"t.bmp"}},
      {"hard link: replaced, the other name keeps the earlier bytes",
       [](const fs::path& d) {
         WriteBytes(d / "t.bmp", kEarlier);
         // The twin shares the inode; replacing t.bmp with a new file gives it a fresh inode, so
         // each name ends with one link and the twin keeps the earlier bytes.
         fs::create_hard_link(d / "t.bmp", d / "twin.bmp");
         return (d / "t.bmp").string();
       },
       [](const fs::path& d) {
         EXPECT_EQ(ReadBytes(d / "t.bmp"), kNew);
         EXPECT_EQ(ReadBytes(d / "twin.bmp"), kEarlier);
         EXPECT_EQ(Stat(d / "t.bmp").st_nlink, 1u);
         EXPECT_EQ(Stat(d / "twin.bmp").st_nlink, 1u);
       },
       {"t.bmp", "twin.bmp"}},
  };
  TempDir dir;
  // Counts across both kinds, so the six cases run twice in folders 0 to 11 and never see each
  // other's files.
  int folder = 0;
  for (const Temporary kind : kBothKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + KindName(kind));
      const fs::path d = dir.path() / std::to_string(folder++);
      fs::create_directory(d);
      Save(c.setup(d), kNew, kind);
      c.check(d);
      // Compares against the case's full list, so any extra entry, such as a temporary file, fails
      // the case.
      EXPECT_EQ(Names(d), c.names);  // nothing else: no temporary file
    }
  }
}

// Giving the file to kNobody needs root, so unprivileged runs skip rather than fail.
TEST(AtomicFile, KeepsTheOwnerWhereTheProcessMaySetIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  for (const Temporary kind : kBothKinds) {
    SCOPED_TRACE(KindName(kind));
    const std::string path = dir.File(std::string("owned-") + KindName(kind));
    WriteBytes(path, kEarlier);
    // Owner, group and the unusual mode 0604 are all set away from what a new file would get, so
    // keeping them shows they were copied over and not just defaulted.
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    Save(path, kNew, kind);
    const struct stat st = Stat(path);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(path), kNew);
  }
}

// The folder, not the file, is what blocks the save: the file is writable by kNobody, but the
// replacement has to be created in the read-only folder.
TEST(AtomicFile, RefusesAReadOnlyFolderEvenWhenTheFileIsWritable) {
  TempDir dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  const std::string path = (locked / "t.bmp").string();
  WriteBytes(path, kEarlier);
  // The file is nobody's and writable; the folder is root's and read-only.
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), ::geteuid() == 0 ? 0 : -1);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(locked.c_str(), 0555);
  for (const Temporary kind : kBothKinds) {
    SCOPED_TRACE(KindName(kind));
    // The test skips if the process is still privileged after this, since root would ignore the
    // folder's permissions and the save would succeed.
    AsNobody nobody;
    if (!AsNobody::Unprivileged()) GTEST_SKIP() << "cannot give up root";
    try {
      Save(path, kNew, kind);
      ADD_FAILURE() << "saved into a read-only folder";
    } catch (const SaveError& e) {
      // The message names both the file and the folder and gives the reason the writable file
      // alone is not enough.
      EXPECT_EQ(std::string(e.what()), "Не удалось сохранить «" + path +
                                           "»: сам файл доступен для записи, но в папке «" + locked.string() +
                                           "» нельзя создавать файлы, а заменить его целиком, так чтобы "
                                           "сбой посреди записи не испортил прежний файл, можно только "
                                           "через новый файл в той же папке");
    }
    // The refused save must leave the earlier bytes and add nothing to the folder, for both kinds.
    EXPECT_EQ(ReadBytes(path), kEarlier);
    EXPECT_EQ(Names(locked), std::vector<std::string>{"t.bmp"});
  }
  ::chmod(locked.c_str(), 0755);
}

// Each path is refused with its own reason before anything is written: a folder, the same folder
// with a trailing slash, a fifo, and a pair of links that point at each other.
TEST(AtomicFile, RefusesWhatIsNotAFile) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  fs::create_symlink("loop-b", dir.path() / "loop-a");
  fs::create_symlink("loop-a", dir.path() / "loop-b");
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"folder", "это папка, а не файл"},
      {"folder/", "это папка, а не файл"},
      {"fifo", "это не обычный файл"},
      {"loop-a", "слишком много символических ссылок подряд"},
  };
  // Taken before the saves, so afterwards the folder must hold exactly the same names.
  const std::vector<std::string> before = Names(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    try {
      Save(path, kNew, Temporary::Unnamed);
      ADD_FAILURE() << "saved";
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()), "Не удалось сохранить «" + path + "»: " + c.reason);
    }
  }
  EXPECT_EQ(Names(dir.path()), before);
  // The save to "folder/" must not have left a temporary file inside that folder.
  EXPECT_TRUE(Names(dir.path() / "folder").empty());
}

// Both kinds save to the same file in turn, so the second pass also checks that the first pass's
// dropped save left no trace.
TEST(AtomicFile, AnUncommittedSaveLeavesTheEarlierFileAndNothingElse) {
  TempDir dir;
  WriteBytes(dir.File("t.bmp"), kEarlier);
  for (const Temporary kind : kBothKinds) {
    SCOPED_TRACE(KindName(kind));
    {
      AtomicFile file(dir.File("t.bmp"), kind);
      file.Write(kNew.data(), kNew.size());
    }
    EXPECT_EQ(ReadBytes(dir.File("t.bmp")), kEarlier);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"t.bmp"});
  }
}

// The bytes of runs of these sizes, one after the other, each byte telling
// its place: a run written out of turn, twice or not at all shows.
TEST(AtomicFile, KeepsEveryByteInTheOrderWritten) {
  // Each list is a sequence of Write sizes; 3 << 20 is 3,145,728 bytes, and 3,000 runs of 1,152
  // bytes come to 3,456,000 bytes.
  const std::vector<std::vector<std::size_t>> runs{
      {1, 7, 3},                                // gathered only
      {100'000},                                // one run larger than any buffer
      {5, 3 << 20, 9},                          // a large run between small ones
      {65'535, 1, 65'536, 2, 131'073, 64'000},  // around powers of two
      std::vector<std::size_t>(3'000, 1'152),   // the rows of a picture, 3.4 MB
  };
  TempDir dir;
  for (const auto& sizes : runs) {
    SCOPED_TRACE(sizes.size());
    std::vector<std::uint8_t> all;
    AtomicFile file(dir.File("t.bin"));
    for (const std::size_t size : sizes) {
      std::vector<std::uint8_t> run(size);
      for (std::uint8_t& byte : run) {
        // Each byte is its position times 7 mod 251. Since 251 is prime and does not divide any
        // power of two, the pattern never lines up with buffer sizes, and since 7 and 251 share no
        // factor, any 251 consecutive positions get distinct values: position 1 gives 7, position
        // 36 gives 252 % 251 = 1.
        byte = static_cast<std::uint8_t>(all.size() * 7 % 251);
        all.push_back(byte);
      }
      file.Write(run.data(), run.size());
    }
    file.Commit();
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print both multi-megabyte
    // vectors.
    EXPECT_TRUE(ReadBytes(dir.File("t.bin")) == all);
  }
}

// A writer killed after it has written, before it has committed.
void KilledMidSave(const std::string& path, Temporary kind) {
  // The writer runs in a child process that kills itself. SIGKILL cannot be caught, so no
  // destructor or Commit runs. If construction or Write throws instead, the catch and _exit(1) end
  // the child without returning into the test framework, and the parent sees an exit status rather
  // than a signal.
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      AtomicFile file(path, kind);
      file.Write(kNew.data(), kNew.size());
      ::raise(SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Only a death by SIGKILL shows the writer got as far as writing; any other ending fails here,
  // before the listing is checked.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The look-alike names differ from the target or its pattern in one way each, and all must survive
// every cleanup in this test.
TEST(AtomicFile, TheNextSaveRemovesOnlyTheTemporaryFilesOfKilledWriters) {
  TempDir dir;
  const std::string path = dir.File("t.bmp");
  WriteBytes(path, kEarlier);
  // Look-alikes that are the user's own, never temporary files of ours.
  const std::vector<std::string> own{".t.bmp.backup", ".t.bmp.Ab12Cd", "t.bmp.Ab12Cd.part",
                                     ".u.bmp.Ab12Cd.part"};
  for (const std::string& name : own) WriteBytes(dir.File(name), kEarlier);
  std::vector<std::string> expected = own;
  expected.push_back("t.bmp");
  std::sort(expected.begin(), expected.end());

  // An unnamed temporary file disappears with the process that held it, so the folder matches the
  // expected list at once.
  KilledMidSave(path, Temporary::Unnamed);
  EXPECT_EQ(Names(dir.path()), expected) << "an unnamed temporary file leaves nothing";

  // Each killed writer's hidden file stays until the next save of the target.
  KilledMidSave(path, Temporary::Hidden);
  // The first killed hidden writer leaves exactly one extra name.
  const std::vector<std::string> first = Names(dir.path());
  ASSERT_EQ(first.size(), expected.size() + 1);
  KilledMidSave(path, Temporary::Hidden);
  const std::vector<std::string> second = Names(dir.path());
  // After the second kill there is still only one extra, and it is a different name: opening the
  // second save removed the first writer's leftover, and the kill left the second writer's own.
  ASSERT_EQ(second.size(), expected.size() + 1);
  EXPECT_NE(first, second);
  // None of the killed writers reached the target.
  EXPECT_EQ(ReadBytes(path), kEarlier);

  // A save still running holds its temporary file: another save leaves it.
  AtomicFile running(path, Temporary::Hidden);
  running.Write(kEarlier.data(), kEarlier.size());
  // Opening the running save removed the second killed writer's leftover and added its own hidden
  // file, so there is still one extra entry, under a new name.
  const std::vector<std::string> live = Names(dir.path());
  ASSERT_EQ(live.size(), expected.size() + 1);
  EXPECT_NE(live, second);
  // A complete save made while another is open succeeds, and it must leave the open save's
  // temporary file in place (the listing is unchanged).
  Save(path, kNew, Temporary::Unnamed);
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(Names(dir.path()), live);
  // The running save commits last, so its earlier bytes replace the newer save's, and its
  // temporary file goes with the commit, leaving only the user's files and the target.
  running.Commit();
  EXPECT_EQ(ReadBytes(path), kEarlier);
  EXPECT_EQ(Names(dir.path()), expected);
  for (const std::string& name : own) EXPECT_EQ(ReadBytes(dir.File(name)), kEarlier) << name;
}

}  // namespace
}  // namespace zorn::test
