/*
 * Builds test inputs in memory: noise, uniform and shifted pictures, and BMP bytes whose header
 * fields a test can bend. Other helpers write and read bytes on disk and put pictures and search
 * areas into a WorkingState. A Picture keeps rows bottom first as BGR triples. BmpBytes pads each
 * of those rows to four bytes, and Bmp3DBytes appends its trailer after the whole BMP. TempDir
 * makes a fresh folder under the system temp directory; on destruction it gives the owner back
 * full rights before removing it.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zorn::test {
namespace {

// Xorshift step on a 32-bit state: three shift-and-xor passes, result kept in state. A zero state
// stays zero forever, so callers start from a nonzero one.
std::uint32_t NextRandom(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Writes v little-endian, low byte first, into out[at] to out[at + 3]; out must already be long
// enough.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Picture NoisePicture(int width, int height, std::uint32_t seed) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  // Seed 0 gives state 1, so the zero state that would make every byte 0 is avoided for that seed.
  std::uint32_t state = seed * 2654435761u + 1;
  // Each byte keeps only the low 8 bits of the next state.
  for (auto& b : p.bgr) b = static_cast<std::uint8_t>(NextRandom(state));
  return p;
}

Picture Uniform(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
    p.bgr[i] = blue;
    p.bgr[i + 1] = green;
    p.bgr[i + 2] = red;
  }
  return p;
}

// Pixels whose source (x + dx, y + dy) falls outside the frame keep the fresh noise of seed, so
// they match nothing in left.
Picture Shifted(const Picture& left, int dx, int dy, std::uint32_t seed) {
  Picture right = NoisePicture(left.width, left.height, seed);
  for (int y = 0; y < left.height; ++y)
    for (int x = 0; x < left.width; ++x) {
      const int lx = x + dx;
      const int ly = y + dy;
      if (lx < 0 || ly < 0 || lx >= left.width || ly >= left.height) continue;
      for (int c = 0; c < 3; ++c) right.At(x, y)[c] = left.At(lx, ly)[c];
    }
  return right;
}

std::vector<std::uint8_t> BmpBytes(const Picture& picture, const BmpLayout& layout) {
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, (15 + 3) / 4 * 4 = 16.
  const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
  const std::size_t pixels = rowBytes * picture.height;
  // Pixels go where the header says, but never over the header itself.
  const std::size_t start = std::max<std::size_t>(layout.dataOffset, 54);
  // Zero-filled, so row padding and every header field not written below stay 0.
  std::vector<std::uint8_t> out(start + pixels, 0);
  out[0] = static_cast<std::uint8_t>(layout.signature[0]);
  out[1] = static_cast<std::uint8_t>(layout.signature[1]);
  // The size field is always the true length of the bytes, even when dataOffset is bent.
  Put32(out, 2, static_cast<std::uint32_t>(out.size()));
  // The header records layout.dataOffset as given, even when the pixels were placed at 54 instead.
  Put32(out, 10, layout.dataOffset);
  Put32(out, 14, layout.infoSize);
  // Width and height come from the layout only when overrideSize is set.
  Put32(out, 18, static_cast<std::uint32_t>(layout.overrideSize ? layout.width : picture.width));
  Put32(out, 22, static_cast<std::uint32_t>(layout.overrideSize ? layout.height : picture.height));
  out[26] = 1;
  // Bit count is a 16-bit little-endian field at offset 28.
  out[28] = static_cast<std::uint8_t>(layout.bitCount);
  out[29] = static_cast<std::uint8_t>(layout.bitCount >> 8);
  Put32(out, 30, static_cast<std::uint32_t>(layout.compression));
  Put32(out, 34, static_cast<std::uint32_t>(pixels));
  // Rows are copied in the Picture's bottom-first order, each into its padded slot at start + y *
  // rowBytes.
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.At(0, y), picture.width * 3, out.begin() + start + y * rowBytes);
  return out;
}

std::vector<std::uint8_t> Bmp3DBytes(const Picture& picture, const std::vector<std::uint8_t>& depth,
                                     std::uint8_t format) {
  auto out = BmpBytes(picture);
  const char marker[] = "3D_file";
  // Only the 7 letters of the marker are copied, not the literal's terminating zero.
  out.insert(out.end(), marker, marker + 7);
  out.push_back(format);
  out.push_back(0);
  out.push_back(1);
  out.insert(out.end(), depth.begin(), depth.end());
  return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SetSteps runs after the four offsets are stored, so it works from the new area.
void SetArea(WorkingState& state, Area area) {
  state.FarX = area.far.x;
  state.FarY = area.far.y;
  state.NearX = area.near.x;
  state.NearY = area.near.y;
  SetSteps(state);
}

SearchArea AreaOf(const WorkingState& state) {
  return AreaBetween({state.FarX, state.FarY}, {state.NearX, state.NearY});
}

SearchParams ParamsOf(const WorkingState& state, int radius, int brightness) {
  return {{state.FarX, state.FarY}, {state.NearX, state.NearY}, radius, brightness};
}

// Each call overwrites FrameWidth and FrameHeight, so after putting two frames of different sizes
// the last one's size is kept.
void PutFrame(WorkingState& state, bool left, const Picture& picture) {
  state.FrameWidth = picture.width;
  state.FrameHeight = picture.height;
  (left ? state.LeftSize : state.RightSize) = {picture.width, picture.height};
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 3; ++c) (left ? state.Left(x, y, c) : state.Right(x, y, c)) = picture.At(x, y)[c];
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorn-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  // Errors are swallowed so the destructor never throws; owner rights are added back first so a
  // folder a test made unreadable can still be removed.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Non-empty only when built with ZORN_STEREO_DIR and tsukuba/left.bmp exists there.
std::filesystem::path StereoDir() {
#ifdef ZORN_STEREO_DIR
  const std::filesystem::path dir = ZORN_STEREO_DIR;
  if (std::filesystem::exists(dir / "tsukuba" / "left.bmp")) return dir;
#endif
  return {};
}

}  // namespace zorn::test
