/*
 * Copies rows between the BMP reader and the working state's 16-bit frame arrays, and clears depth
 * rows. It also packs a frame into 32-bit words for display. Rows are stored bottom first, as the
 * reader delivers them, and FramePicture flips them to top-down.
 */
#include "frames/frame_store.h"

namespace zorn {

namespace {

void StoreFrameRow(WorkingState& state, Side which, int y, const std::uint8_t* row) {
  std::int16_t* frame = which == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
  for (int x = 0; x < state.FrameWidth; ++x)
    for (int c = 0; c < 3; ++c) frame[WorkingState::FrameIndex(x, y, c)] = row[x * 3 + c];
}

}  // namespace

void ReadFrameRows(WorkingState& state, BmpReader& reader, Side which, const RowPump& pump) {
  std::vector<std::uint8_t> row(reader.RowBytes());
  for (int y = 0; y < state.FrameHeight; ++y) {
    pump(y);
    reader.ReadRow(row.data());
    StoreFrameRow(state, which, y, row.data());
  }
}

void ClearDepthRow(WorkingState& state, int y) {
  for (int x = 0; x < state.FrameWidth; ++x) {
    state.Depth(x, y) = 0;
    PutDepthPixel(state, x, y, 0);
  }
}

std::vector<std::uint32_t> FramePicture(const WorkingState& state, Side which) {
  const std::int16_t* frame = which == Side::Left ? state.LeftFrame.get() : state.RightFrame.get();
  const int w = state.FrameWidth;
  const int h = state.FrameHeight;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = WorkingState::FrameIndex(x, y, 0);
      // & 0xFF keeps only the low byte of each 16-bit sample.
      const auto channel = [&](int c) { return static_cast<std::uint32_t>(frame[at + c] & 0xFF); };
      // Stored row y becomes output row h - 1 - y. Channels 0, 1 and 2 (blue, green, red) land in
      // bits 0, 8 and 16.
      words[static_cast<std::size_t>(h - 1 - y) * w + x] =
          channel(0) | channel(1) << 8 | channel(2) << 16;
    }
  return words;
}

}  // namespace zorn
