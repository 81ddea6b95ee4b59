#pragma once
// Where a frame comes from: an opened picture of any format that hands out
// its rows.  The frame loading reads through this and nothing else, so a new
// format needs only a source of its own.

#include <cstdint>

namespace zorn {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Fills Width() x 3 bytes (blue, green, red) with the next row, bottom row first.
  virtual void ReadRow(std::uint8_t* bgr) = 0;
};

}  // namespace zorn
