/*
 * Writes the depth map, or the right frame followed by a depth trailer, as a 24-bit BMP resized to
 * a chosen width. WriteBmpFile derives the output size from the frame's aspect, builds each axis's
 * source spans, then writes the header, the rows averaged over each span rectangle and, for
 * Picture3D, the trailer into an AtomicFile before committing it. The header's 32-bit fields pass
 * through WorkingState's ByteScratch, so an export writes to the state. Progress runs in two
 * halves: picture row j reports j/2, trailer row j reports height/2 + j/2.
 */
#include "files/bmp_export.h"

#include <climits>

#include "files/atomic_file.h"
#include "files/bmp_layout.h"

namespace zorn {
namespace {

using bmp::kHeaderBytes;

std::int64_t FileBytes(const OutputSize& size, ExportMode mode) {
  // For a 100 × 50 Picture3D output: 54 + 300 × 50 + 10 + 100 × 50 = 20064 bytes.
  const std::int64_t trailer =
      mode == ExportMode::Picture3D ? bmp::kTrailerHeadBytes + std::int64_t{size.width} * size.height : 0;
  return kHeaderBytes + size.pixelBytes() + trailer;
}

// The header, field by field; the 32-bit fields go through ByteScratch.
class HeaderWriter {
 public:
  HeaderWriter(WorkingState& state, AtomicFile& file) : state_(state), file_(file) {}
  void Bytes(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) file_.Put(b);
  }
  void Value(std::uint32_t value) {
    // Each Value fills ByteScratch and writes its four bytes before the next Value overwrites
    // them.
    PutBytes(state_, value);
    file_.Write(state_.ByteScratch, 4);
  }

 private:
  WorkingState& state_;
  AtomicFile& file_;
};

void WriteHeader(WorkingState& state, AtomicFile& file, const OutputSize& size) {
  HeaderWriter out(state, file);
  // Fits in 32 bits only because CheckOutputWidth has held the whole file under 4 GiB.
  const auto imageBytes = static_cast<std::uint32_t>(size.pixelBytes());
  out.Bytes({bmp::kSignature[0], bmp::kSignature[1]});
  // The declared file size covers header and pixels only; the depth trailer lies past it.
  out.Value(static_cast<std::uint32_t>(kHeaderBytes) + imageBytes);
  out.Bytes({0, 0, 0, 0});
  out.Value(static_cast<std::uint32_t>(kHeaderBytes));  // the pixels follow the header
  // The 40-byte info header follows; after width and height come 1 plane, 24 bits per pixel and
  // compression 0, then 16 zero bytes of resolution and colour counts, 54 bytes in all.
  out.Bytes({40, 0, 0, 0});
  out.Value(static_cast<std::uint32_t>(size.width));
  out.Value(static_cast<std::uint32_t>(size.height));
  out.Bytes({1, 0, 24, 0, 0, 0, 0, 0});
  out.Value(imageBytes);
  out.Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Signed averages over a source rectangle, written as their low 8 bits.
// At the frame's own width every rectangle is one pixel (and most are in a
// wider picture), whose value is its average: no division.
struct Rectangle {
  Span columns;
  Span rows;
  // Bounds are inclusive: columns 2..4 and rows 5..5 count 3.
  int Count() const { return (columns.last - columns.first + 1) * (rows.last - rows.first + 1); }
  bool OnePixel() const { return columns.first == columns.last && rows.first == rows.last; }
};

void AverageColour(const WorkingState& state, const Rectangle& r, std::uint8_t* bgr) {
  if (r.OnePixel()) {
    for (int c = 0; c < 3; ++c)
      bgr[c] = static_cast<std::uint8_t>(
          state.RightFrame[WorkingState::FrameIndex(r.columns.first, r.rows.first, c)]);
    return;
  }
  std::int32_t sums[3] = {0, 0, 0};
  for (int x = r.columns.first; x <= r.columns.last; ++x)
    for (int y = r.rows.first; y <= r.rows.last; ++y)
      for (int c = 0; c < 3; ++c) sums[c] += state.RightFrame[WorkingState::FrameIndex(x, y, c)];
  // The division truncates toward zero before the low 8 bits are kept.
  for (int c = 0; c < 3; ++c) bgr[c] = static_cast<std::uint8_t>(sums[c] / r.Count());
}

std::uint8_t AverageDepth(const WorkingState& state, const Rectangle& r) {
  if (r.OnePixel()) return static_cast<std::uint8_t>(state.Depth(r.columns.first, r.rows.first));
  std::int32_t sum = 0;
  for (int x = r.columns.first; x <= r.columns.last; ++x)
    for (int y = r.rows.first; y <= r.rows.last; ++y) sum += state.Depth(x, y);
  return static_cast<std::uint8_t>(sum / r.Count());
}

struct Resampling {
  OutputSize size;
  std::vector<Span> columns;
  std::vector<Span> rows;
};

void WritePicture(WorkingState& state, ExportMode mode, const Resampling& rs, AtomicFile& file,
                  ExportHooks& hooks) {
  // Zeroed once: only pixel bytes are overwritten, so every row's padding stays zero.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rs.size.rowBytes), 0);
  for (int j = 0; j < rs.size.height; ++j) {
    hooks.Progress(j / 2);
    for (int k = 0; k < rs.size.width; ++k) {
      const Rectangle r{rs.columns[k], rs.rows[j]};
      std::uint8_t* bgr = &row[static_cast<std::size_t>(k) * 3];
      if (mode == ExportMode::Picture3D)
        AverageColour(state, r, bgr);
      else
        bgr[0] = bgr[1] = bgr[2] = AverageDepth(state, r);
    }
    file.Write(row.data(), row.size());
  }
}

void WriteTrailer(WorkingState& state, const Resampling& rs, AtomicFile& file, ExportHooks& hooks) {
  file.Write(reinterpret_cast<const std::uint8_t*>(bmp::kTrailerMarker), sizeof bmp::kTrailerMarker);
  file.Put(bmp::kTrailerFormat);
  // Asked only after the whole picture; if it throws, nothing has been committed and an earlier
  // file stays as it was.
  file.Put(static_cast<std::uint8_t>(hooks.MaxDepth()));
  const int scale = state.FrameWidth / rs.size.width;
  // Frame 1920 wide into 640 gives 3; an output wider than the frame gives 0, stored as 1.
  file.Put(static_cast<std::uint8_t>(scale == 0 ? 1 : scale));
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(rs.size.width));
  for (int j = 0; j < rs.size.height; ++j) {
    hooks.Progress(rs.size.height / 2 + j / 2);
    for (int k = 0; k < rs.size.width; ++k) samples[k] = AverageDepth(state, {rs.columns[k], rs.rows[j]});
    file.Write(samples.data(), samples.size());
  }
}

}  // namespace

