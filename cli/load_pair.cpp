#include "cli/load_pair.h"

#include <memory>

#include "cli/exit_codes.h"
#include "cli/photo_decoders.h"
#include "files/bmp_file.h"
#include "frames/frame_store.h"

namespace zorn::cli {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw CliError(kInputRefused, "Не удалось загрузить «" + file + "»: " + reason);
}

// The size a frame had in its file, before any fitting.
struct FileSize {
  int width, height;
  bool operator==(const FileSize&) const = default;
};

FileSize SizeInFile(PictureFile& file) {
  if (const auto& scaled = file.Scaled()) return {scaled->fromWidth, scaled->fromHeight};
  return {file.Frame(0).Width(), file.Frame(0).Height()};
}

// Our own BMP reader where it serves; the photograph decoders, loaded now,
// where they are needed.
std::unique_ptr<PictureFile> NewFile(const std::string& name, Split split) {
  if (!NeedsPhotoDecoders(RecogniseFile(name), split)) return std::make_unique<BmpFile>();
  const PhotoDecoders& decoders = LoadPhotoDecoders();
  if (!decoders.support) Refuse(name, decoders.failure);
  return decoders.support->NewFrameFile();
}

// A frame too large is refused too: the window would keep its old frames,
// which a command line does not have.
std::unique_ptr<PictureFile> Open(const std::string& name, const CliOptions& options, bool pairWanted) {
  std::unique_ptr<PictureFile> file = NewFile(name, options.split);
  if (file->Open(name, {options.split, options.fit}) != PictureFile::Status::Ok) Refuse(name, file->Reason());
  if (pairWanted && !file->IsPair())
    Refuse(name, "в файле одна картинка, а не стереопара: нужен второй файл или --split parallel|cross");
  if (!pairWanted && file->IsPair())
    Refuse(name, "в файле стереопара, а нужен один кадр: задайте этот файл один, без второго");
  return file;
}

void RefuseOtherSize(const std::string& rightFile, FileSize right, FileSize left) {
  Refuse(rightFile, "размер " + SizeText(right.width, right.height) +
                        " не совпадает с размером левого кадра " + SizeText(left.width, left.height));
}

void Notice(std::vector<std::string>& notices, const PictureFile& file, const std::string& name) {
  if (file.Scaled()) notices.push_back("«" + name + "» " + ScalingNotice(*file.Scaled()));
}

}  // namespace

std::vector<std::string> LoadPair(WorkingState& state, const CliOptions& options) {
  std::vector<std::string> notices;
  const bool oneFile = options.right.empty();
  const std::unique_ptr<PictureFile> left = Open(options.left, options, oneFile);
  Notice(notices, *left, options.left);
  std::unique_ptr<PictureFile> right;
  const std::string& rightName = oneFile ? options.left : options.right;
  if (!oneFile) {
    right = Open(options.right, options, false);
    Notice(notices, *right, options.right);
    if (SizeInFile(*right) != SizeInFile(*left))
      RefuseOtherSize(rightName, SizeInFile(*right), SizeInFile(*left));
  }
  FrameSource& leftFrame = left->Frame(0);
  FrameSource& rightFrame = oneFile ? left->Frame(1) : right->Frame(0);
  if (rightFrame.Width() != leftFrame.Width() || rightFrame.Height() != leftFrame.Height())
    RefuseOtherSize(rightName, {rightFrame.Width(), rightFrame.Height()},
                    {leftFrame.Width(), leftFrame.Height()});
  TakeFrame(state, leftFrame, Side::Left, {});
  TakeFrame(state, rightFrame, Side::Right, {});
  ClearDepthMap(state, {});
  return notices;
}

}  // namespace zorn::cli
