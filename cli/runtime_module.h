#pragma once
// A module of zorn-cli's own, loaded when a run first needs it, so that a
// run that does not need it maps none of the libraries behind it.

#include <string>

namespace zorn::cli {

struct ModuleEntry {
  void* entry = nullptr;  // the module's entry function, asked for this program's version
  std::string failure;    // why there is none, naming the module's file
};

// The module `fileName` in the modules' folder, which lies at one fixed path
// relative to the running binary (never where the environment, the current
// folder or the command line could point), and its function `entryName`.
ModuleEntry LoadModuleEntry(const char* fileName, const char* entryName);

}  // namespace zorn::cli
