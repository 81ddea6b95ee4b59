// Frames go in a band of rows at a time and the depths are cleared behind a
// new right frame, into a state that held other frames and depths before.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "files/bmp_reader.h"
#include "frames/frame_store.h"
#include "support/fixtures.h"

namespace zorn {
namespace {

using test::Picture;

// A source that hands out rows one at a time only, as a decoded photograph does.
class RowsOnly final : public FrameSource {
 public:
  explicit RowsOnly(const Picture& picture) : picture_(picture) {}
  int Width() const override { return picture_.width; }
  int Height() const override { return picture_.height; }
  void ReadRow(std::uint8_t* bgr) override {
    const std::uint8_t* row = picture_.At(0, next_++);
    std::copy(row, row + picture_.width * 3, bgr);
  }

 private:
  const Picture& picture_;
  int next_ = 0;
};

void ExpectFrame(WorkingState& state, const Picture& picture) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(state.Right(x, y, c), picture.At(x, y)[c]) << x << "," << y;
}

// Three bands, the last one short, rows padded by three bytes in the file.
TEST(FrameStore, TakesEveryBandFromEitherKindOfSource) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(7, 70, 60);
  test::WriteBytes(dir.File("p.bmp"), test::BmpBytes(picture));
  WorkingState state;
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "BMP file" : "rows one at a time");
    test::PutFrame(state, false, test::NoisePicture(9, 80, 61));  // what a load replaces
    BmpReader reader;
    ASSERT_EQ(reader.Open(dir.File("p.bmp")), BmpReader::Status::Ok);
    RowsOnly rows(picture);
    std::vector<int> pumped;
    TakeFrame(state, fromFile ? static_cast<FrameSource&>(reader) : rows, Side::Right,
              [&](int y) { pumped.push_back(y); });
    ExpectFrame(state, picture);
    EXPECT_EQ(state.RightSize, (FrameExtent{7, 70}));
    ASSERT_EQ(pumped.size(), 70u);
    for (int y = 0; y < 70; ++y) EXPECT_EQ(pumped[y], y);
  }
}

// A file cut after Open() has checked it: the rows it still holds are read,
// and zeros take the place of the rest.  Large enough that the cut lies
// well beyond what the stream holds after reading the header.
TEST(FrameStore, AFileCutWhileReadingLeavesZeros) {
  test::TempDir dir;
  const Picture picture = test::NoisePicture(701, 70, 62);  // rows of 2103 bytes and 1 filling byte
  test::WriteBytes(dir.File("p.bmp"), test::BmpBytes(picture));
  BmpReader reader;
  ASSERT_EQ(reader.Open(dir.File("p.bmp")), BmpReader::Status::Ok);
  std::filesystem::resize_file(dir.File("p.bmp"), 54 + 40 * 2104 + 5);  // into row 40's second pixel
  WorkingState state;
  test::PutFrame(state, false, test::NoisePicture(701, 70, 63));
  ReadFrameRows(state, reader, Side::Right, {});
  Picture expected = picture;
  std::fill(expected.At(1, 40) + 2, expected.bgr.data() + expected.bgr.size(), 0);
  ExpectFrame(state, expected);
}

// The depths and the picture of the frame size are cleared; a smaller frame
// leaves the depths beyond it alone.
TEST(FrameStore, ClearsTheDepthsAndPictureALoadLeavesBehind) {
  WorkingState state;
  const auto paint = [&](int width, int height) {
    state.FrameWidth = width;
    state.FrameHeight = height;
    SetupDepthBitmap(state, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        state.Depth(x, y) = 1 + x + y;
        PutDepthPixel(state, x, y, 0x00FFFFFFu);
      }
  };
  const struct {
    int width;
    int height;
  } sizes[] = {{40, 70}, {40, 70}, {33, 65}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    paint(40, 70);
    state.FrameWidth = size.width;
    state.FrameHeight = size.height;
    ClearDepthMap(state, {});
    ASSERT_EQ(state.DepthBitmap->PixelCount(), static_cast<std::size_t>(size.width * size.height));
    const std::uint32_t* pixels = state.DepthPixels;
    EXPECT_TRUE(std::all_of(pixels, pixels + state.DepthBitmap->PixelCount(), [](auto w) { return w == 0; }));
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 70; ++y) {
        const bool inside = x < size.width && y < size.height;
        ASSERT_EQ(state.Depth(x, y), inside ? 0 : 1 + x + y) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace zorn
