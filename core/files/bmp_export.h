#pragma once
// The one writer of BMP files: the depth map, or the right frame with its
// depth behind the picture (3Dbmp), resized to a chosen width.  The layout
// is fixed byte for byte: earlier files and other programs rely on it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/working_state.h"

namespace zorn {

enum class ExportMode : std::uint8_t { DepthMap = 0, Picture3D = 1 };

struct OutputSize {
  int width = 0;
  int height = 0;
  std::int64_t rowBytes = 0;
  std::int64_t pixelBytes() const { return rowBytes * height; }
};

// Height follows the frame's aspect, multiplied first.  The width must have
// passed CheckOutputWidth.
OutputSize OutputSizeFor(const WorkingState& state, int width);

// Why a width cannot be written (in Russian), or nothing when it can.
std::optional<std::string> CheckOutputWidth(const WorkingState& state, int width, ExportMode mode);

// A name (UTF-8) whose fourth character from the end is not a dot gets ".bmp".
std::string FixSaveFileName(const std::string& name);

// Splits a 32-bit value into ByteScratch, lowest byte first.
void PutBytes(WorkingState& state, std::uint32_t value);

// The source pixels that output pixel k averages on one axis, bounds inclusive.
struct Span {
  int first;
  int last;
};
std::vector<Span> ResampleSpans(int sourceExtent, int targetExtent);

// What the writer asks of its caller while it works.
class ExportHooks {
 public:
  virtual ~ExportHooks() = default;
  // Called once per output row of each pass, before the row.
  virtual void Progress(int position) = 0;
  // The maximum-depth byte of the 3Dbmp trailer, asked for after the picture;
  // may throw ConvertError.
  virtual int MaxDepth() = 0;
};

// The hooks of a program without a window: no gauge, and the trailer's
// maximum depth known before the picture is written.
class FixedMaxDepth final : public ExportHooks {
 public:
  explicit FixedMaxDepth(int maxDepth) : maxDepth_(maxDepth) {}
  void Progress(int) override {}
  int MaxDepth() override { return maxDepth_; }

 private:
  int maxDepth_;
};

// Writes the file atomically; throws SaveError (and whatever the hooks throw)
// with any earlier file of that name left untouched.
void WriteBmpFile(WorkingState& state, ExportMode mode, int width, const std::string& path,
                  ExportHooks& hooks);

}  // namespace zorn
