#include "cli/load_pair.h"

#include "cli/exit_codes.h"
#include "files/photo_file.h"
#include "frames/frame_store.h"

namespace zorn::cli {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw CliError(kInputRefused, "Не удалось загрузить «" + file + "»: " + reason);
}

std::string SizeText(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

// The size a frame had in its file, before any fitting.
struct FileSize {
  int width, height;
  bool operator==(const FileSize&) const = default;
};

FileSize SizeInFile(FrameFile& file) {
  if (const auto& scaled = file.Scaled()) return {scaled->fromWidth, scaled->fromHeight};
  return {file.Frame(0).Width(), file.Frame(0).Height()};
}

// A frame too large is refused too: the window would keep its old frames,
// which a command line does not have.
void Open(FrameFile& file, const std::string& name, const CliOptions& options, bool pairWanted) {
  if (file.Open(name, {options.split, options.fit}) != FrameFile::Status::Ok) Refuse(name, file.Reason());
  if (pairWanted && !file.IsPair())
    Refuse(name, "в файле одна картинка, а не стереопара: нужен второй файл или --split parallel|cross");
  if (!pairWanted && file.IsPair())
    Refuse(name, "в файле стереопара, а нужен один кадр: задайте этот файл один, без второго");
}

void RefuseOtherSize(const std::string& rightFile, FileSize right, FileSize left) {
  Refuse(rightFile, "размер " + SizeText(right.width, right.height) +
                        " не совпадает с размером левого кадра " + SizeText(left.width, left.height));
}

void Notice(std::vector<std::string>& notices, const FrameFile& file, const std::string& name) {
  if (file.Scaled()) notices.push_back("«" + name + "» " + ScalingNotice(*file.Scaled()));
}

}  // namespace

std::vector<std::string> LoadPair(WorkingState& state, const CliOptions& options) {
  std::vector<std::string> notices;
  FrameFile left;
  FrameFile right;
  const bool oneFile = options.right.empty();
  Open(left, options.left, options, oneFile);
  Notice(notices, left, options.left);
  FrameFile& rightFile = oneFile ? left : right;
  const std::string& rightName = oneFile ? options.left : options.right;
  if (!oneFile) {
    Open(right, options.right, options, false);
    Notice(notices, right, options.right);
    if (SizeInFile(right) != SizeInFile(left))
      RefuseOtherSize(rightName, SizeInFile(right), SizeInFile(left));
  }
  FrameSource& leftFrame = left.Frame(0);
  FrameSource& rightFrame = rightFile.Frame(oneFile ? 1 : 0);
  if (rightFrame.Width() != leftFrame.Width() || rightFrame.Height() != leftFrame.Height())
    RefuseOtherSize(rightName, {rightFrame.Width(), rightFrame.Height()},
                    {leftFrame.Width(), leftFrame.Height()});
  TakeFrame(state, leftFrame, Side::Left, {});
  TakeFrame(state, rightFrame, Side::Right, {});
  ClearDepthMap(state, {});
  return notices;
}

}  // namespace zorn::cli
