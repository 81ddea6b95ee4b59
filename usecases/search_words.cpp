/*
 * Turns engine and fill words to and from their values, and builds the Russian messages the front
 * ends show for unknown words and refused search areas.
 */
#include "usecases/search_words.h"

namespace zorn {

// Any engine other than Fast is named "literal"; EngineNamed inverts this by trying both engines.
const char* EngineName(Engine engine) { return engine == Engine::Fast ? "fast" : "literal"; }

std::optional<Engine> EngineNamed(const std::string& name) {
  for (const Engine engine : {Engine::Fast, Engine::Literal})
    if (name == EngineName(engine)) return engine;
  return std::nullopt;
}

std::string UnknownEngine(const std::string& name) {
  return "неизвестный движок «" + name + "», есть " + EngineName(Engine::Fast) + " и " +
         EngineName(Engine::Literal);
}

std::optional<bool> FillNamed(const std::string& name) {
  if (name == "background") return true;
  if (name == "none") return false;
  return std::nullopt;
}

std::string UnknownFill(const std::string& name) {
  return "неизвестное заполнение «" + name + "», есть background и none";
}

// For example, offset {-3, 0} gives "-3,0".
std::string OffsetText(Offset offset) { return std::to_string(offset.x) + "," + std::to_string(offset.y); }

// The plan's own refusal, followed by the far and near offsets and the search length it was given.
std::string RefusalText(const SearchPlan& plan, Offset far, Offset near) {
  return plan.refusal + " (дальнее " + OffsetText(far) + ", ближнее " + OffsetText(near) + ", длина " +
         std::to_string(plan.length) + ")";
}

}  // namespace zorn
