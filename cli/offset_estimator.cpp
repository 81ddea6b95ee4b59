/*
 * Gives zorn-cli the offset estimate by loading the offsets module once and asking its entry point
 * for an OffsetSupport built for ZORN_VERSION. A missing module or entry point leaves the loader's
 * failure as the reason. A module that answers with none is reported as coming from another
 * version.
 */
#include "cli/offset_estimator.h"

#include "cli/runtime_module.h"

namespace zorn::cli {
namespace {

OffsetEstimator Load() {
  const ModuleEntry module = LoadModuleEntry(ZORN_OFFSETS_MODULE, kOffsetSupportEntry);
  const auto entry = reinterpret_cast<OffsetSupportEntry>(module.entry);
  const OffsetSupport* support = entry ? entry(ZORN_VERSION) : nullptr;
  if (support) return {support, {}};
  const std::string why = entry ? "«" + module.failure + "» от другой версии программы" : module.failure;
  return {nullptr, "модуль оценки смещений недоступен: " + why};
}

}  // namespace

const OffsetEstimator& LoadOffsetEstimator() {
  // Initialised once on first use, so the module is loaded at most once.
  static const OffsetEstimator estimator = Load();
  return estimator;
}

}  // namespace zorn::cli
