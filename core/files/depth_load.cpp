#include "files/depth_load.h"

#include <algorithm>
#include <vector>

#include "frames/frame_store.h"
#include "view/depth_render.h"

namespace zorn {
namespace {

// Takes the file's size as the frame size; true when it differs from the old one.
bool TakeFileSize(WorkingState& state, const BmpReader& reader) {
  const bool changed = reader.Width() != state.FrameWidth || reader.Height() != state.FrameHeight;
  state.FrameWidth = reader.Width();
  state.FrameHeight = reader.Height();
  return changed;
}

// Stores one row of depth bytes, `stride` apart; returns the largest.
int StoreDepthRow(WorkingState& state, int y, const std::uint8_t* bytes, std::size_t stride) {
  int largest = 0;
  for (int x = 0; x < state.FrameWidth; ++x, bytes += stride) {
    state.Depth(x, y) = *bytes;
    largest = std::max<int>(largest, *bytes);
  }
  return largest;
}

int ReadDepthSamples(WorkingState& state, BmpReader& reader, const RowPump& pump) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(state.FrameWidth));
  int largest = 0;
  reader.SeekSamples();
  for (int y = 0; y < state.FrameHeight; ++y) {
    pump(y);
    reader.ReadSamples(samples.data(), samples.size());
    largest = std::max(largest, StoreDepthRow(state, y, samples.data(), 1));
  }
  return largest;
}

int ReadBlueAsDepth(WorkingState& state, BmpReader& reader, const RowPump& pump) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(state.FrameWidth) * 3);
  int largest = 0;
  for (int y = 0; y < state.FrameHeight; ++y) {
    pump(y);
    reader.ReadRow(row.data());
    largest = std::max(largest, StoreDepthRow(state, y, row.data(), 3));
  }
  return largest;
}

}  // namespace

// The gauge runs once over the three passes: rows, depths, painting.
DepthLoad TakePictureWithDepth(WorkingState& state, BmpReader& reader, int brightness,
                               DepthLoadHooks& hooks) {
  const BmpReader::Trailer trailer = reader.ProbeTrailer();
  const bool sizeChanged = TakeFileSize(state, reader);
  const int height = state.FrameHeight;
  hooks.Begin(height);
  ReadFrameRows(state, reader, Side::Right, [&](int y) { hooks.Progress(y / 3); });
  if (sizeChanged) SetupDepthBitmap(state, state.FrameWidth, height);
  hooks.PictureTaken(sizeChanged);
  if (trailer == BmpReader::Trailer::Truncated) return DepthLoad::DepthCut;
  if (trailer != BmpReader::Trailer::Valid) return DepthLoad::PictureOnly;
  const int largest = ReadDepthSamples(state, reader, [&](int y) { hooks.Progress(y / 3 + height / 3); });
  // A loaded picture of the same size keeps the user's contrast.
  const int contrast = hooks.DepthTaken(largest, sizeChanged, sizeChanged ? FittedContrast(largest) : 0);
  RenderDepthRows(state, brightness, contrast, [&](int y) { hooks.Progress(y / 3 + 2 * height / 3); });
  return DepthLoad::PictureAndDepth;
}

// The gauge runs once over the two passes: depths, painting.
void TakeDepthMap(WorkingState& state, BmpReader& reader, int brightness, DepthLoadHooks& hooks) {
  const bool sizeChanged = TakeFileSize(state, reader);
  const int height = state.FrameHeight;
  hooks.Begin(height);
  const int largest = ReadBlueAsDepth(state, reader, [&](int y) { hooks.Progress(y / 2); });
  if (sizeChanged) SetupDepthBitmap(state, state.FrameWidth, height);
  const int contrast = hooks.DepthTaken(largest, sizeChanged, FittedContrast(largest));
  RenderDepthRows(state, brightness, contrast, [&](int y) { hooks.Progress(y / 2 + height / 2); });
}

}  // namespace zorn
