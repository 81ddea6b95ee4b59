#include "frames/frame_store.h"

#include <algorithm>
#include <memory>

namespace zorn {
namespace {

// Files store rows, the frames store columns.  Moving a band of rows at a
// time turns a write per pixel with a 9 KiB stride into short runs.
constexpr int kBandRows = 32;

// Calls work(first, count) for each band of rows of the frame, after pump(y)
// for each of its rows.
template <typename Work>
void ForEachBand(const WorkingState& state, const RowPump& pump, Work work) {
  for (int first = 0; first < state.FrameHeight; first += kBandRows) {
    const int count = std::min(kBandRows, state.FrameHeight - first);
    if (pump)
      for (int y = first; y < first + count; ++y) pump(y);
    work(first, count);
  }
}

std::int16_t* FrameOf(WorkingState& state, Side which) {
  return which == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
}

// Stores `count` rows (bottom row first, `rowBytes` apart) as frame rows
// first .. first + count - 1.
void StoreBand(WorkingState& state, Side which, int first, int count, const std::uint8_t* rows,
               std::size_t rowBytes) {
  std::int16_t* frame = FrameOf(state, which);
  for (int x = 0; x < state.FrameWidth; ++x) {
    std::int16_t* column = frame + WorkingState::FrameIndex(x, first, 0);
    const std::uint8_t* pixel = rows + static_cast<std::size_t>(x) * 3;
    for (int r = 0; r < count; ++r, pixel += rowBytes)
      for (int c = 0; c < 3; ++c) *column++ = pixel[c];
  }
}

// The depth picture is black from its setup; only the depths are left.
void ClearDepthRows(WorkingState& state, int first, int count) {
  for (int x = 0; x < state.FrameWidth; ++x) std::fill_n(&state.Depth(x, first), count, 0);
}

}  // namespace

void TakeFrame(WorkingState& state, FrameSource& source, Side which, const RowPump& pump) {
  state.FrameWidth = source.Width();
  state.FrameHeight = source.Height();
  ReadFrameRows(state, source, which, pump);
}

void ReadFrameRows(WorkingState& state, FrameSource& source, Side which, const RowPump& pump) {
  const std::size_t stride = source.RowStride();
  // Not zeroed: every byte StoreBand looks at is read first.
  const std::unique_ptr<std::uint8_t[]> band(new std::uint8_t[stride * kBandRows]);
  ForEachBand(state, pump, [&](int first, int count) {
    source.ReadRows(band.get(), count, stride);
    StoreBand(state, which, first, count, band.get(), stride);
  });
  (which == Side::Left ? state.LeftSize : state.RightSize) = {state.FrameWidth, state.FrameHeight};
}

void ClearDepthMap(WorkingState& state, const RowPump& pump) {
  SetupDepthBitmap(state, state.FrameWidth, state.FrameHeight);
  ForEachBand(state, pump, [&](int first, int count) { ClearDepthRows(state, first, count); });
}

std::vector<std::uint32_t> FramePicture(const WorkingState& state, Side which) {
  const std::int16_t* frame = which == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
  const int w = state.FrameWidth;
  const int h = state.FrameHeight;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * h);
  // Column by column within each band: short runs on both sides instead of
  // a long stride on one.
  ForEachBand(state, {}, [&](int first, int count) {
    for (int x = 0; x < w; ++x) {
      const std::int16_t* pixel = frame + WorkingState::FrameIndex(x, first, 0);
      for (int y = first; y < first + count; ++y, pixel += 3)
        words[static_cast<std::size_t>(h - 1 - y) * w + x] =
            static_cast<std::uint32_t>(pixel[0] & 0xFF) | static_cast<std::uint32_t>(pixel[1] & 0xFF) << 8 |
            static_cast<std::uint32_t>(pixel[2] & 0xFF) << 16;
    }
  });
  return words;
}

}  // namespace zorn
