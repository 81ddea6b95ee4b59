/*
 * Picks the row search for a plan: the fast engine when asked for and able to handle the plan,
 * otherwise a literal search that hands each row to MatchRow.
 */
#include "search/depth_search.h"
#include "search/fast_engine.h"
#include "search/match_row.h"
#include "state/search_scratch.h"

namespace zorn {
namespace {

class LiteralRowSearch final : public RowSearch {
 public:
  LiteralRowSearch(WorkingState& state, const SearchPlan& plan)
      : state_(state), lease_(state), radius_(plan.radius), area_(plan.area), carried_(plan.area.farOffset) {}
  void Row(int y, Offset* chosen) override { MatchRow(state_, y, radius_, area_, carried_, chosen); }

 private:
  WorkingState& state_;
  SearchScratch lease_;  // CostCache is this search's while it lasts
  int radius_;
  SearchArea area_;
  // Starts at the far offset, and each Row call passes it in and takes back the last pixel's
  // choice, so rows feed one another in call order.
  Offset carried_;
};

}  // namespace

std::unique_ptr<RowSearch> MakeRowSearch(WorkingState& state, const SearchPlan& plan, Engine engine,
                                         int threads) {
  if (engine == Engine::Fast && FastEngineHandles(plan)) return MakeFastRowSearch(state, plan, {threads});
  return std::make_unique<LiteralRowSearch>(state, plan);
}

}  // namespace zorn
