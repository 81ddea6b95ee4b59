// Compiled once for every SIMD target Highway knows (foreach_target) and
// dispatched at run time, so the program runs on any x86-64 and uses the
// widest vectors the machine has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "search/fast_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <climits>

#include "search/fast_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace zorn {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::int32_t>;
using V = hn::Vec<D>;

// The rows of one pixel cost: a right row and the displaced left row, both
// already advanced to the group's first lane.
struct CostRows {
  const std::int32_t* right;
  const std::int16_t* left;
};

// |dG| + |dB - dG| + |dR - dG|, with the planes holding G, B - G and R - G.
HWY_INLINE V PixelCosts(CostRows rows, int c) {
  const D d;
  const hn::Rebind<std::int16_t, D> d16;
  V cost = hn::Zero(d);
  for (int p = 0; p < 3; ++p) {
    const V right = hn::Set(d, rows.right[p * kRightStride + c]);
    const V left = hn::PromoteTo(d, hn::LoadU(d16, rows.left + p * kLeftStride + c));
    cost = hn::Add(cost, hn::Abs(hn::Sub(right, left)));
  }
  return cost;
}

class GroupSweep {
 public:
  GroupSweep(const SweepInput& in, int group, ColumnState* state, BlockBest best)
      : in_(in), state_(state), best_(best) {
    Place(group);
  }

  void Run() {
    if (colLo_ > colHi_) return;  // no lane ever compares a column: never wins
    // Rows whose displaced row lies inside the frame; the others count only
    // penalty columns and can never win.
    const long long rowLo = std::max<long long>(in_.firstRow, in_.radius - static_cast<long long>(oy_));
    const long long rowHi = std::min<long long>(in_.endRow - 1, in_.height - in_.radius - 2 - static_cast<long long>(oy_));
    const bool heldBefore = rowLo == in_.firstRow && in_.continuing &&
                            in_.firstRow - 1 + static_cast<long long>(oy_) >= in_.radius;
    for (long long y = rowLo; y <= rowHi; ++y) {
      if (y == rowLo && !heldBefore)
        FreshRow(static_cast<int>(y));
      else
        SlideRow(static_cast<int>(y));
    }
  }

 private:
  // Lane l compares with the horizontal offset oxBase_ + l; lanes past the
  // near end take part in the arithmetic but never count.
  void Place(int group) {
    const D d;
    lanes_ = static_cast<int>(hn::Lanes(d));
    const int chunk = group / in_.countY;
    const int iy = group % in_.countY;
    oy_ = in_.farY + iy * in_.stepY;
    const long long first = static_cast<long long>(in_.farX) + static_cast<long long>(chunk) * lanes_ * in_.stepX;
    const long long base = in_.stepX > 0 ? first : first - (lanes_ - 1);
    long long oxMin = LLONG_MAX, oxMax = LLONG_MIN;
    HWY_ALIGN std::int32_t laneOx[kSweepPadding];
    HWY_ALIGN std::int32_t laneIndex[kSweepPadding];
    for (int l = 0; l < lanes_; ++l) {
      const long long ox = base + l;
      const long long ix = (ox - in_.farX) * in_.stepX;
      const bool active = 0 <= ix && ix < in_.countX;
      laneIndex[l] = active ? static_cast<std::int32_t>(ix * in_.countY + iy) : INT32_MAX;
      laneOx[l] = active ? static_cast<std::int32_t>(ox) : kNeverValid;
      if (active) {
        oxMin = std::min(oxMin, ox);
        oxMax = std::max(oxMax, ox);
      }
    }
    // Columns that pass R <= c <= W - R - 2 and R <= c + ox <= W - R - 2 for
    // some lane [colLo_, colHi_], and for every active lane [fullLo_, fullHi_].
    const long long r = in_.radius;
    const long long last = in_.width - r - 2;
    colLo_ = static_cast<int>(std::max(r, r - oxMax));
    colHi_ = static_cast<int>(std::min(last, last - oxMin));
    if (colLo_ > colHi_) return;
    fullLo_ = static_cast<int>(std::max(r, r - oxMin));
    fullHi_ = static_cast<int>(std::min(last, last - oxMax));
    if (fullLo_ > fullHi_) {
      fullLo_ = colHi_ + 1;
      fullHi_ = colHi_;
    }
    oxBase_ = static_cast<int>(base);
    laneOx_ = hn::Load(d, laneOx);
    laneIndex_ = hn::Load(d, laneIndex);
    active_ = hn::Lt(laneOx_, hn::Set(d, kNeverValid));
  }

  CostRows Rows(int y) const {
    return {in_.right + static_cast<std::ptrdiff_t>(y - in_.firstRightRow) * 3 * kRightStride,
            in_.left + static_cast<std::ptrdiff_t>(y + oy_) * 3 * kLeftStride + oxBase_};
  }

  // Lanes whose displaced column c + ox lies outside the frame count P.
  HWY_INLINE V Compared(V cost, int c, V penalty) const {
    const D d;
    const hn::RebindToUnsigned<D> du;
    // R <= c + ox <= W - R - 2, as one unsigned comparison.
    const auto shifted = hn::BitCast(du, hn::Add(laneOx_, hn::Set(d, c - in_.radius)));
    const auto valid = hn::Lt(shifted, hn::Set(du, static_cast<std::uint32_t>(in_.width - 2 * in_.radius - 1)));
    return hn::IfThenElse(hn::RebindMask(d, valid), cost, penalty);
  }

