#pragma once
// The readers take a path, so every fuzz input goes through one in-memory
// file of this process, named /proc/self/fd/N.  Nothing is left on disk,
// not even when a crash ends the process.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorn::fuzz {

class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Replaces the file's contents with the input; returns its path.
  const std::string& Hold(const std::uint8_t* data, std::size_t size);

 private:
  int fd_;
  std::string path_;
};

}  // namespace zorn::fuzz
