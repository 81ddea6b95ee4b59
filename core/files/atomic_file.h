#pragma once
// A file that appears under its name only when it is complete: the bytes go
// to a temporary file in the target's folder, which replaces the target on
// Commit() in one rename, and the folder is synced so that the replacement
// survives a power cut.  Whatever goes wrong before that, an earlier file of
// the same name stays as it was.
//
// What the user has is kept: a symbolic link stays a link and the file it
// names is written; a replaced file keeps its permission bits, and its owner
// and group as far as the process may set them.  A file with other hard
// links is replaced too, never rewritten in place: the other names keep the
// earlier contents, and no name ever shows a partial file.
//
// The temporary file is unnamed (O_TMPFILE) where the file system allows it,
// so a process killed mid-save leaves nothing behind; it is given a hidden
// name only for the moment between its last byte and the rename.  Elsewhere
// it has a hidden name from the start (see hidden_temporary.h), and the next
// save of the same target removes it if its writer was killed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/save_target.h"

namespace zorn {

class AtomicFile {
 public:
  enum class Temporary { Unnamed, Hidden };

  // Throws SaveError when the target cannot be written.  Unnamed falls back
  // to Hidden on file systems without unnamed files.
  explicit AtomicFile(std::string target, Temporary temporary = Temporary::Unnamed);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const std::uint8_t* bytes, std::size_t count);
  void Put(std::uint8_t byte) { Write(&byte, 1); }
  // Throws SaveError when the data cannot be flushed or renamed into place.
  void Commit();

 private:
  [[noreturn]] void Fail(int errnoValue);
  [[noreturn]] void FailToCreate(int errnoValue);
  void OpenTemporary(Temporary temporary);
  void KeepIdentity();
  void NameTemporary();
  void WriteAll(const std::uint8_t* bytes, std::size_t count);
  void Flush();

  std::string given_;
  SaveTarget target_;
  int folder_ = -1;
  int fd_ = -1;
  std::string hidden_;  // the temporary file's name while it has one
  std::vector<std::uint8_t> pending_;
};

}  // namespace zorn
