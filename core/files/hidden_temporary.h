#pragma once
// Hidden temporary files beside a save's target, named ".NAME.XXXXXX.part".
// The process writing one holds an exclusive flock() on it from before the
// name appears until the name is gone, so a temporary file that nobody holds
// locked was left by a writer that no longer runs (killed, crashed, the
// machine reset): it is stale, and the next save of the same target removes
// it.  Only names of exactly this form are touched: a file the user named
// ".NAME.backup" or "NAME.Ab12Cd" is never a candidate.

#include <string>

namespace zorn {

// A fresh hidden name for a temporary file of `target` (a name in a folder).
std::string HiddenName(const std::string& target);

// Creates, locks and returns an empty hidden temporary file of `target` in
// the open folder, its name in `hidden`; -1 with errno set when it cannot.
int CreateHidden(int folder, const std::string& target, std::string& hidden);

// Locks a temporary file already open, before its name appears.
void HoldTemporary(int fd);

// Removes the stale hidden temporary files of `target` in the open folder.
void RemoveStaleTemporaries(int folder, const std::string& folderPath, const std::string& target);

}  // namespace zorn
