#pragma once
// A file that appears under its name only when it is complete: the bytes go
// to a temporary file beside the target, which replaces the target on
// Commit().  Whatever goes wrong before that, an earlier file of the same
// name stays as it was and the temporary file is removed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorn {

class AtomicFile {
 public:
  // Throws SaveError when the temporary file cannot be created.
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const std::uint8_t* bytes, std::size_t count);
  void Put(std::uint8_t byte) { Write(&byte, 1); }
  // Throws SaveError when the data cannot be flushed or renamed into place.
  void Commit();

 private:
  [[noreturn]] void Fail(int errnoValue);
  void Flush();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  std::vector<std::uint8_t> pending_;
};

}  // namespace zorn
