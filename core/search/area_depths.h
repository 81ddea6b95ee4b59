#pragma once
// The depth and the live grey of every offset a search can choose.  Those
// are the candidates of its area (the carried offset starts at the far one,
// itself a candidate), so each is formed once for the whole search instead
// of once for every pixel.

#include <cstdint>
#include <vector>

#include "search/depth_search.h"

namespace zorn {

struct ChoiceDepth {
  std::int32_t depth = 0;
  std::uint32_t grey = 0;
};

class AreaDepths {
 public:
  explicit AreaDepths(const SearchPlan& plan);

  ChoiceDepth Of(Offset chosen) const {
    const std::int64_t ix = (std::int64_t{chosen.x} - far_.x) * step_.x;
    const std::int64_t iy = (std::int64_t{chosen.y} - far_.y) * step_.y;
    if (0 <= ix && ix < countX_ && 0 <= iy && iy < countY_)
      return table_[static_cast<std::size_t>(ix * countY_ + iy)];
    return Formed(ix, iy);
  }

 private:
  ChoiceDepth Formed(std::int64_t ix, std::int64_t iy) const;

  Offset far_;
  Offset step_;
  int countX_ = 0;
  int countY_ = 0;
  int brightness_;
  int contrast_;
  std::vector<ChoiceDepth> table_;  // [ix * countY_ + iy]
};

}  // namespace zorn
