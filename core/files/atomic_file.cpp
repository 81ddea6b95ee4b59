#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/hidden_temporary.h"

namespace zorn {
namespace {

// Bytes gathered before they go to the file.  Each 4 KiB page of fresh
// memory costs a page fault the first time it is written, some 15 us on a
// virtual machine, so the buffer is kept small enough that its few pages
// are soon reused: a larger one made a megabyte of faults for a one-third
// megabyte depth map, against a few more write() calls.
constexpr std::size_t kFlushBytes = 64 << 10;

// Errors with which open() says that the file system (or the kernel) has no
// unnamed temporary files.
bool NoUnnamedFiles(int errnoValue) {
  return errnoValue == EOPNOTSUPP || errnoValue == EISDIR || errnoValue == EINVAL;
}

int OpenFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder the process may search but not list still takes the file; it
  // then only cannot be synced.
  return fd >= 0 || errno != EACCES ? fd : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

AtomicFile::AtomicFile(std::string target, Temporary temporary)
    : given_(std::move(target)), target_(ResolveSaveTarget(given_)) {
  folder_ = OpenFolder(target_.folder);
  if (folder_ < 0) Fail(errno);
  RemoveStaleTemporaries(folder_, target_.folder, target_.name);
  OpenTemporary(temporary);
  KeepIdentity();
  pending_.reserve(kFlushBytes);
}

AtomicFile::~AtomicFile() {
  if (!hidden_.empty()) ::unlinkat(folder_, hidden_.c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  if (folder_ >= 0) ::close(folder_);
}

void AtomicFile::Fail(int errnoValue) { throw SaveFailed(given_, errnoValue); }

void AtomicFile::FailToCreate(int errnoValue) {
  const bool denied = errnoValue == EACCES || errnoValue == EPERM;
  if (denied && target_.existing && ::faccessat(folder_, target_.name.c_str(), W_OK, AT_EACCESS) == 0)
    throw SaveFailed(given_, "сам файл доступен для записи, но в папке «" + target_.folder +
                                 "» нельзя создавать файлы, а заменить его целиком, так чтобы сбой "
                                 "посреди записи не испортил прежний файл, можно только через новый "
                                 "файл в той же папке");
  Fail(errnoValue);
}

void AtomicFile::OpenTemporary(Temporary temporary) {
  if (temporary == Temporary::Unnamed) {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return HoldTemporary(fd_);
    if (!NoUnnamedFiles(errno)) FailToCreate(errno);
  }
  fd_ = CreateHidden(folder_, target_.name, hidden_);
  if (fd_ < 0) FailToCreate(errno);
}

void AtomicFile::KeepIdentity() {
  if (!target_.existing) return;
  const struct stat& st = *target_.existing;
  // Root may give the file to its owner; anyone may give it to one of their
  // own groups; beyond that the new file stays the process's own.
  if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd_, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
  }
  if (::fchmod(fd_, st.st_mode & 0777) != 0) Fail(errno);
}

// A run of bytes as large as the buffer goes to the file straight from the
// caller's memory, after what was gathered before it: copied, it would
// only grow the buffer into as much fresh memory.
void AtomicFile::Write(const std::uint8_t* bytes, std::size_t count) {
  if (pending_.size() + count > kFlushBytes) Flush();
  if (count >= kFlushBytes)
    WriteAll(bytes, count);
  else
    pending_.insert(pending_.end(), bytes, bytes + count);
}

void AtomicFile::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

void AtomicFile::Flush() {
  WriteAll(pending_.data(), pending_.size());
  pending_.clear();
}

// An unnamed file cannot replace another by itself (linkat does not
// overwrite), so it gets a hidden name of its own first.
void AtomicFile::NameTemporary() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (;;) {
    const std::string name = HiddenName(target_.name);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      hidden_ = name;
      return;
    }
    if (errno != EEXIST) Fail(errno);
  }
}

void AtomicFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0) Fail(errno);
  if (hidden_.empty()) NameTemporary();
  if (::renameat(folder_, hidden_.c_str(), folder_, target_.name.c_str()) != 0) Fail(errno);
  hidden_.clear();
  // Closed only now: the lock keeps other saves' sweeps off the hidden name.
  ::close(fd_);
  fd_ = -1;
  // A folder opened only to search, or a file system that cannot sync
  // folders, keeps the rename as the kernel has it.
  if (::fsync(folder_) != 0 && errno != EBADF && errno != EINVAL) Fail(errno);
}

}  // namespace zorn
