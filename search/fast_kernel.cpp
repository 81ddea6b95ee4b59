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

// Window costs of the last 2R + 1 columns, so the column leaving the window
// is subtracted exactly as it was added (64 >= 2 x 20 + 2).
inline constexpr int kRing = 64;

// Where the frames of one pixel cost lie: a right row and the displaced left row.
struct CostRows {
  const std::int32_t* right;
  const std::int16_t* left;
};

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
    for (long long y = rowLo; y <= rowHi; ++y)
      SweepRow(static_cast<int>(y), y == rowLo && !heldBefore);
  }

 private:
  // Lane l compares with the horizontal offset oxBase_ + l; lanes past the
  // near end take part in the arithmetic but are never valid.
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
    for (int l = 0; l < lanes_; ++l) {
      const long long ox = base + l;
      const long long ix = (ox - in_.farX) * in_.stepX;
      const bool active = 0 <= ix && ix < in_.countX;
      laneIndex_[l] = active ? static_cast<std::int32_t>(ix * in_.countY + iy) : INT32_MAX;
      laneOx[l] = active ? static_cast<std::int32_t>(ox) : kNeverValid;
      if (active) {
        oxMin = std::min(oxMin, ox);
        oxMax = std::max(oxMax, ox);
      }
    }
    const int r = in_.radius;
    const int w = in_.width;
    colLo_ = static_cast<int>(std::max<long long>(r, r - oxMax));
    colHi_ = static_cast<int>(std::min<long long>(w - r - 2, w - r - 2 - oxMin));
    if (colLo_ <= colHi_) {
      oxBase_ = static_cast<int>(base);
      laneOx_ = hn::Load(d, laneOx);
    }
  }

  CostRows Rows(int y) const {
    return {in_.right + static_cast<std::ptrdiff_t>(y - in_.firstRightRow) * 3 * in_.width,
            in_.left + static_cast<std::ptrdiff_t>(y + oy_) * 3 * in_.leftStride + oxBase_};
  }

  // |dG| + |dB - dG| + |dR - dG|, with the planes already holding G, B - G, R - G.
  V PixelCosts(CostRows rows, int c) const {
    const D d;
    const hn::Rebind<std::int16_t, D> d16;
    V cost = hn::Zero(d);
    for (int p = 0; p < 3; ++p) {
      const V right = hn::Set(d, rows.right[p * in_.width + c]);
      const V left = hn::PromoteTo(d, hn::LoadU(d16, rows.left + p * in_.leftStride + c));
      cost = hn::Add(cost, hn::Abs(hn::Sub(right, left)));
    }
    return cost;
  }

  V FreshColumn(int y, int c) const {
    V cost = hn::Zero(D());
    for (int dy = -in_.radius; dy <= in_.radius; ++dy) cost = hn::Add(cost, PixelCosts(Rows(y + dy), c));
    return cost;
  }

  // Column c at row y, one pixel cost in at the top and one out at the
  // bottom; lanes whose displaced column lies outside the frame count P.
  V ColumnCost(int y, int c, bool fresh) {
    const D d;
    const hn::Rebind<std::uint16_t, D> d16;
    const hn::RebindToUnsigned<D> du;
    std::uint16_t* held = state_ + static_cast<std::ptrdiff_t>(c) * lanes_;
    V cost;
    if (fresh) {
      cost = FreshColumn(y, c);
    } else {
      cost = hn::PromoteTo(d, hn::LoadU(d16, held));
      cost = hn::Add(cost, PixelCosts(Rows(y + in_.radius), c));
      cost = hn::Sub(cost, PixelCosts(Rows(y - in_.radius - 1), c));
    }
    hn::StoreU(hn::DemoteTo(d16, cost), d16, held);
    // R <= c + ox <= W - R - 2, as one unsigned comparison.
    const auto shifted = hn::BitCast(du, hn::Add(laneOx_, hn::Set(d, c - in_.radius)));
    const auto valid = hn::Lt(shifted, hn::Set(du, static_cast<std::uint32_t>(in_.width - 2 * in_.radius - 1)));
    return hn::IfThenElse(hn::RebindMask(d, valid), cost, hn::Set(d, in_.penalty));
  }

  void SweepRow(int y, bool fresh) {
    const D d;
    HWY_ALIGN std::int32_t ring[kRing * kSweepPadding];
    const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(y - in_.firstRow) * in_.width;
    const V penalty = hn::Set(d, in_.penalty);
    const int r = in_.radius;
    V window = hn::Zero(d);
    for (int c = -r; c < in_.width + r; ++c) {
      const V column = (c < colLo_ || c > colHi_) ? penalty : ColumnCost(y, c, fresh);
      hn::Store(column, d, ring + (c & (kRing - 1)) * lanes_);
      window = hn::Add(window, column);
      if (c > r) window = hn::Sub(window, hn::Load(d, ring + ((c - 2 * r - 1) & (kRing - 1)) * lanes_));
      if (c >= r) Offer(window, rowStart + c - r);
    }
  }

  // Keeps the lexicographically least (cost, scan index): the candidate the
  // literal scan would settle on.  Most windows lose at the first comparison.
  void Offer(V window, std::ptrdiff_t pixel) {
    const D d;
    std::int32_t bestCost = best_.cost[pixel];
    if (hn::AllFalse(d, hn::Lt(window, hn::Set(d, bestCost + 1)))) return;
    HWY_ALIGN std::int32_t costs[kSweepPadding];
    hn::Store(window, d, costs);
    std::int32_t bestIndex = best_.index[pixel];
    for (int l = 0; l < static_cast<int>(hn::Lanes(d)); ++l) {
      if (costs[l] < bestCost || (costs[l] == bestCost && laneIndex_[l] < bestIndex)) {
        bestCost = costs[l];
        bestIndex = laneIndex_[l];
      }
    }
    best_.cost[pixel] = bestCost;
    best_.index[pixel] = bestIndex;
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
  V laneOx_;
  std::int32_t laneIndex_[kSweepPadding];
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
