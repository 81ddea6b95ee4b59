// The depth picture keeps its memory across sizes, and every setup still
// gives a black picture of exactly the size asked for.

#include <gtest/gtest.h>

#include <algorithm>

#include "state/working_state.h"

namespace zorn::test {
namespace {

TEST(DepthPicture, EverySetupIsBlackAtItsOwnSize) {
  const struct {
    int width;
    int height;
  } sizes[] = {{4, 4}, {2, 3}, {4, 4}, {5, 5}, {1, 1}, {0, 7}, {5, 5}};
  DepthPicture picture;
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    std::uint32_t* pixels = picture.Setup(size.width, size.height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(picture.Width(), size.width);
    EXPECT_EQ(picture.Height(), size.height);
    ASSERT_EQ(picture.PixelCount(), static_cast<std::size_t>(size.width * size.height));
    EXPECT_TRUE(std::all_of(pixels, pixels + picture.PixelCount(), [](std::uint32_t w) { return w == 0; }));
    std::fill_n(pixels, picture.PixelCount(), 0x00FFFFFFu);  // painted before the next setup
  }
}

}  // namespace
}  // namespace zorn::test
