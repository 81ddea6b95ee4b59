/*
 * Names, creates, locks and sweeps the hidden temporary files of a save. CreateHidden takes a
 * random name from HiddenName and creates the file exclusively. It takes the flock through
 * HoldTemporary, then uses StillNamed to check that a concurrent sweep did not unlink the file in
 * between. RemoveStaleTemporaries lists the folder, keeps only names of the exact pattern, and
 * lets RemoveIfStale delete one only when that file's lock can be taken without waiting.
 */
#include "files/hidden_temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace zorn {
namespace {

constexpr std::size_t kRandomLetters = 6;
constexpr char kSuffix[] = ".part";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string Prefix(const std::string& target) { return "." + target + "."; }

bool IsHiddenTemporaryOf(const std::string& entry, const std::string& target) {
  const std::string prefix = Prefix(target);
  // The exact length of prefix, six letters and ".part" with its terminating null left out; for
  // target "a.bmp" that is 7 + 6 + 5 = 18.
  const std::size_t length = prefix.size() + kRandomLetters + sizeof kSuffix - 1;
  if (entry.size() != length || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(prefix.size() + kRandomLetters, std::string::npos, kSuffix) != 0)
    return false;
  const auto letters = entry.begin() + static_cast<std::ptrdiff_t>(prefix.size());
  return std::all_of(letters, letters + kRandomLetters, [](char c) { return std::isalnum(c & 0xFF); });
}

// True when `name` in the folder is still the very file open as `fd`.
bool StillNamed(int folder, const std::string& name, int fd) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void RemoveIfStale(int folder, const std::string& name) {
  // Tries read-only first, then write-only, so a file with just one of the two permissions can
  // still be locked. O_NOFOLLOW refuses a symlink, and O_NONBLOCK keeps a FIFO from blocking the
  // open.
  int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // Deletes only a regular file that nobody holds locked, and only while the name still refers to
  // the file that was locked, so a file put under that name after the open is left alone.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      StillNamed(folder, name, fd))
    ::unlinkat(folder, name.c_str(), 0);
  ::close(fd);
}

}  // namespace

std::string HiddenName(const std::string& target) {
  unsigned char noise[kRandomLetters];
  std::size_t got = 0;
  while (got < sizeof noise) {
    const ssize_t n = ::getrandom(noise + got, sizeof noise - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string name = Prefix(target);
  // Each random byte picks one of the 62 letters; the loop above retries until all six bytes are
  // filled.
  for (unsigned char c : noise) name += kLetters[c % (sizeof kLetters - 1)];
  return name + kSuffix;
}

void HoldTemporary(int fd) {
  // Blocks only while another save's sweep looks at this file.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

int CreateHidden(int folder, const std::string& target, std::string& hidden) {
  for (;;) {
    const std::string name = HiddenName(target);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    HoldTemporary(fd);
    // A sweep may have taken the new file for stale before it was locked.
    if (StillNamed(folder, name, fd)) {
      hidden = name;
      return fd;
    }
    ::close(fd);
  }
}

void RemoveStaleTemporaries(int folder, const std::string& folderPath, const std::string& target) {
  // A folder that cannot be listed has no stale file that could be found.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folderPath, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsHiddenTemporaryOf(name, target)) RemoveIfStale(folder, name);
  }
}

}  // namespace zorn