OutputSize OutputSizeFor(const WorkingState& state, int width) {
  OutputSize size;
  size.width = width;
  // 1080 × 640 / 1920 = 360.
  size.height = state.FrameHeight * width / state.FrameWidth;
  size.rowBytes = bmp::RowBytes(width);
  return size;
}

std::optional<std::string> CheckOutputWidth(const WorkingState& state, int width, ExportMode mode) {
  if (width < 1)
    return "ширина сохраняемой картинки должна быть не меньше 1, а задано " + std::to_string(width);
  const std::int64_t largestSide = std::max(state.FrameWidth, state.FrameHeight);
  // Bounding the longest side times the width keeps FrameHeight × width in OutputSizeFor within
  // int.
  if (largestSide * width > INT_MAX ||
      FileBytes(OutputSizeFor(state, width), mode) > std::int64_t{UINT32_MAX})
    return "ширина " + std::to_string(width) + " слишком велика: размер файла не уместится в 4 ГиБ";
  return std::nullopt;
}

// Names are UTF-8 and the rule counts characters: the lead bytes, since a
// character's other bytes are all of the form 10xxxxxx.
std::string FixSaveFileName(const std::string& name) {
  int characters = 0;
  for (auto at = name.rbegin(); at != name.rend(); ++at) {
    if ((static_cast<unsigned char>(*at) & 0xC0) == 0x80) continue;
    // "a.bmp" has its dot fourth from the end and stays; "ab.c" has 'a' there and gets ".bmp", as
    // do names shorter than four characters.
    if (++characters == 4) return *at == '.' ? name : name + ".bmp";
  }
  return name + ".bmp";
}

void PutBytes(WorkingState& state, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    const std::uint32_t unit = std::uint32_t{1} << (8 * i);
    // 0x00010203 leaves ByteScratch as 03 02 01 00, the little-endian order BMP uses.
    state.ByteScratch[i] = static_cast<std::uint8_t>(value / unit);
    value %= unit;
  }
}

std::vector<Span> ResampleSpans(int sourceExtent, int targetExtent) {
  // A target of zero or less gives no spans.
  std::vector<Span> spans(static_cast<std::size_t>(std::max(targetExtent, 0)));
  int previousLast = 0;
  for (int k = 0; k < targetExtent; ++k) {
    // Growing 2 to 4 gives {0,0} {0,0} {0,1} {1,1}; shrinking 6 to 3 gives {0,0} {1,2} {3,4}.
    const int last = sourceExtent * k / targetExtent;
    // Growing, neighbours share their boundary pixel; shrinking, each
    // output pixel starts just after the previous one's last.
    const int first = k == 0 ? 0 : (sourceExtent < targetExtent ? previousLast : previousLast + 1);
    spans[k] = {first, last};
    previousLast = last;
  }
  return spans;
}

void WriteBmpFile(WorkingState& state, ExportMode mode, int width, const std::string& path,
                  ExportHooks& hooks) {
  Resampling rs;
  rs.size = OutputSizeFor(state, width);
  rs.columns = ResampleSpans(state.FrameWidth, rs.size.width);
  rs.rows = ResampleSpans(state.FrameHeight, rs.size.height);
  // Opened only once the spans exist; a throw before Commit leaves any earlier file of that name
  // untouched.
  AtomicFile file(path);
  WriteHeader(state, file, rs.size);
  WritePicture(state, mode, rs, file, hooks);
  if (mode == ExportMode::Picture3D) WriteTrailer(state, rs, file, hooks);
  file.Commit();
}

}  // namespace zorn
