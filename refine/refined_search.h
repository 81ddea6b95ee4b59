#pragma once
// The refined depth search: the same area of offsets as the defined search,
// chosen by semi-global matching over census and colour costs, checked from
// the left view, filled from the background and fitted to fractions of a
// pixel.  Opt-in; its depths use the defined unit, so every file and view
// takes them unchanged.

#include <cstdint>
#include <vector>

#include "search/depth_search.h"
#include "state/working_state.h"

namespace zorn {

// What the refined search weighs; the defaults are the ones measured best on
// the real pairs (bench/refine_quality.cpp).
struct RefineParams {
  int censusWeight = 2;   // per differing census bit (9 x 7 window, 62 bits)
  int colourCap = 80;     // the defined pixel cost counts up to this much
  int p1 = 60;            // a neighbouring offset between neighbouring pixels
  int p2 = 180;           // any larger jump
  int p2Gamma = 32;       // the large jump costs p2 * g / (g + grey step); 0 keeps p2
  bool checkLeft = true;  // left-right consistency, failures filled from the background
  // Whether the offsets of the failures are filled too, or left unknown
  // (+inf); the depth map, which has no such value, is filled either way.
  bool fill = true;
  bool median = true;   // 3 x 3 median of the fitted offsets
  int warmupRows = 24;  // rows a thread's share starts below its first searched row
  int paths = 8;        // 8, or 5 (along the row and from below only)
  int stripRows = 32;   // rows decided together with eight paths
  int settleRows = 16;  // rows above a strip where the paths from above start
  // Horizontal offsets searched beyond either end of the area, each choice
  // then held to the area: a pixel whose truth lies at an end but whose
  // costs dip just outside it (fine texture sampled at whole pixels) is
  // drawn to the end instead of to a false match further in.
  int reachBeyond = 1;
  // Over an area of three rows, what each pixel's matching cost on a row
  // other than the middle one is charged: such a few rows stand for a
  // vertical offset of a fraction of a pixel (a rig's imperfect
  // rectification), and weighed alike they add ambiguity instead (on the
  // real pairs of bench/real_pairs_quality.cpp rows -1..+1 were worse than
  // row 0 on six scenes of seven at 0, level or better on six at 24).  Any
  // other area searches its rows as they are: two rows, or more, are where
  // the offsets really differ (a turned camera's residual keystone).
  int rowCost = 24;
  // Segments of the right frame whose checked offsets lie on a plane give
  // that plane to their stray and filled offsets (refine/segment_planes.h):
  // better on > 0.5 and > 1 px on every scene of bench/refine_quality.cpp,
  // but after the search, which it makes up to twice as long: asked for
  // apart.
  bool planes = false;
  // Near every jump of the offsets along a row, the offsets taken again as
  // their neighbourhood's median weighted by colour (refine/edge_snap.h):
  // the jumps move to the picture's edges.  It too needs every row
  // decided first, so it goes with the planes.
  bool edges = false;
};

// Searches rows FirstRow() .. LastRow() of the plan as SearchRows does: pump
// (when given) before each row in increasing order, CancelRequested set
// meanwhile stops before the next row, every row counted in the result is
// stored with its live grey pixels.  Once every one of them is done, the
// rows beyond them are stored too, without pumping: the refined search
// gives every row of the frame a depth.  `offsetX`, when given, receives the
// fitted horizontal offset of every right-frame pixel, W x H, top row first,
// +inf in rows a cancel left out.  `confidence`, when given, receives how
// sure each pixel's choice is, the same way round: 0 without depth (rows a
// cancel left out, pixels left unknown), 1 where filled from the background,
// up to 65535 where the best cost stands far below every other candidate's.
int RefineRows(WorkingState& state, const SearchPlan& plan, int threads, const SearchPump& pump = {},
               std::vector<float>* offsetX = nullptr, const RefineParams& params = {},
               std::vector<std::uint16_t>* confidence = nullptr);

}  // namespace zorn
