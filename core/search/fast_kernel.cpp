// Compiled once for every SIMD target Highway knows (foreach_target) and
// dispatched at run time, so the program runs on any x86-64 and uses the
// widest vectors the machine has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "search/fast_kernel.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "search/fast_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace zorn {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The rows of one pixel cost: a right row and the displaced left row, both
// already advanced to the group's first lane.
struct CostRows {
  const std::int32_t* right;
  const std::int16_t* left;
};

// Everything below works in lanes of T: std::uint16_t while a whole window
// fits (NarrowSweep), std::int32_t otherwise.  Column costs are stored in
// 16 bits either way; in 16-bit lanes they wrap on the way and come out exact.
template <typename T>
class GroupSweep {
  using D = hn::ScalableTag<T>;
  using V = hn::Vec<D>;
  static_assert(HWY_MAX_BYTES / sizeof(std::uint16_t) <= kSweepPadding, "lanes reach past the padding");

 public:
  GroupSweep(const SweepInput& in, int group, SweepPart part, BlockBest best)
      : in_(in), part_(part), best_(best) {
    Place(group);
  }

  void Run() {
    // No lane compares a column this share reads: its windows never win.
    if (colLo_ > colHi_ || colHi_ < part_.firstColumn - in_.radius || colLo_ >= part_.endColumn + in_.radius)
      return;
    // Rows whose displaced row lies inside the frame; the others count only
    // penalty columns and can never win.
    const long long rowLo = std::max<long long>(in_.firstRow, in_.radius - static_cast<long long>(oy_));
    const long long rowHi =
        std::min<long long>(in_.endRow - 1, in_.height - in_.radius - 2 - static_cast<long long>(oy_));
    const bool heldBefore = rowLo == in_.firstRow && in_.continuing &&
                            in_.firstRow - 1 + static_cast<long long>(oy_) >= in_.radius;
    for (long long y = rowLo; y <= rowHi; ++y) {
      if (y == rowLo && !heldBefore)
        SweepRow<true>(static_cast<int>(y));
      else
        SweepRow<false>(static_cast<int>(y));
    }
  }

