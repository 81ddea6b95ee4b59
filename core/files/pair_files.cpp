#include "files/pair_files.h"

#include <tbb/parallel_invoke.h>

#include <exception>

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

// A file opened, or why not: the two files of a pair are decoded side by
// side (a photograph's decoding is most of its loading), and a refusal of
// both still names the left one, as when they were opened in turn.
struct Opened {
  std::unique_ptr<PictureFile> file;
  std::exception_ptr failure;
};

Opened TryOpen(const std::string& name, const PairFiles& files, bool pairWanted,
               const PhotoFileMaker& photoFiles) {
  try {
    return {Open(name, files, pairWanted, photoFiles), nullptr};
  } catch (...) {
    return {nullptr, std::current_exception()};
  }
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
  Opened opened[2];
  if (oneFile) {
    opened[0].file = Open(files.left, files, true, photoFiles);
  } else if (files.options.threads == 1) {
    opened[0].file = Open(files.left, files, false, photoFiles);
    opened[1].file = Open(files.right, files, false, photoFiles);
  } else {
    tbb::parallel_invoke([&] { opened[0] = TryOpen(files.left, files, false, photoFiles); },
                         [&] { opened[1] = TryOpen(files.right, files, false, photoFiles); });
    for (const Opened& o : opened)
      if (o.failure) std::rethrow_exception(o.failure);
  }
  const std::unique_ptr<PictureFile>& left = opened[0].file;
  const std::unique_ptr<PictureFile>& right = opened[1].file;
  Notice(notices, *left, files.left);
  const std::string& rightName = oneFile ? files.left : files.right;
  if (!oneFile) {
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
