#include "search/match_row.h"

namespace zorn {
namespace {

// Everything one row of matching needs, fixed for the row.
struct RowMatch {
  WorkingState& state;
  int y;
  int radius;
  int penalty;  // the cost of a column that cannot be compared

  // Both sides stop one short of the symmetric bound, so every frame row
  // and column that a window reads lies inside the frame.
  bool InsideBounds(std::int64_t v, int extent) const { return radius <= v && v <= extent - radius - 2; }
  bool Cached(int c) const { return InsideBounds(c, state.FrameWidth); }

  int FormColumn(int c, Offset offset) const {
    if (!Cached(c) || !InsideBounds(std::int64_t{c} + offset.x, state.FrameWidth) ||
        !InsideBounds(std::int64_t{y} + offset.y, state.FrameHeight))
      return penalty;
    int cost = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      cost += PixelCost(&state.Right(c, y + dy, 0), &state.Left(c + offset.x, y + offset.y + dy, 0));
    return cost;
  }

  int FormAndStore(int c, Offset offset, int ix, int iy) const {
    const int cost = FormColumn(c, offset);
    if (Cached(c)) state.CostCache[WorkingState::CacheIndex(c, ix, iy)] = static_cast<std::uint16_t>(cost);
    return cost;
  }

  int Stored(int c, int ix, int iy) const {
    return Cached(c) ? state.CostCache[WorkingState::CacheIndex(c, ix, iy)] : penalty;
  }

  // The first pixel of a row forms its whole window; each later one reuses
  // the columns its left neighbour stored and forms only the new right one.
  int WindowCost(int x, Offset offset, int ix, int iy) const {
    int cost = 0;
    if (x == 0) {
      for (int c = -radius; c <= radius; ++c) cost += FormAndStore(c, offset, ix, iy);
    } else {
      for (int c = x - radius; c <= x + radius - 1; ++c) cost += Stored(c, ix, iy);
      cost += FormAndStore(x + radius, offset, ix, iy);
    }
    return cost;
  }
};

}  // namespace

void MatchRow(WorkingState& state, int y, int radius, const SearchArea& area, Offset& carried,
              Offset* chosen) {
  const RowMatch row{state, y, radius, ColumnPenalty(radius)};
  const int windowBound = WindowBound(radius);
  for (int x = 0; x < state.FrameWidth; ++x) {
    int best = windowBound;
    for (int ix = 0; ix < area.countX; ++ix) {
      for (int iy = 0; iy < area.countY; ++iy) {
        const Offset offset = area.Candidate(ix, iy);
        const int cost = row.WindowCost(x, offset, ix, iy);
        // Strictly less: ties keep the candidate nearer the far offset.
        if (cost < best) {
          best = cost;
          carried = offset;
        }
      }
    }
    chosen[x] = carried;
  }
}

}  // namespace zorn
