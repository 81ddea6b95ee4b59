#include "search/area_depths.h"

#include "view/depth_render.h"

namespace zorn {

// An area too long to search has no table; no search of it stores a row.
AreaDepths::AreaDepths(const SearchPlan& plan)
    : far_(plan.area.farOffset),
      step_(plan.area.step),
      brightness_(plan.brightness),
      contrast_(plan.contrast) {
  if (!plan.refusal.empty()) return;
  countX_ = plan.area.countX;
  countY_ = plan.area.countY;
  table_.reserve(static_cast<std::size_t>(countX_) * countY_);
  for (int ix = 0; ix < countX_; ++ix)
    for (int iy = 0; iy < countY_; ++iy) table_.push_back(Formed(ix, iy));
}

// |ix| and |iy| are the distances of the offset from the far one on each axis.
ChoiceDepth AreaDepths::Formed(std::int64_t ix, std::int64_t iy) const {
  const int depth = Distance(ix, iy);
  return {depth, GreyWord(depth, brightness_, contrast_)};
}

}  // namespace zorn
