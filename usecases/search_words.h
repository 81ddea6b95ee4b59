#pragma once
// What every front end says of a search request, in the same words: the
// engines' names, the thread limit, an offset, and a refused area with the
// values it was given.

#include <optional>
#include <string>

#include "search/depth_search.h"
#include "search/search_area.h"

namespace zorn {

// Worker threads a caller may ask for.
inline constexpr int kMostThreads = 256;

const char* EngineName(Engine engine);
std::optional<Engine> EngineNamed(const std::string& name);
// "неизвестный движок «NAME», есть fast и literal".
std::string UnknownEngine(const std::string& name);

// The refined search's fill: "background" (fill) or "none" (leave unknown);
// nothing for another word.
std::optional<bool> FillNamed(const std::string& name);
// "неизвестное заполнение «NAME», есть background и none".
std::string UnknownFill(const std::string& name);
// Said wherever a fill other than the default is asked of the defined search.
inline constexpr const char* kFillNeedsRefine = "заполнение выбирается только для уточнённого поиска";
// Said wherever the planes are asked of the defined search.
inline constexpr const char* kPlanesNeedRefine = "плоскости строит только уточнённый поиск";
// Said wherever the confidence is asked of the defined search.
inline constexpr const char* kConfidenceNeedsRefine = "уверенность в глубине даёт только уточнённый поиск";

// "X,Y".
std::string OffsetText(Offset offset);

// The plan's refusal with the offsets it was asked for and the length.
std::string RefusalText(const SearchPlan& plan, Offset far, Offset near);

}  // namespace zorn
