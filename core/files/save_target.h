#pragma once
// Where a save really writes, and what it must keep of the file it
// replaces.  A name may be a symbolic link (or a chain of them): the save
// writes the file the chain ends at and leaves every link as it is, so that
// a link the user made to keep files elsewhere still points at the new file.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "state/errors.h"

namespace zorn {

struct SaveTarget {
  std::string folder;                   // where the file is, as a path
  std::string name;                     // the file's own name in that folder
  std::optional<struct stat> existing;  // the file being replaced, if any
};

// Follows the links of `given`; throws SaveError naming `given` when the
// name cannot be a file (a folder, a device, a loop of links, a bad path).
SaveTarget ResolveSaveTarget(const std::string& given);

// The message of every failed save: the name as the user gave it and why.
SaveError SaveFailed(const std::string& given, const std::string& reason);
SaveError SaveFailed(const std::string& given, int errnoValue);

}  // namespace zorn
