#pragma once
// Fixtures made by code: small frames with known patterns, BMP bytes with
// any header we like (broken ones included), and a temporary folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "search/depth_search.h"
#include "search/search_area.h"
#include "state/working_state.h"

namespace zorn::test {

// A 24-bit picture, rows bottom first, three bytes (blue, green, red) a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;
  std::uint8_t* At(int x, int y) { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
  const std::uint8_t* At(int x, int y) const { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Deterministic noise: every pixel differs from its neighbours, so windows
// match in one place only.
Picture NoisePicture(int width, int height, std::uint32_t seed);
// One colour everywhere.
Picture Uniform(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red);
// The picture seen from a camera displaced by (dx, dy): right(x, y) = left(x + dx, y + dy).
Picture Shifted(const Picture& left, int dx, int dy, std::uint32_t seed);

// Header fields a test may bend.
struct BmpLayout {
  int bitCount = 24;
  int compression = 0;
  std::uint32_t dataOffset = 54;
  std::uint32_t infoSize = 40;
  std::int32_t width = 0;   // 0: the picture's own
  std::int32_t height = 0;  // 0: the picture's own
  bool overrideSize = false;
  char signature[2] = {'B', 'M'};
};
std::vector<std::uint8_t> BmpBytes(const Picture& picture, const BmpLayout& layout = {});
// A 3Dbmp: the picture followed by the depth trailer.
std::vector<std::uint8_t> Bmp3DBytes(const Picture& picture, const std::vector<std::uint8_t>& depth,
                                     std::uint8_t format = 1);

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// A search area, and putting it into the state with its steps.
struct Area {
  Offset far;
  Offset near;
};
void SetArea(WorkingState& state, Area area);
// The area the state holds, as a search takes it.
SearchArea AreaOf(const WorkingState& state);
// A search of the state's area with a window of `radius`.
SearchParams ParamsOf(const WorkingState& state, int radius, int brightness = 0);

// Puts a picture straight into a frame of the state (and sets the frame size).
void PutFrame(WorkingState& state, bool left, const Picture& picture);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The folder of real stereo pairs, or empty when it is not beside the clone.
std::filesystem::path StereoDir();

}  // namespace zorn::test
