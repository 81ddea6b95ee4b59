/*
 * Keeps one memfd for the object's life. Hold truncates it to zero and writes the input at offset
 * 0, so its path shows only the latest bytes. Any failure aborts the process.
 */
#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zorn::fuzz {

InputFile::InputFile() : fd_(::memfd_create("zorn-fuzz-input", MFD_CLOEXEC)) {
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() { ::close(fd_); }

const std::string& InputFile::Hold(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd_, 0) != 0 || (size > 0 && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
    std::perror("input file");
    std::abort();
  }
  return path_;
}

}  // namespace zorn::fuzz
