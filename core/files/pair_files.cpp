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
void OpenAs(PictureFile& file, const std::string& name, const PairFiles& files, bool pairWanted) {
  if (file.Open(name, files.options) != PictureFile::Status::Ok) Refuse(name, file.Reason());
  if (pairWanted && !file.IsPair())
    Refuse(name, "в файле одна картинка, а не стереопара: нужен второй файл или " + files.splitHint);
  if (!pairWanted && file.IsPair())
    Refuse(name, "в файле стереопара, а нужен один кадр: задайте этот файл один, без второго");
}

// One file of two, made and opened, or why not.  The files are made on the
// caller's thread, which loads the photograph decoders if they are needed,
// and opened side by side (a photograph's decoding is most of its loading);
// a refusal of both still names the left one, as when they were read in turn.
struct Opened {
  std::unique_ptr<PictureFile> file;
  std::exception_ptr failure;

  template <typename Step>
  void Try(const Step& step) {
    if (failure) return;
    try {
      step();
    } catch (...) {
      failure = std::current_exception();
    }
  }
};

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
  const std::string* names[2] = {&files.left, &files.right};
  Opened opened[2];
  for (int side = 0; side < (oneFile ? 1 : 2); ++side)
    opened[side].Try([&] { opened[side].file = NewFile(*names[side], files.options.split, photoFiles); });
  const auto open = [&](int side) {
    opened[side].Try([&] { OpenAs(*opened[side].file, *names[side], files, oneFile); });
  };
  if (oneFile || files.options.threads == 1) {
    for (int side = 0; side < (oneFile ? 1 : 2) && !opened[0].failure; ++side) open(side);
  } else {
    tbb::parallel_invoke([&] { open(0); }, [&] { open(1); });
  }
  for (const Opened& o : opened)
    if (o.failure) std::rethrow_exception(o.failure);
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
