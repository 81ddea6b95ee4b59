#include "cli/runtime_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace zorn::cli {

ModuleEntry LoadModuleEntry(const char* fileName, const char* entryName) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {nullptr, "не найден путь к самой программе (" + error.message() + ")"};
  // The modules' place relative to the binary is fixed when the build is
  // configured: the same in the build folder and in the installed package.
  const std::string path =
      (self.parent_path() / ZORN_MODULES_FROM_CLI / fileName).lexically_normal().string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return {nullptr, dlerror()};
  void* entry = dlsym(module, entryName);
  if (!entry) return {nullptr, "«" + path + "» от другой версии программы"};
  return {entry, path};
}

}  // namespace zorn::cli
