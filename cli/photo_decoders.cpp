#include "cli/photo_decoders.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace zorn::cli {
namespace {

PhotoDecoders Unusable(const std::string& why) { return {nullptr, "модуль снимков недоступен: " + why}; }

PhotoDecoders Load() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Unusable("не найден путь к самой программе (" + error.message() + ")");
  // The module's place relative to the binary is fixed when the build is
  // configured: the same in the build folder and in the installed package.
  const std::string path = (self.parent_path() / ZORN_PHOTO_MODULE).lexically_normal().string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return Unusable(dlerror());
  const auto entry = reinterpret_cast<PhotoSupportEntry>(dlsym(module, kPhotoSupportEntry));
  const PhotoSupport* support = entry ? entry(ZORN_VERSION) : nullptr;
  if (!support) return Unusable("«" + path + "» от другой версии программы");
  return {support, {}};
}

}  // namespace

const PhotoDecoders& LoadPhotoDecoders() {
  static const PhotoDecoders decoders = Load();
  return decoders;
}

}  // namespace zorn::cli
