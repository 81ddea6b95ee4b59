#pragma once
// The one reader of BMP files: frames, pictures with depth and depth maps all
// come through here.  Open() checks everything it can before a single pixel
// is taken, so a refused file never changes the working state.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "frames/frame_source.h"

namespace zorn {

class BmpReader final : public FrameSource {
 public:
  enum class Status {
    Ok,        // every row is there; read on
    TooLarge,  // a well-formed header, but beyond 2048 x 1536: nothing is taken
    Refused,   // unusable; Reason() says why
  };
  enum class Trailer {
    None,       // no depth trailer, or a wrong marker or format number
    Valid,      // marker, format 1 and every depth sample are there
    Truncated,  // agrees with a trailer as far as it goes, but stops before the last sample
  };

  Status Open(const std::string& path);
  const std::string& Reason() const { return reason_; }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Reads the next row, bottom row first; the padding is passed over.
  void ReadRow(std::uint8_t* bgr) override;
  // The rows as stored, padding and all.
  std::size_t RowStride() const override;
  // At the stored stride, all the rows in one read.
  void ReadRows(std::uint8_t* bgr, int count, std::size_t stride) override;

  // Looks for the depth trailer behind the last row without moving on.
  Trailer ProbeTrailer();
  // Positions the reader at the first depth sample of a valid trailer.
  void SeekSamples();
  void ReadSamples(std::uint8_t* samples, std::size_t count);

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  Status Refuse(std::string reason);
  bool ReadAt(long long offset, std::uint8_t* bytes, std::size_t count);
  long long TrailerOffset() const;

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string reason_;
  long long fileSize_ = 0;
  long long dataOffset_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace zorn
