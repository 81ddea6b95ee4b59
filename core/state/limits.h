#pragma once
// Every limit of the program, once.  Arrays, loops, validations and help
// texts take them from here; the asserts tie the ones that depend on each
// other, so that changing one cannot leave another quietly wrong.

namespace zorn {

// The largest frame, and so the capacity of every fixed array.
inline constexpr int kMaxWidth = 2048;
inline constexpr int kMaxHeight = 1536;

// The window is (2R + 1) pixels square.
inline constexpr int kMinRadius = 0;
inline constexpr int kMaxRadius = 20;
inline constexpr int kDefaultRadius = 3;
static_assert(kMinRadius <= kDefaultRadius && kDefaultRadius <= kMaxRadius);

// The longest search area admitted: a length of 149 or more is refused.
inline constexpr int kLongestSearch = 148;
// Candidates per axis that the column cache has room for: a length of 148
// spans at most 149 on one axis.
inline constexpr int kMaxCandidates = 150;
static_assert(kMaxCandidates >= kLongestSearch + 1);

// The costliest pixel pair: channels 0..255, one green difference and two
// differences against it.
inline constexpr int kMaxChannel = 255;
inline constexpr int kMaxPixelCost = kMaxChannel + 2 * (2 * kMaxChannel);
static_assert(kMaxPixelCost == 1275);

// A window column that cannot be compared costs more per pixel than any
// colour difference; at the largest radius its cost still fits the signed
// 16-bit entries of the column cache.
inline constexpr int kPenaltyPerPixel = 768;
static_assert(kPenaltyPerPixel > 3 * kMaxChannel);
static_assert((2 * kMaxRadius + 1) * kPenaltyPerPixel <= 32767);

}  // namespace zorn
