#include "files/pair_files.h"

#include "files/bmp_file.h"
#include "frames/frame_store.h"
#include "state/sizes.h"

namespace zorn {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw LoadError("Не удалось загрузить «" + file + "»: " + reason);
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

// Our own BMP reader where it serves; the photograph decoders where they
// are needed.
std::unique_ptr<PictureFile> NewFile(const std::string& name, Split split, const PhotoFileMaker& photoFiles) {
  if (!NeedsPhotoDecoders(RecogniseFile(name), split)) return std::make_unique<BmpFile>();
  std::string failure;
  std::unique_ptr<PictureFile> file = photoFiles(failure);
  if (!file) Refuse(name, failure);
  return file;
}

// A frame too large is refused too: the window would keep its old frames,
// which a program without a window does not have.
std::unique_ptr<PictureFile> Open(const std::string& name, const PairFiles& files, bool pairWanted,
                                  const PhotoFileMaker& photoFiles) {
  std::unique_ptr<PictureFile> file = NewFile(name, files.options.split, photoFiles);
  if (file->Open(name, files.options) != PictureFile::Status::Ok) Refuse(name, file->Reason());
  if (pairWanted && !file->IsPair())
    Refuse(name, "в файле одна картинка, а не стереопара: нужен второй файл или " + files.splitHint);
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

std::vector<std::string> LoadPairFiles(WorkingState& state, const PairFiles& files,
                                       const PhotoFileMaker& photoFiles) {
  std::vector<std::string> notices;
  const bool oneFile = files.right.empty();
  const std::unique_ptr<PictureFile> left = Open(files.left, files, oneFile, photoFiles);
  Notice(notices, *left, files.left);
  std::unique_ptr<PictureFile> right;
  const std::string& rightName = oneFile ? files.left : files.right;
  if (!oneFile) {
    right = Open(files.right, files, false, photoFiles);
    Notice(notices, *right, files.right);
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

}  // namespace zorn
