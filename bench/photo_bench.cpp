// Time to open a JPEG photograph as a frame file: reading the file, the
// checks of its header, Qt's decoding with the EXIF orientation, the
// conversion to 24-bit rows and, above 2048 x 1536, the smooth scaling down.
// Beside it, Qt's decoding alone, to show what our path adds.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include "photo/photo_file.h"
#include "support/fixtures.h"
#include "support/photo_fixtures.h"

namespace {

using namespace zorn::test;

// A picture that compresses like a photograph: smooth shapes with fine
// grain, which a pure gradient or pure noise would not.
Picture PhotoLike(int width, int height) {
  Picture p = Gradient(width, height, 20);
  QRandomGenerator grain(7);
  for (auto& b : p.bgr) b = static_cast<std::uint8_t>(std::clamp(int{b} + grain.bounded(-6, 7), 0, 255));
  return p;
}

struct Jpeg {
  TempDir dir;
  std::string path;
  std::vector<std::uint8_t> bytes;
  Jpeg(int width, int height) : path(dir.File("photo.jpg")) {
    bytes = Encoded(ToImage(PhotoLike(width, height)), "jpeg", 90);
    WriteBytes(path, bytes);
  }
};

// The two photographs the benchmarks open, made once each.
Jpeg& PhotoOf(int width) {
  static Jpeg large(4000, 3000);
  static Jpeg full(2048, 1536);
  return width == 4000 ? large : full;
}

void OpenJpeg(benchmark::State& state) {
  Jpeg& jpeg = PhotoOf(static_cast<int>(state.range(0)));
  zorn::FrameFile file;
  for (auto _ : state)
    if (file.Open(jpeg.path) != zorn::FrameFile::Status::Ok) state.SkipWithError(file.Reason().c_str());
  state.counters["file_MiB"] = static_cast<double>(jpeg.bytes.size()) / (1 << 20);
}
BENCHMARK(OpenJpeg)->Args({4000, 3000})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

void QtDecodeOnly(benchmark::State& state) {
  Jpeg& jpeg = PhotoOf(static_cast<int>(state.range(0)));
  const QByteArray bytes(reinterpret_cast<const char*>(jpeg.bytes.data()),
                         static_cast<qsizetype>(jpeg.bytes.size()));
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    benchmark::DoNotOptimize(reader.read());
  }
}
BENCHMARK(QtDecodeOnly)->Args({4000, 3000})->Args({2048, 1536})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
