/*
 * Fills the working state's depth map from an opened BMP reader, either from the trailer's samples
 * or from each pixel's blue byte. It calls pump(y) before each row and returns the largest depth
 * so the caller can fit the contrast.
 */
#include "files/depth_load.h"

#include <algorithm>
#include <vector>

namespace zorn {

int ReadDepthSamples(WorkingState& state, BmpReader& reader, const RowPump& pump) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(state.FrameWidth));
  int largest = 0;
  reader.SeekSamples();
  for (int y = 0; y < state.FrameHeight; ++y) {
    pump(y);
    reader.ReadSamples(samples.data(), samples.size());
    for (int x = 0; x < state.FrameWidth; ++x) {
      state.Depth(x, y) = samples[x];
      largest = std::max<int>(largest, samples[x]);
    }
  }
  return largest;
}

int ReadBlueAsDepth(WorkingState& state, BmpReader& reader, const RowPump& pump) {
  std::vector<std::uint8_t> row(reader.RowBytes());
  int largest = 0;
  for (int y = 0; y < state.FrameHeight; ++y) {
    pump(y);
    reader.ReadRow(row.data());
    for (int x = 0; x < state.FrameWidth; ++x) {
      // Each row holds blue, green, red triples, so x * 3 is pixel x's blue byte.
      state.Depth(x, y) = row[x * 3];
      largest = std::max<int>(largest, row[x * 3]);
    }
  }
  return largest;
}

}  // namespace zorn
