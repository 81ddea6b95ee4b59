/*
 * Saves a file through a temporary beside the target. Bytes gather in a buffer that is flushed at
 * 1 MiB. Commit flushes, syncs, closes and renames the temporary over the target. The destructor
 * closes and removes the temporary unless Commit got that far, and each failure throws SaveError
 * naming the target.
 */
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "state/errors.h"

namespace zorn {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

mode_t NewFileMode() {
  // The umask can only be read by setting it, so it is set to 0 and restored at once; the
  // temporary then gets the mode a plain create would give.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
  temporary_ = target_ + ".XXXXXX";
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    Fail(error);
  }
  ::fchmod(fd_, NewFileMode());
  pending_.reserve(kFlushBytes);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::Fail(int errnoValue) {
  throw SaveError("Не удалось сохранить «" + target_ + "»: " + SystemReason(errnoValue));
}

void AtomicFile::Write(const std::uint8_t* bytes, std::size_t count) {
  pending_.insert(pending_.end(), bytes, bytes + count);
  if (pending_.size() >= kFlushBytes) Flush();
}

void AtomicFile::Flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes would make no progress, so it is reported as out of space.
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
}

void AtomicFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // fd_ is cleared before close, so the destructor does not close the descriptor a second time,
  // even when close fails.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  temporary_.clear();
}

}  // namespace zorn