  // The first row of a run forms every column cost from its 2R + 1 pixels.
  void FreshRow(int y) {
    const D d;
    const hn::Rebind<std::uint16_t, D> d16;
    const int r = in_.radius;
    SweepRow(y, [&](int c) HWY_ATTR {
      V cost = hn::Zero(d);
      for (int dy = -r; dy <= r; ++dy) cost = hn::Add(cost, PixelCosts(Rows(y + dy), c));
      hn::StoreU(hn::DemoteTo(d16, cost), d16, state_ + static_cast<std::ptrdiff_t>(c) * hn::Lanes(d));
      return cost;
    });
  }

  // Every later row: each column cost takes the pixel entering at the top
  // and drops the one leaving at the bottom.
  void SlideRow(int y) {
    const D d;
    const hn::Rebind<std::uint16_t, D> d16;
    const CostRows top = Rows(y + in_.radius);
    const CostRows bottom = Rows(y - in_.radius - 1);
    ColumnState* held = state_;
    SweepRow(y, [&](int c) HWY_ATTR {
      std::uint16_t* entry = held + static_cast<std::ptrdiff_t>(c) * hn::Lanes(d);
      V cost = hn::PromoteTo(d, hn::LoadU(d16, entry));
      cost = hn::Sub(hn::Add(cost, PixelCosts(top, c)), PixelCosts(bottom, c));
      hn::StoreU(hn::DemoteTo(d16, cost), d16, entry);
      return cost;
    });
  }

  // Slides the window along row y, one column in and one out.  Columns left
  // of R are never compared, so the window starts as 2R penalty columns.
  template <class FormColumn>
  HWY_INLINE void SweepRow(int y, const FormColumn& form) {
    const D d;
    const V penalty = hn::Set(d, in_.penalty);
    const int r = in_.radius;
    const BlockBest best = RowBest(y);
    // Window costs of the last 2R + 1 columns, so the column leaving the
    // window is subtracted exactly as it was added (64 > 2 x 20).
    constexpr int kRing = 64;
    HWY_ALIGN std::int32_t ring[kRing * kSweepPadding];
    for (int c = -r; c < r; ++c) hn::Store(penalty, d, ring + (c & (kRing - 1)) * hn::Lanes(d));
    V window = hn::Set(d, 2 * r * in_.penalty);
    const auto step = [&](V column, int c) HWY_ATTR {
      hn::Store(column, d, ring + (c & (kRing - 1)) * hn::Lanes(d));
      window = hn::Add(window, column);
      Offer(window, best, c - r);
      window = hn::Sub(window, hn::Load(d, ring + ((c - 2 * r) & (kRing - 1)) * hn::Lanes(d)));
    };
    int c = r;
    for (; c < colLo_; ++c) step(penalty, c);
    for (; c < fullLo_; ++c) step(Compared(form(c), c, penalty), c);
    for (; c <= fullHi_; ++c) step(form(c), c);
    for (; c <= colHi_; ++c) step(Compared(form(c), c, penalty), c);
    for (; c < in_.width + r; ++c) step(penalty, c);
  }

  // Keeps the least (cost, scan index) of pixel x: the candidate the literal
  // scan settles on.  Most windows lose at the first comparison.
  HWY_INLINE void Offer(V window, BlockBest best, int x) const {
    const D d;
    const std::int32_t bestCost = best.cost[x];
    if (hn::AllFalse(d, hn::AndNot(hn::Gt(window, hn::Set(d, bestCost)), active_))) return;
    // Within the group: the least cost, then the least scan index holding it.
    const V costs = hn::IfThenElse(active_, window, hn::Set(d, INT32_MAX));
    const V least = hn::MinOfLanes(d, costs);
    const V indices = hn::IfThenElse(hn::Eq(costs, least), laneIndex_, hn::Set(d, INT32_MAX));
    const std::int32_t leastCost = hn::GetLane(least);
    const std::int32_t leastIndex = hn::GetLane(hn::MinOfLanes(d, indices));
    if (leastCost == bestCost && leastIndex >= best.index[x]) return;
    best.cost[x] = leastCost;
    best.index[x] = leastIndex;
  }

  BlockBest RowBest(int y) const {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y - in_.firstRow) * in_.width;
    return {best_.cost + start, best_.index + start};
  }

  static constexpr std::int32_t kNeverValid = 1 << 28;

  const SweepInput& in_;
  ColumnState* state_;
  BlockBest best_;
  int lanes_ = 0;
  int oy_ = 0;
  int oxBase_ = 0;
  int colLo_ = 0;
  int colHi_ = -1;
  int fullLo_ = 0;
  int fullHi_ = -1;
  V laneOx_;
  hn::Mask<D> active_;
  V laneIndex_;
};

int SweepLanesImpl() { return static_cast<int>(hn::Lanes(D())); }

void SweepGroupImpl(const SweepInput& input, int group, ColumnState* state, BlockBest best) {
  GroupSweep(input, group, state, best).Run();
}

}  // namespace HWY_NAMESPACE
}  // namespace zorn
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zorn {

HWY_EXPORT(SweepLanesImpl);
HWY_EXPORT(SweepGroupImpl);

int SweepLanes() { return HWY_DYNAMIC_DISPATCH(SweepLanesImpl)(); }

void SweepGroup(const SweepInput& input, int group, ColumnState* state, BlockBest best) {
  HWY_DYNAMIC_DISPATCH(SweepGroupImpl)(input, group, state, best);
}

}  // namespace zorn
#endif
