/*
 * Names the files an output kind writes under a given name.
 */
#include "usecases/outputs.h"

namespace zorn {

std::vector<std::string> OutputFiles(OutputKind kind, const std::string& name) {
  if (kind == OutputKind::Photo3d) return {name + ".jpg", name + "_depth.jpg"};
  return {name};
}

}  // namespace zorn
