#pragma once
// Where a frame comes from: an opened picture of any format that hands out
// its rows.  The frame loading reads through this and nothing else, so a new
// format needs only a source of its own.

#include <cstddef>
#include <cstdint>

namespace zorn {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Fills Width() x 3 bytes (blue, green, red) with the next row, bottom row first.
  virtual void ReadRow(std::uint8_t* bgr) = 0;
  // How far apart ReadRows() likes its rows: a source that keeps padded rows
  // reads them straight in at its own stride.
  virtual std::size_t RowStride() const { return static_cast<std::size_t>(Width()) * 3; }
  // Reads the next `count` rows `stride` bytes apart (at least Width() x 3);
  // what lies between the rows is unspecified.
  virtual void ReadRows(std::uint8_t* bgr, int count, std::size_t stride) {
    for (int r = 0; r < count; ++r) ReadRow(bgr + stride * static_cast<std::size_t>(r));
  }
};

}  // namespace zorn
