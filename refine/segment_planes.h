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
  // Adjacent segments whose mean colours lie this close (the distance over
  // the three colour planes) join one region, fitted before the segments.
  double alike = 10;
  // A region's plane takes a checked offset only this close to it: farther
  // off lies another surface of the same colour.
  float regionReach = 2.0f;
  // A region's plane takes an offset only where it holds around it: within
  // this many pixels at least localSupport of the region's checked offsets
  // lie on it.  A large region's plane may be a pixel off in a part of it.
  int regionAround = 10;
  double localSupport = 0.5;
};

// Labels of the segments, W x H, [y][x] with y counted from the bottom.
std::vector<std::int32_t> Segments(const FramePlanes& right, const PlaneParams& params);

// Labels of the regions: segments joined to their neighbours of like mean
// colour (`count` segments; a region is labelled by its lowest segment).
std::vector<std::int32_t> Regions(const FramePlanes& right, const std::vector<std::int32_t>& segments,
                                  std::int32_t count, double alike);

// `fitted` and `checked` are [y][x] (y from the bottom).  First each
// region's plane, then each segment's, replaces the offsets that stray from
// it; each offset replaced is held within low .. high and marked in
// `replaced`.  Deterministic: the same frame gives the same offsets.
void FitSegmentPlanes(const FramePlanes& right, std::span<float> fitted,
                      std::span<const std::uint8_t> checked, float low, float high,
                      std::vector<std::uint8_t>& replaced, const PlaneParams& params = {});

}  // namespace zorn::refine
