#pragma once
// Slanted and smooth surfaces: the right frame cut into segments of like
// colour, a plane fitted robustly to the checked offsets of each, and the
// offsets that stray from a well-supported plane (or were only filled)
// taken from it.  Semi-global matching favours fronto-parallel steps; a
// segment of one surface holds one plane.

#include <cstdint>
#include <span>
#include <vector>

#include "refine/refine_planes.h"

namespace zorn::refine {

struct PlaneParams {
  int cell = 14;               // the segments' spacing in pixels
  int compactness = 12;        // how much a pixel's distance weighs against its colour
  int iterations = 4;          // rounds of assigning pixels and moving the centres
  float inlier = 0.7f;         // a checked offset this close to the plane supports it
  double leastSupport = 0.85;  // the share of a segment's checked offsets a plane needs
  int leastChecked = 40;       // checked offsets a segment needs for a plane at all
};

// Labels of the segments, W x H, [y][x] with y counted from the bottom.
std::vector<std::int32_t> Segments(const FramePlanes& right, const PlaneParams& params);

// `fitted` and `checked` are [y][x] (y from the bottom); each offset a
// segment's plane replaces is held within low .. high and marked in
// `replaced`.  Deterministic: the same frame gives the same offsets.
void FitSegmentPlanes(const FramePlanes& right, std::span<float> fitted,
                      std::span<const std::uint8_t> checked, float low, float high,
                      std::vector<std::uint8_t>& replaced, const PlaneParams& params = {});

}  // namespace zorn::refine
