#pragma once
// The turn of the camera between two hand-held shots.  A second shot taken
// after turning the camera (yaw, pitch, roll) and zooming a little shows the
// scene through a homography K' R K^-1 of the first camera's view, on top of
// the parallax; the parallax is horizontal in a level pair, so the turn is
// what makes the rows disagree.  It is found from the matches' vertical
// offsets alone, and the left frame warped back by it keeps its horizontal
// parallax: the right frame and its depth map keep their coordinates.

#include <vector>

#include <opencv2/core.hpp>

#include "pair_matches.h"

namespace zorn {

struct CameraTurn {
  // Degrees about the vertical, the horizontal and the viewing axis, and
  // the left focal length over the right one.
  double yaw = 0, pitch = 0, roll = 0, zoom = 1;
  // Rows (pixels) the camera moved up between the shots: no part of the map.
  double shift = 0;
  // Frame pixels (x from the left, y up from the bottom row) of the left
  // frame to where the right camera's turn would have put them.
  cv::Matx33d Map(int width, int height, double focal) const;
};

// The focal length assumed for a frame with no other word on it, in pixels:
// a normal lens, as wide as the frame.
double AssumedFocal(int width, int height);

// The turn (and shift) that puts the left points of the matches on the rows
// of their right points, robust to a share of wrong matches; `residual` receives the
// median vertical miss left over, in pixels.
CameraTurn FitTurn(const std::vector<PointPair>& pairs, int width, int height, double focal,
                   double& residual);

// How far (pixels) the turn moves a frame point vertically, at most over
// the frame's corners and edges' middles, less what it moves the centre: the
// rows' disagreement across the frame that the turn explains.
double VerticalReach(const CameraTurn& turn, int width, int height, double focal);

}  // namespace zorn
