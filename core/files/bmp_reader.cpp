#include "files/bmp_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/bmp_layout.h"
#include "state/errors.h"
#include "state/sizes.h"
#include "state/working_state.h"

namespace zorn {
namespace {

using bmp::kHeaderBytes;
using bmp::kTrailerHeadBytes;

std::int32_t Int32At(const std::uint8_t* b) {
  const std::uint32_t v =
      std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  return static_cast<std::int32_t>(v);
}
std::uint16_t UInt16At(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

}  // namespace

BmpReader::Status BmpReader::Refuse(std::string reason) {
  reason_ = std::move(reason);
  file_.reset();
  return Status::Refused;
}

BmpReader::Status BmpReader::Open(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Refuse(SystemReason(errno));
  if (S_ISDIR(info.st_mode)) return Refuse(SystemReason(EISDIR));
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return Refuse(SystemReason(errno));
  fileSize_ = static_cast<long long>(info.st_size);

  std::uint8_t header[kHeaderBytes];
  if (fileSize_ < kHeaderBytes || !ReadAt(0, header, sizeof header))
    return Refuse("файл слишком короткий для заголовка BMP (" + std::to_string(fileSize_) +
                  " байт, нужно не меньше " + std::to_string(kHeaderBytes) + ")");
  if (std::memcmp(header, bmp::kSignature, sizeof bmp::kSignature) != 0)
    return Refuse("это не файл BMP (нет подписи «BM»)");

  const std::int32_t infoSize = Int32At(header + 14);
  const int bitCount = UInt16At(header + 28);
  const std::int32_t compression = Int32At(header + 30);
  if (infoSize < 40)
    return Refuse("заголовок BMP устаревшего формата (" + std::to_string(infoSize) +
                  " байт) не поддерживается");
  if (bitCount != 24 || compression != 0)
    return Refuse("поддерживаются только несжатые 24-битные BMP, а в файле " + std::to_string(bitCount) +
                  " бит на точку" + (compression != 0 ? ", сжатие " + std::to_string(compression) : ""));

  width_ = Int32At(header + 18);
  height_ = Int32At(header + 22);
  if (width_ < 1 || height_ < 1)
    return Refuse("ширина и высота должны быть не меньше 1, а в файле " + SizeText(width_, height_));
  if (width_ > kMaxWidth || height_ > kMaxHeight) {
    reason_ = TooLargeReason(width_, height_);
    file_.reset();
    return Status::TooLarge;
  }

  // Some writers leave the pixel-data offset 0; the pixels of such a file
  // follow the 54-byte header, where the offset cannot point into.
  dataOffset_ = std::max<long long>(static_cast<std::uint32_t>(Int32At(header + 10)), kHeaderBytes);
  // The padding after the last row holds no pixel: a file cut just before it
  // is still whole.
  const long long needed = TrailerOffset() - bmp::RowBytes(width_) + 3LL * width_;
  if (fileSize_ < needed)
    return Refuse("файл короче, чем обещает его заголовок (" + std::to_string(fileSize_) + " байт вместо " +
                  std::to_string(needed) + ")");
  if (std::fseek(file_.get(), static_cast<long>(dataOffset_), SEEK_SET) != 0)
    return Refuse(SystemReason(errno));
  return Status::Ok;
}

long long BmpReader::TrailerOffset() const { return dataOffset_ + bmp::RowBytes(width_) * height_; }

bool BmpReader::ReadAt(long long offset, std::uint8_t* bytes, std::size_t count) {
  return std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(bytes, 1, count, file_.get()) == count;
}

void BmpReader::ReadRow(std::uint8_t* bgr) {
  // Open() has checked that every pixel is in the file (the last row's
  // padding may be missing); a read that still comes up short (the file
  // shrank meanwhile) leaves zeros rather than garbage.
  const std::size_t pixelBytes = static_cast<std::size_t>(width_) * 3;
  const std::size_t got = std::fread(bgr, 1, pixelBytes, file_.get());
  if (got < pixelBytes) {
    std::memset(bgr + got, 0, pixelBytes - got);
    return;
  }
  const auto paddingBytes = static_cast<std::size_t>(bmp::RowBytes(width_)) - pixelBytes;
  for (std::size_t i = 0; i < paddingBytes; ++i) std::getc(file_.get());
}

std::size_t BmpReader::RowStride() const { return static_cast<std::size_t>(bmp::RowBytes(width_)); }

// Large reads go past the stream's buffer straight into the rows.  A short
// read leaves zeros, as ReadRow() does; the last row's padding may be
// missing from a file that is still whole.
void BmpReader::ReadRows(std::uint8_t* bgr, int count, std::size_t stride) {
  if (stride != RowStride()) return FrameSource::ReadRows(bgr, count, stride);
  const std::size_t bytes = stride * static_cast<std::size_t>(count);
  const std::size_t got = std::fread(bgr, 1, bytes, file_.get());
  if (got < bytes) std::memset(bgr + got, 0, bytes - got);
}

// Whatever follows the last row is a trailer cut short when it agrees with
// the start of one as far as it goes, wherever it stops: in the marker, the
// format number, the two bytes after it or the samples.  Bytes that differ
// from the marker or the format number are no trailer at all.
BmpReader::Trailer BmpReader::ProbeTrailer() {
  const long long here = std::ftell(file_.get());
  const long long available = fileSize_ - TrailerOffset();
  if (available <= 0) return Trailer::None;
  constexpr std::size_t kMarkerBytes = sizeof bmp::kTrailerMarker;
  std::uint8_t start[kMarkerBytes + 1];
  const auto compared = static_cast<std::size_t>(std::min<long long>(available, sizeof start));
  const bool agrees = ReadAt(TrailerOffset(), start, compared) &&
                      std::memcmp(start, bmp::kTrailerMarker, std::min(compared, kMarkerBytes)) == 0 &&
                      (compared <= kMarkerBytes || start[kMarkerBytes] == bmp::kTrailerFormat);
  std::fseek(file_.get(), static_cast<long>(here), SEEK_SET);
  if (!agrees) return Trailer::None;
  const long long whole = kTrailerHeadBytes + static_cast<long long>(width_) * height_;
  if (available >= whole) return Trailer::Valid;
  reason_ = "глубина в файле обрывается: за картинкой " + std::to_string(available) + " байт вместо " +
            std::to_string(whole) + " (" + std::to_string(kTrailerHeadBytes) + " байт заголовка глубины и " +
            SizeText(width_, height_) + " байт глубины)";
  return Trailer::Truncated;
}

void BmpReader::SeekSamples() {
  std::fseek(file_.get(), static_cast<long>(TrailerOffset() + kTrailerHeadBytes), SEEK_SET);
}

void BmpReader::ReadSamples(std::uint8_t* samples, std::size_t count) {
  const std::size_t got = std::fread(samples, 1, count, file_.get());
  if (got < count) std::memset(samples + got, 0, count - got);
}

}  // namespace zorn
