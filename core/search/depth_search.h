#pragma once
// The depth search, row by row: an engine chooses the offsets of a row, and
// each choice becomes a depth and a live grey pixel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/search_area.h"
#include "state/working_state.h"

namespace zorn {

inline constexpr char kRefusalCaption[] = "Отмена";
inline const std::string kTooLongMessage =
    "Максимальное смещение превысило " + std::to_string(kLongestSearch + 1) + " точек";
inline constexpr char kEmptyMessage[] = "Ближнее смещение совпадает с дальним: область поиска пуста";

enum class Engine { Fast, Literal };

// Length D of the search area: the distance of the near offset from the far
// one.  Any far and near values are judged without overflow.
int SearchLength(Offset farOffset, Offset nearOffset);

// What a search is asked for, as the window's controls or the command line
// give it.
struct SearchParams {
  Offset farOffset;
  Offset nearOffset;
  int radius = kDefaultRadius;  // R
  int brightness = 0;           // B: shapes the live grey pixels only
  // Paints every depth into the depth picture as it is found, for the
  // window to show; a program that shows no picture leaves it black.
  bool livePicture = true;
};

// Values fixed when a search starts.
struct SearchPlan {
  SearchArea area;
  int length = 0;      // D
  int contrast = 0;    // K = 255 / D, for the live pixels
  int brightness = 0;  // B
  int radius = 0;      // R
  bool livePicture = true;
  // Why the area cannot be searched, in Russian; empty when it can.
  std::string refusal;
  // Rows searched, counted from the bottom: radius .. FrameHeight - radius - 2.
  int FirstRow() const { return radius; }
  int LastRow(const WorkingState& state) const { return state.FrameHeight - radius - 2; }
};

// Plans a search of the state's frames, or says in the plan's refusal why
// there is none to make: the one judgement of every search, whoever asks.
SearchPlan PlanSearch(const WorkingState& state, const SearchParams& params);

// Reports each row before its work, as every long loop does.  The depths of
// searched rows are held back and stored a band at a time (the map keeps
// columns, a row is a write per pixel with a 6 KiB stride); a pump that lets
// other code read the depth map calls `publish` first, which stores every
// row searched so far.
using SearchPump = std::function<void(int row, const std::function<void()>& publish)>;

// Searches the planned rows in increasing order, pump(y) before row y (when
// given); a CancelRequested set meanwhile stops the search before the next
// row.  Returns the number of rows searched; all of them are stored.
// `offsetX`, when given, receives the horizontal offset chosen at every
// right-frame pixel, W x H, top row first, +inf in rows not searched: the
// depths say how far a choice lies from the far offset, not which one it was.
int SearchRows(WorkingState& state, const SearchPlan& plan, Engine engine, int threads,
               const SearchPump& pump = {}, std::vector<float>* offsetX = nullptr);

// Chooses the offsets of searched rows, asked in increasing order.
class RowSearch {
 public:
  virtual ~RowSearch() = default;
  virtual void Row(int y, Offset* chosen) = 0;
};

std::unique_ptr<RowSearch> MakeRowSearch(WorkingState& state, const SearchPlan& plan, Engine engine,
                                         int threads);

// One search: the carried offset starts at the far offset, so pixels that no
// candidate has won yet count as far as the far feature.
class AreaDepths;

class DepthSearch {
 public:
  // `offsetX` (when given) holds W x H values, top row first; each searched
  // row's chosen horizontal offsets go into it.
  DepthSearch(WorkingState& state, const SearchPlan& plan, Engine engine, int threads,
              std::vector<float>* offsetX = nullptr);
  // Stores the rows still held: none searched is lost, however the search ends.
  ~DepthSearch();
  // Searches row y and paints its grey pixels; its depths are held until
  // Publish or until a band is full.  Rows in increasing order.
  void SearchRow(int y);
  // Stores the depths of every row searched so far.
  void Publish();

 private:
  void HoldRow(int y);

  WorkingState& state_;
  std::unique_ptr<RowSearch> rows_;
  std::unique_ptr<AreaDepths> depths_;
  std::vector<Offset> chosen_;
  std::vector<float>* offsetX_;
  bool livePicture_;
  std::vector<std::int32_t> held_;  // [row - heldFirst_][x]
  int heldFirst_ = 0;
  int heldCount_ = 0;
};

}  // namespace zorn