 private:
  // Lane l compares with the horizontal offset oxBase_ + l; lanes past the
  // near end take part in the arithmetic but never count.
  void Place(int group) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int chunk = group / in_.countY;
    const int iy = group % in_.countY;
    oy_ = in_.farY + iy * in_.stepY;
    const long long first =
        static_cast<long long>(in_.farX) + static_cast<long long>(chunk) * lanes * in_.stepX;
    const long long base = in_.stepX > 0 ? first : first - (lanes - 1);
    // Columns that pass R <= c <= W - R - 2 and R <= c + ox <= W - R - 2.
    const long long r = in_.radius;
    const long long last = in_.width - r - 2;
    long long oxMin = LLONG_MAX, oxMax = LLONG_MIN;
    HWY_ALIGN T laneKey[kSweepPadding];
    HWY_ALIGN T laneFirst[kSweepPadding];
    HWY_ALIGN T laneSpan[kSweepPadding];
    for (int l = 0; l < lanes; ++l) {
      const long long ox = base + l;
      const long long ix = (ox - in_.farX) * in_.stepX;
      const bool active = 0 <= ix && ix < in_.countX;
      const long long lo = std::max(r, r - ox);
      const long long span = active ? std::max(0LL, std::min(last, last - ox) - lo + 1) : 0;
      laneKey[l] = active ? static_cast<T>(ScanKey(static_cast<int>(ix), iy)) : hwy::LimitsMax<T>();
      laneFirst[l] = static_cast<T>(span > 0 ? lo : 0);
      laneSpan[l] = static_cast<T>(span);
      if (active) {
        oxMin = std::min(oxMin, ox);
        oxMax = std::max(oxMax, ox);
      }
    }
    // Columns that some lane compares [colLo_, colHi_], and that every
    // active lane compares [fullLo_, fullHi_].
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
    laneKey_ = hn::Load(d, laneKey);
    laneFirst_ = hn::Load(d, laneFirst);
    laneSpan_ = hn::Load(d, laneSpan);
    active_ = hn::Lt(laneKey_, hn::Set(d, hwy::LimitsMax<T>()));
  }

  CostRows Rows(int y) const {
    return {in_.right + static_cast<std::ptrdiff_t>(y - in_.firstRightRow) * 3 * kRightStride,
            in_.left + static_cast<std::ptrdiff_t>(y + oy_ - in_.firstLeftRow) * 3 * kLeftStride + oxBase_};
  }

  // |dG| + |dB - dG| + |dR - dG|, with the planes holding G, B - G and R - G;
  // in 16-bit lanes every difference and the sum (<= 1275) fit int16.
  static HWY_INLINE V PixelCosts(CostRows rows, int c) {
    const hn::RebindToSigned<D> d;
    const hn::Rebind<std::int16_t, D> d16;
    const hn::Repartition<std::int32_t, D> dWord;
    hn::Vec<decltype(d)> cost = hn::Zero(d);
    for (int p = 0; p < 3; ++p) {
      const auto right = hn::BitCast(d, hn::Set(dWord, rows.right[p * kRightStride + c]));
      const auto leftRaw = hn::LoadU(d16, rows.left + p * kLeftStride + c);
      hn::Vec<decltype(d)> left;
      if constexpr (sizeof(T) == sizeof(std::int16_t))
        left = leftRaw;
      else
        left = hn::PromoteTo(d, leftRaw);
      cost = hn::Add(cost, hn::Abs(hn::Sub(right, left)));
    }
    return hn::BitCast(D(), cost);
  }

  static HWY_INLINE V LoadColumns(const ColumnState* entry) {
    const hn::Rebind<ColumnState, D> d16;
    if constexpr (sizeof(T) == sizeof(ColumnState))
      return hn::LoadU(d16, entry);
    else
      return hn::PromoteTo(D(), hn::LoadU(d16, entry));
  }

  static HWY_INLINE void StoreColumns(V cost, ColumnState* entry) {
    const hn::Rebind<ColumnState, D> d16;
    if constexpr (sizeof(T) == sizeof(ColumnState))
      hn::StoreU(cost, d16, entry);
    else
      hn::StoreU(hn::DemoteTo(d16, cost), d16, entry);
  }

  // Lanes whose displaced column c + ox lies outside the frame count P.
  HWY_INLINE V Compared(V cost, int c, V penalty) const {
    const D d;
    const hn::RebindToUnsigned<D> du;
    // laneFirst_ <= c < laneFirst_ + laneSpan_, as one unsigned comparison.
    const auto shifted = hn::BitCast(du, hn::Sub(hn::Set(d, static_cast<T>(c)), laneFirst_));
    const auto valid = hn::Lt(shifted, hn::BitCast(du, laneSpan_));
    return hn::IfThenElse(hn::RebindMask(d, valid), cost, penalty);
  }

  static constexpr int kRing = 64;  // > 2 x 20: holds every column of a window

  // Everything the hot loop of one row touches, as one local object: the
  // compiler keeps it in registers, where members of the sweep would be
  // reloaded after every store to the best arrays (those might alias them).
  struct RowSweep {
    CostRows top;     // the pixel row entering the column costs (the lowest one when formed afresh)
    CostRows bottom;  // the pixel row leaving them
    ColumnState* held;
    int heldFirst;   // the column whose running costs held points at
    BlockBest best;  // of this row, by pixel
    int radius;
    V penalty;
    hn::Mask<D> active;
    V cost;  // of the window
    // The columns in the window, so that the one leaving it is subtracted
    // exactly as it was added; an array of its own, or the object would not
    // stay in registers.
    T* ring;
  };

  // Slides the window along the share of row y, one column in and one out;
  // the first 2R columns only fill it.
  template <bool kFresh>
  void SweepRow(int y) {
    const int r = in_.radius;
    HWY_ALIGN T ring[kRing * kSweepPadding];
    RowSweep row;
    row.ring = ring;
    row.top = Rows(kFresh ? y - r : y + r);
    row.bottom = kFresh ? row.top : Rows(y - r - 1);
    row.held = part_.columns;
    row.heldFirst = part_.firstColumn - r;
    row.best = RowBest(y);
    row.radius = r;
    row.penalty = hn::Set(D(), static_cast<T>(in_.penalty));
    row.active = active_;
    row.cost = hn::Zero(D());
    ForColumns<kFresh, false>(row, part_.firstColumn - r, part_.firstColumn + r);
    ForColumns<kFresh, true>(row, part_.firstColumn + r, part_.endColumn + r);
  }

  // Columns from .. to - 1 in runs: those no lane compares (they count the
  // penalty), those some lanes compare, those every active lane compares (no
  // per-lane mask), and back.
  template <bool kFresh, bool kJudge>
  HWY_INLINE void ForColumns(RowSweep& row, int from, int to) const {
    const int colLo = colLo_, fullLo = fullLo_, fullHi = fullHi_, colHi = colHi_;
    int c = from;
    for (; c < std::min(to, colLo); ++c) Enter<kJudge>(row, row.penalty, c);
    for (; c < std::min(to, fullLo); ++c)
      Enter<kJudge>(row, Compared(Column<kFresh>(row, c), c, row.penalty), c);
    for (; c < std::min(to, fullHi + 1); ++c) Enter<kJudge>(row, Column<kFresh>(row, c), c);
    for (; c < std::min(to, colHi + 1); ++c)
      Enter<kJudge>(row, Compared(Column<kFresh>(row, c), c, row.penalty), c);
    for (; c < to; ++c) Enter<kJudge>(row, row.penalty, c);
  }

  // The first row of a run forms every column cost from its 2R + 1 pixels;
  // every later row slides it up, the pixel entering at the top in and the
  // one leaving at the bottom out.
  template <bool kFresh>
  static HWY_INLINE V Column(const RowSweep& row, int c) {
    const D d;
    ColumnState* held = row.held + static_cast<std::ptrdiff_t>(c - row.heldFirst) * hn::Lanes(d);
    V cost;
    if constexpr (kFresh) {
      cost = hn::Zero(d);
      CostRows pixels = row.top;
      for (int dy = -row.radius; dy <= row.radius; ++dy) {
        cost = hn::Add(cost, PixelCosts(pixels, c));
        pixels.right += 3 * kRightStride;
        pixels.left += 3 * kLeftStride;
      }
    } else {
      cost = hn::Sub(hn::Add(LoadColumns(held), PixelCosts(row.top, c)), PixelCosts(row.bottom, c));
    }
    StoreColumns(cost, held);
    return cost;
  }

  // Column c enters the window; a full window is judged for pixel c - R and
  // then loses its leftmost column.
  template <bool kJudge>
  HWY_INLINE void Enter(RowSweep& row, V column, int c) const {
    const D d;
    hn::Store(column, d, row.ring + (c & (kRing - 1)) * hn::Lanes(d));
    row.cost = hn::Add(row.cost, column);
    if constexpr (kJudge) {
      Offer(row, c - row.radius);
      row.cost =
          hn::Sub(row.cost, hn::Load(d, row.ring + ((c - 2 * row.radius) & (kRing - 1)) * hn::Lanes(d)));
    }
  }

  // Keeps the least (cost, scan key) of pixel x: the candidate the literal
  // scan settles on.  Most windows lose at the first comparison.  A best cost
  // never exceeds the window bound, so it fits T.
  HWY_INLINE void Offer(const RowSweep& row, int x) const {
    const D d;
    const std::int32_t bestCost = row.best.cost[x];
    if (hn::AllFalse(d, hn::AndNot(hn::Gt(row.cost, hn::Set(d, static_cast<T>(bestCost))), row.active)))
      return;
    const auto [leastCost, leastKey] = Least(row.cost);
    if (leastCost == bestCost && leastKey >= row.best.key[x]) return;
    row.best.cost[x] = leastCost;
    row.best.key[x] = leastKey;
  }

  // The least (cost, scan key) of the active lanes.  Each lane's pair becomes
  // one number of twice the width, cost above key, so that a single reduction
  // finds both.
  HWY_INLINE std::pair<std::int32_t, std::int32_t> Least(V window) const {
    const hn::RebindToUnsigned<D> du;
    const hn::RepartitionToWide<decltype(du)> dw;
    const auto costs = hn::BitCast(du, hn::IfThenElse(active_, window, hn::Set(D(), hwy::LimitsMax<T>())));
    const auto keys = hn::BitCast(du, laneKey_);
#if HWY_TARGET == HWY_SCALAR
    const auto ranks = hn::ZipLower(dw, keys, costs);
#else
    const auto ranks = hn::Min(hn::ZipLower(dw, keys, costs), hn::ZipUpper(dw, keys, costs));
#endif
    const auto least = hn::GetLane(hn::MinOfLanes(dw, ranks));
    constexpr int kBits = 8 * sizeof(T);
    const auto lower = hwy::LimitsMax<hwy::MakeUnsigned<T>>();
    return {static_cast<std::int32_t>(least >> kBits), static_cast<std::int32_t>(least & lower)};
  }

  BlockBest RowBest(int y) const {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y - in_.firstRow) * in_.width;
    return {best_.cost + start, best_.key + start};
  }

  const SweepInput& in_;
  SweepPart part_;
  BlockBest best_;
  int oy_ = 0;
  int oxBase_ = 0;
  int colLo_ = 0;
  int colHi_ = -1;
  int fullLo_ = 0;
  int fullHi_ = -1;
  V laneKey_;    // scan key of each lane's candidate, the largest T if inactive
  V laneFirst_;  // first column the lane compares
  V laneSpan_;   // how many columns it compares, 0 if inactive
  hn::Mask<D> active_;
};

int SweepLanesImpl(int radius) {
  return static_cast<int>(NarrowSweep(radius) ? hn::Lanes(hn::ScalableTag<std::uint16_t>())
                                              : hn::Lanes(hn::ScalableTag<std::int32_t>()));
}

void SweepGroupImpl(const SweepInput& input, int group, SweepPart part, BlockBest best) {
  if (NarrowSweep(input.radius))
    GroupSweep<std::uint16_t>(input, group, part, best).Run();
  else
    GroupSweep<std::int32_t>(input, group, part, best).Run();
}

}  // namespace HWY_NAMESPACE
}  // namespace zorn
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zorn {

HWY_EXPORT(SweepLanesImpl);
HWY_EXPORT(SweepGroupImpl);

int SweepLanes(int radius) { return HWY_DYNAMIC_DISPATCH(SweepLanesImpl)(radius); }

void SweepGroup(const SweepInput& input, int group, SweepPart part, BlockBest best) {
  HWY_DYNAMIC_DISPATCH(SweepGroupImpl)(input, group, part, best);
}

}  // namespace zorn
#endif
