#include "photo/photo_file.h"

#include <tbb/parallel_invoke.h>
#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <variant>

#include "files/image_kind.h"
#include "files/jpeg_segments.h"
#include "files/mpo_index.h"
#include "state/errors.h"
#include "state/sizes.h"
#include "state/working_state.h"

namespace zorn {
namespace {

// Beyond these a file is not a photograph we could ever show: Qt's own
// allocation limit (256 MiB) is 64 megapixels of 32-bit pixels.
constexpr long long kLargestPhotoFile = 256LL << 20;
constexpr long long kLargestPhotoPixels = 64LL << 20;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::variant<QByteArray, std::string> ReadWhole(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return SystemReason(errno);
  const long long size = std::ftell(file.get());
  if (size < 0) return SystemReason(errno);
  if (size > kLargestPhotoFile)
    return "файл больше " + std::to_string(kLargestPhotoFile >> 20) + " МиБ, это не снимок";
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  std::rewind(file.get());
  if (std::fread(bytes.data(), 1, static_cast<std::size_t>(size), file.get()) !=
      static_cast<std::size_t>(size))
    return std::string("файл не дочитан до конца");
  return bytes;
}

Bytes View(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

const char* FormatName(ImageKind kind) {
  switch (kind) {
    case ImageKind::Jpeg:
      return "JPEG";
    case ImageKind::Png:
      return "PNG";
    case ImageKind::Tiff:
      return "TIFF";
    case ImageKind::WebP:
      return "WebP";
    default:
      return "BMP";
  }
}

QByteArray QtFormat(ImageKind kind) { return QByteArray(FormatName(kind)).toLower(); }

std::string DecodeFailure(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::UnsupportedFormatError:
      return "нет модуля Qt, читающего этот формат (пакет qt6-image-formats-plugins)";
    case QImageReader::InvalidDataError:
      return "данные изображения испорчены или обрываются";
    case QImageReader::DeviceError:
      return "ошибка чтения";
    default:
      return "изображение не декодируется";
  }
}

using Decoded = std::variant<QImage, std::string>;
using Views = std::variant<std::vector<QImage>, std::string>;

// An empty picture of `size` and `format` in memory cut from huge pages, for
// a decoder to fill: on a virtual machine the first touch of small pages
// costs more than the decoding itself (a 4000 x 3000 JPEG decoded in 190 ms
// into Qt's own memory, in 60 ms into this).  A null picture, which the
// decoder replaces with its own, where there is no such memory.
QImage OnHugePages(QSize size, QImage::Format format) {
  if (!size.isValid() || format == QImage::Format_Invalid) return {};
  const qsizetype bitsPerLine =
      static_cast<qsizetype>(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype bytesPerLine = (bitsPerLine + 31) / 32 * 4;  // Qt's own rows: whole 32-bit words
  try {
    const ZeroedBlock zeroed = AllocateZeroedBytes(static_cast<std::size_t>(bytesPerLine) * size.height());
    return QImage(
        static_cast<uchar*>(zeroed.array), size.width(), size.height(), bytesPerLine, format,
        [](void* block) { std::free(block); }, zeroed.block);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

Decoded Decode(const QByteArray& bytes, ImageKind kind) {
  const std::string format = FormatName(kind);
  // A JPEG decoder fills a cut file with grey and reports success.
  if (kind == ImageKind::Jpeg && !JpegIsComplete(View(bytes)))
    return "файл " + format + " обрывается: нет маркера конца изображения";
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, QtFormat(kind));
  // The format is known from the file's first bytes; asked to guess, Qt
  // would first load every image plugin it has (some ten libraries) to ask
  // each whether it reads these bytes.
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kLargestPhotoPixels)
    return "изображение " + SizeText(size.width(), size.height()) + " больше " +
           std::to_string(kLargestPhotoPixels >> 20) + " мегапикселей";
  QImage image = OnHugePages(size, reader.imageFormat());
  if (!reader.read(&image)) return "файл " + format + " не читается: " + DecodeFailure(reader.error());
  // Qt scales 32-bit pictures only: a picture of three bytes a pixel is
  // turned to 32 bits, scaled and turned back, and a JPEG comes as 32 bits
  // already.  Such a picture keeps its bits until after any scaling
  // (TakeViews), which then is the same pixels for a fraction of the time
  // (a 4000 x 3000 JPEG: 45 against 350 ms).
  if (image.format() == QImage::Format_RGB32) return image;
  return image.convertToFormat(QImage::Format_BGR888);
}

// One image of an MPO, decoded in place.
Decoded DecodeRange(const QByteArray& file, const ByteRange& range) {
  return Decode(QByteArray::fromRawData(file.constData() + range.offset, static_cast<qsizetype>(range.size)),
                ImageKind::Jpeg);
}

Views SplitPicture(const QImage& picture, Split split) {
  const int half = picture.width() / 2;
  if (half < 1) return "картинку шириной " + std::to_string(picture.width()) + " не разделить на два кадра";
  const QImage leftHalf = picture.copy(0, 0, half, picture.height());
  const QImage rightHalf = picture.copy(picture.width() - half, 0, half, picture.height());
  if (split == Split::Cross) return std::vector<QImage>{rightHalf, leftHalf};
  return std::vector<QImage>{leftHalf, rightHalf};
}

QSize LargestView(const std::vector<QImage>& views) {
  QSize largest(0, 0);
  for (const QImage& v : views) largest = largest.expandedTo(v.size());
  return largest;
}

// Scales every view by one factor, so that the largest fits the largest frame.
Scaling FitViews(std::vector<QImage>& views) {
  const QSize largest = LargestView(views);
  const double factor = std::min(static_cast<double>(kMaxWidth) / largest.width(),
                                 static_cast<double>(kMaxHeight) / largest.height());
  Scaling scaling{views[0].width(), views[0].height(), 0, 0};
  for (QImage& v : views) {
    const int width = std::clamp(static_cast<int>(std::lround(v.width() * factor)), 1, kMaxWidth);
    const int height = std::clamp(static_cast<int>(std::lround(v.height() * factor)), 1, kMaxHeight);
    v = v.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  scaling.toWidth = views[0].width();
  scaling.toHeight = views[0].height();
  return scaling;
}

// A .jps file without a descriptor is still a JPS: many writers add none.
bool NamedJps(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot != std::string::npos &&
         QString::fromStdString(path.substr(dot)).compare(".jps", Qt::CaseInsensitive) == 0;
}

// The BMP's rows as a picture, for splitting; the reader has checked them all.
QImage BmpPicture(BmpReader& reader) {
  QImage picture(reader.Width(), reader.Height(), QImage::Format_BGR888);
  for (int y = 0; y < reader.Height(); ++y) reader.ReadRow(picture.scanLine(reader.Height() - 1 - y));
  return picture;
}

Views Collect(std::vector<Decoded> decoded) {
  std::vector<QImage> views;
  for (Decoded& d : decoded) {
    if (auto* reason = std::get_if<std::string>(&d)) return std::move(*reason);
    views.push_back(std::move(std::get<QImage>(d)));
  }
  return views;
}

// The views a photograph holds: an MPO's first two images, a JPS's halves
// (right view on the left), the halves asked for, or the one picture.
Views DecodeViews(const QByteArray& bytes, const std::string& path, Split split, int threads) {
  const ImageKind kind = RecogniseImage(View(bytes));
  if (kind == ImageKind::Jpeg) {
    const MpoScan mpo = ScanMpo(View(bytes));
    if (mpo.kind == MpoScan::Kind::Broken) return mpo.reason;
    if (mpo.kind == MpoScan::Kind::Pair) {
      if (split != Split::None) return std::string("в файле MPO уже два снимка, делить его пополам не нужно");
      Decoded views[2];
      const auto left = [&] { views[0] = DecodeRange(bytes, mpo.left); };
      const auto right = [&] { views[1] = DecodeRange(bytes, mpo.right); };
      if (threads == 1) {
        left(), right();
      } else {
        tbb::parallel_invoke(left, right);
      }
      return Collect({std::move(views[0]), std::move(views[1])});
    }
    if (split == Split::None && (HasJpsDescriptor(View(bytes)) || NamedJps(path))) split = Split::Cross;
  }
  Decoded picture = Decode(bytes, kind);
  if (auto* reason = std::get_if<std::string>(&picture)) return std::move(*reason);
  if (split == Split::None) return std::vector<QImage>{std::move(std::get<QImage>(picture))};
  return SplitPicture(std::get<QImage>(picture), split);
}

}  // namespace

void PhotoSource::ReadRow(std::uint8_t* bgr) {
  std::copy_n(view_.constScanLine(view_.height() - 1 - row_++), static_cast<std::size_t>(view_.width()) * 3,
              bgr);
}

FrameSource& FrameFile::Frame(int view) {
  if (IsBmp()) return bmp_;
  return sources_.at(static_cast<std::size_t>(view));
}

FrameFile::Status FrameFile::Refuse(std::string reason) {
  reason_ = std::move(reason);
  views_.clear();
  sources_.clear();
  scaled_.reset();
  return Status::Refused;
}

FrameFile::Status FrameFile::Open(const std::string& path, const FrameFileOptions& options) {
  views_.clear();
  sources_.clear();
  scaled_.reset();
  reason_.clear();
  switch (RecogniseFile(path)) {
    case ImageKind::Bmp:
      return OpenBmp(path, options);
    case ImageKind::Unknown:
      return Refuse(kNotAPicture);
    default:
      return OpenPhoto(path, options);
  }
}

FrameFile::Status FrameFile::OpenBmp(const std::string& path, const FrameFileOptions& options) {
  const Status status = bmp_.Open(path);
  reason_ = bmp_.Reason();
  if (status != Status::Ok || options.split == Split::None) return status;
  auto views = SplitPicture(BmpPicture(bmp_), options.split);
  if (auto* reason = std::get_if<std::string>(&views)) return Refuse(std::move(*reason));
  return TakeViews(std::move(std::get<std::vector<QImage>>(views)), options);
}

FrameFile::Status FrameFile::OpenPhoto(const std::string& path, const FrameFileOptions& options) {
  const auto read = ReadWhole(path);
  if (const auto* reason = std::get_if<std::string>(&read)) return Refuse(*reason);
  auto views = DecodeViews(std::get<QByteArray>(read), path, options.split, options.threads);
  if (auto* reason = std::get_if<std::string>(&views)) return Refuse(std::move(*reason));
  return TakeViews(std::move(std::get<std::vector<QImage>>(views)), options);
}

FrameFile::Status FrameFile::TakeViews(std::vector<QImage> views, const FrameFileOptions& options) {
  const QSize largest = LargestView(views);
  if (largest.width() > kMaxWidth || largest.height() > kMaxHeight) {
    if (!options.fit) {
      reason_ = TooLargeReason(largest.width(), largest.height());
      return Status::TooLarge;
    }
    scaled_ = FitViews(views);
  }
  for (QImage& view : views)
    if (view.format() != QImage::Format_BGR888) view = view.convertToFormat(QImage::Format_BGR888);
  views_ = std::move(views);
  for (const QImage& view : views_) sources_.emplace_back(view);
  return Status::Ok;
}

}  // namespace zorn
