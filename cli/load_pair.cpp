#include "cli/load_pair.h"

#include "cli/exit_codes.h"
#include "files/bmp_reader.h"
#include "frames/frame_store.h"

namespace zorn::cli {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw CliError(kInputRefused, "Не удалось загрузить «" + file + "»: " + reason);
}

std::string SizeText(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

// A frame too large is refused too: the window would keep its old frames,
// which a command line does not have.
void Open(BmpReader& reader, const std::string& file) {
  if (reader.Open(file) != BmpReader::Status::Ok) Refuse(file, reader.Reason());
}

}  // namespace

void LoadPair(WorkingState& state, const std::string& leftFile, const std::string& rightFile) {
  BmpReader left;
  Open(left, leftFile);
  TakeFrame(state, left, Side::Left, {});

  BmpReader right;
  Open(right, rightFile);
  if (right.Width() != state.FrameWidth || right.Height() != state.FrameHeight)
    Refuse(rightFile, "размер " + SizeText(right.Width(), right.Height()) +
                          " не совпадает с размером левого кадра " +
                          SizeText(state.FrameWidth, state.FrameHeight));
  TakeFrame(state, right, Side::Right, {});
  ClearDepthMap(state, {});
}

}  // namespace zorn::cli
