/*
 * Loads the photograph module once and caches either its version-checked support or the reason it
 * cannot be used.
 */
#include "cli/photo_decoders.h"

#include "cli/runtime_module.h"

namespace zorn::cli {
namespace {

PhotoDecoders Load() {
  const ModuleEntry module = LoadModuleEntry(ZORN_PHOTO_MODULE, kPhotoSupportEntry);
  const auto entry = reinterpret_cast<PhotoSupportEntry>(module.entry);
  const PhotoSupport* support = entry ? entry(ZORN_VERSION) : nullptr;
  if (support) return {support, {}};
  // When the entry exists but returns nothing, the failure is reported as a version mismatch;
  // without an entry, the loader's own failure text stands.
  const std::string why = entry ? "«" + module.failure + "» от другой версии программы" : module.failure;
  return {nullptr, "модуль снимков недоступен: " + why};
}

}  // namespace

const PhotoDecoders& LoadPhotoDecoders() {
  static const PhotoDecoders decoders = Load();
  return decoders;
}

}  // namespace zorn::cli
