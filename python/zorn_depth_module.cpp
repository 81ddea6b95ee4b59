// The Python module zorn_depth: numpy arrays in, the same loading, search
// and writers as zorn-cli behind them.  Arrays are checked here, with the
// interpreter's lock held; the work runs without it, so that other Python
// threads (another search among them) go on meanwhile.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <QThread>

#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/bmp_export.h"
#include "files/pair_files.h"
#include "files/ply_file.h"
#include "offsets/estimate_offsets.h"
#include "photo/linked_photo_support.h"
#include "python/array_frames.h"
#include "search/depth_search.h"
#include "search/search_threads.h"
#include "state/errors.h"
#include "state/sizes.h"
#include "usecases/outputs.h"
#include "usecases/search_depths.h"
#include "usecases/search_words.h"
#include "usecases/write_output.h"
#include "view/depth_view.h"

namespace py = pybind11;

namespace zorn::python {
namespace {

// ---- Working states ------------------------------------------------------

// A working state reserves about 136 MiB of lazily touched memory, and its
// first use of every page costs a fault (tens of times more on a virtual
// machine).  Finished states are kept for the next call, as zorn-cli keeps
// one per batch slot; two are enough for two threads searching at once.
constexpr std::size_t kIdleStates = 2;

// Keeps idle working states for reuse across calls from any thread. The mutex guards only idle_.
class StatePool {
 public:
  // Hands out the most recently returned idle state, or a new one when none are idle.
  std::unique_ptr<WorkingState> Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<WorkingState> state = std::move(idle_.back());
        idle_.pop_back();
        return state;
      }
    }
    // The new state is made after the lock is released, so allocating it does not hold up other
    // callers.
    return std::make_unique<WorkingState>();
  }
  // At most kIdleStates are kept. A state returned beyond that is freed with its unique_ptr.
  void Give(std::unique_ptr<WorkingState> state) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < kIdleStates) idle_.push_back(std::move(state));
  }
  // dropped is declared before the lock, so it is destroyed after the lock is released: the
  // states' memory is freed outside the mutex.
  void Clear() {
    std::vector<std::unique_ptr<WorkingState>> dropped;
    const std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(idle_);
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<WorkingState>> idle_;
};

// A function-local static, built on first use. C++ makes that first construction thread-safe.
StatePool& Pool() {
  static StatePool pool;
  return pool;
}

// A state for one call, back to the pool however the call ends.
class Lease {
 public:
  // Taken when the Lease is constructed. It may run with or without the interpreter's lock, since
  // the pool has its own mutex.
  Lease() : state_(Pool().Take()) {}
  // Runs on exceptions too, so a refused or interrupted call still returns its state.
  ~Lease() { Pool().Give(std::move(state_)); }
  // Copying is deleted so that each state is given back exactly once.
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  WorkingState& operator*() { return *state_; }

 private:
  std::unique_ptr<WorkingState> state_;
};

// ---- Arguments -----------------------------------------------------------

[[noreturn]] void Refuse(const std::string& message) { throw py::value_error(message); }

// Puts a name in the same quotes the Russian messages use.
std::string Quoted(const char* name) { return std::string("«") + name + "»"; }

// Mirrors Python's tuple text: (5,) for one dimension, (2, 3) for two, and () for none.
std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) text += (i ? ", " : "") + std::to_string(array.shape(i));
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// Empty frames are checked first, then the limits. The checks run on ssize_t, before Picture
// narrows the extents to int.
void CheckExtent(const char* name, py::ssize_t height, py::ssize_t width) {
  if (height < 1 || width < 1) Refuse(Quoted(name) + ": пустой кадр " + SizeText(width, height));
  if (height > kMaxHeight || width > kMaxWidth) Refuse(Quoted(name) + ": " + TooLargeReason(width, height));
}

// Only real numpy arrays pass; a list is refused, naming its type, rather than converted. The
// result shares the same object.
py::array AsArray(const py::handle& object, const char* name) {
  if (!py::isinstance<py::array>(object))
    Refuse(Quoted(name) + ": ожидается массив numpy, а передан " +
           py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>());
  return py::reinterpret_borrow<py::array>(object);
}

// A picture as its memory lies, whatever its strides: it is read once,
// straight into the frames.
PictureView Picture(const py::array& array, const char* name, bool bgr) {
  // The dtype must be exactly uint8; no conversion is made.
  if (!array.dtype().is(py::dtype::of<std::uint8_t>()))
    Refuse(Quoted(name) + ": ожидается тип uint8, а передан " + py::str(array.dtype()).cast<std::string>());
  if (array.ndim() != 3 || array.shape(2) != 3)
    Refuse(Quoted(name) + ": ожидается форма (высота, ширина, 3), а передана " + ShapeText(array));
  // Checked before the casts below, so an extent too big for int is refused.
  CheckExtent(name, array.shape(0), array.shape(1));
  // The view points into the array's own memory with its byte strides. The array must stay alive
  // while the view is read, which PairArrays and Written ensure.
  return {static_cast<const std::uint8_t*>(array.data()),
          static_cast<int>(array.shape(0)),
          static_cast<int>(array.shape(1)),
          array.strides(0),
          array.strides(1),
          array.strides(2),
          bgr};
}

// Sizes are compared after both arrays have passed their own checks.
void CheckSameSize(const PictureView& left, const PictureView& right) {
  if (left.width != right.width || left.height != right.height)
    Refuse("размер правого кадра " + SizeText(right.width, right.height) +
           " не совпадает с размером левого кадра " + SizeText(left.width, left.height));
}

// Depths as H x W 32-bit integers, contiguous: an int32 array as it is,
// any other integer array converted when its values fit.
py::array_t<std::int32_t, py::array::c_style> Depths(const py::handle& object, const char* name) {
  // Only integer kinds pass, signed 'i' or unsigned 'u'; floats and booleans are refused.
  const py::array array = AsArray(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u')
    Refuse(Quoted(name) + ": ожидается целочисленный массив (int32), а передан " +
           py::str(array.dtype()).cast<std::string>());
  if (array.ndim() != 2)
    Refuse(Quoted(name) + ": ожидается форма (высота, ширина), а передана " + ShapeText(array));
  CheckExtent(name, array.shape(0), array.shape(1));
  // Other integer types are range-checked with numpy's min and max before conversion: a uint8
  // array passes, and an int64 array with a maximum of 3000000000 is refused.
  if (!array.dtype().is(py::dtype::of<std::int32_t>()) && array.size() > 0) {
    const auto low = array.attr("min")().cast<long long>();
    const auto high = array.attr("max")().cast<long long>();
    if (low < INT32_MIN || high > INT32_MAX)
      Refuse(Quoted(name) + ": глубины от " + std::to_string(low) + " до " + std::to_string(high) +
             " не помещаются в int32");
  }
  // forcecast converts the dtype, and c_style gives a contiguous copy where needed, so PutDepths
  // can read h × w values in order.
  return py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

// A path as the system takes it: os.fsencode of str, bytes or os.PathLike.
std::string PathBytes(const py::handle& path) {
  // The bytes come back as std::string, so file names that are not valid UTF-8 reach the file
  // system unchanged.
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// Texts that name files may hold any bytes: undecodable ones stay as
// surrogates, as os.fsdecode gives them.
py::str Text(const std::string& text) {
  // reinterpret_steal takes over the new reference the decoder returns.
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape"));
}

// None and "none" both mean no split. Refuse never returns, so the function needs no final return.
Split SplitOf(const std::optional<std::string>& split) {
  if (!split || *split == "none") return Split::None;
  if (*split == "parallel") return Split::Parallel;
  if (*split == "cross") return Split::Cross;
  Refuse("split: ожидается «parallel», «cross» или None, а задано «" + *split + "»");
}

// Whether the refined search fills its failures, as zorn-cli's --fill says.
bool FillOf(const std::string& fill, bool refine) {
  // FillNamed gives nothing for an unknown name. A name that turns filling off is accepted only
  // with refine, while a filling name passes either way and is returned as is.
  const auto filled = FillNamed(fill);
  if (!filled) Refuse("fill: " + UnknownFill(fill));
  if (!*filled && !refine) Refuse(std::string("fill: ") + kFillNeedsRefine);
  return *filled;
}

// Unknown names get zorn-cli's own message.
Engine EngineOf(const std::string& engine) {
  if (const auto chosen = EngineNamed(engine)) return *chosen;
  Refuse("engine: " + UnknownEngine(engine));
}

// As zorn-cli's --threads, in its words: all cores by default.
int ThreadsOf(const std::optional<int>& threads) {
  // None gives SearchThreads(0), as zorn-cli does by default. A given count must lie in
  // 1..kMostThreads.
  if (!threads) return SearchThreads(0);
  if (*threads < 1 || *threads > kMostThreads)
    Refuse("threads: значение " + std::to_string(*threads) + " вне допустимых пределов 1.." +
           std::to_string(kMostThreads));
  return *threads;
}

Offset OffsetOf(const std::pair<int, int>& xy) { return {xy.first, xy.second}; }

// Errors of the files: OSError, with the Russian text that names the file.
[[noreturn]] void RaiseOsError(const std::string& message) {
  // The message passes through Text, so undecodable bytes in a file name survive.
  // error_already_set carries the set OSError out through pybind11.
  PyErr_SetObject(PyExc_OSError, Text(message).ptr());
  throw py::error_already_set();
}

// A fresh C-contiguous (h, w, 3) array, in the layout CopyFrame writes, which fills every byte.
py::array_t<std::uint8_t> NewPicture(int height, int width) {
  return py::array_t<std::uint8_t>(
      {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), static_cast<py::ssize_t>(3)});
}

// A fresh C-contiguous (h, w) int32 array.
py::array_t<std::int32_t> NewDepths(int height, int width) {
  return py::array_t<std::int32_t>({static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width)});
}

// ---- The functions -------------------------------------------------------

py::tuple LoadPair(const py::object& left, const py::object& right, const std::optional<std::string>& split,
                   bool fit, bool bgr) {
  // A missing right gives an empty path, which means the left file holds both frames.
  PairFiles files{PathBytes(left),
                  right.is_none() ? std::string() : PathBytes(right),
                  {SplitOf(split), fit},
                  "split='parallel' или split='cross'"};
  // The lease is taken with the lock held; its state is used only in the released sections below.
  Lease state;
  std::vector<std::string> notices;
  std::optional<std::string> refusal;
  {
    // Reading and decoding run without the interpreter's lock. Only LoadError is caught: its text
    // is kept and raised after the scope ends, once the lock is held again.
    py::gil_scoped_release unlocked;
    try {
      // The factory ignores its string argument; every frame file comes from the linked photo
      // support.
      notices = LoadPairFiles(*state, files, [](std::string&) -> std::unique_ptr<PictureFile> {
        return LinkedPhotoSupport().NewFrameFile();
      });
    } catch (const LoadError& e) {
      refusal = e.what();
    }
  }
  if (refusal) RaiseOsError(*refusal);
  // The frame size is read after loading, since a photograph scaled to fit no longer has its
  // file's size.
  const int w = (*state).FrameWidth, h = (*state).FrameHeight;
  // The numpy arrays must be allocated with the lock held; only the copying below runs without it.
  py::array_t<std::uint8_t> leftOut = NewPicture(h, w), rightOut = NewPicture(h, w);
  {
    py::gil_scoped_release unlocked;
    CopyFrame(*state, Side::Left, bgr, leftOut.mutable_data());
    CopyFrame(*state, Side::Right, bgr, rightOut.mutable_data());
  }
  py::list noticeList;
  // Each notice passes through Text, keeping any file-name bytes.
  for (const std::string& notice : notices) noticeList.append(Text(notice));
  return py::make_tuple(leftOut, rightOut, noticeList);
}

// Keeping the arrays alongside the views keeps the memory the views point into alive.
struct PairArrays {
  py::array left, right;  // held while the lock is released
  PictureView leftView, rightView;
};

// Left is checked fully before right, and the sizes last, so the message names the first bad
// argument.
PairArrays Pair(const py::handle& left, const py::handle& right, bool bgr) {
  PairArrays pair{AsArray(left, "left"), AsArray(right, "right"), {}, {}};
  pair.leftView = Picture(pair.left, "left", bgr);
  pair.rightView = Picture(pair.right, "right", bgr);
  CheckSameSize(pair.leftView, pair.rightView);
  return pair;
}

// The arrays are checked with the lock held. Taking the frames and estimating run without it.
py::object EstimateOffsetsPy(const py::handle& left, const py::handle& right, bool align, bool bgr) {
  const PairArrays pair = Pair(left, right, bgr);
  Lease state;
  OffsetEstimate estimate;
  {
    py::gil_scoped_release unlocked;
    TakePair(*state, pair.leftView, pair.rightView);
    // AlignAndEstimate may warp the left frame inside the state, which is why it is copied out
    // below.
    estimate = align ? AlignAndEstimate(*state) : EstimateOffsets(*state);
  }
  // Raised after the lock is reacquired, with the estimator's own notice.
  if (!estimate.found) Refuse(estimate.notice);
  py::object alignedLeft = py::none();
  // The left frame is copied only when it was warped; otherwise aligned_left is None.
  if (estimate.aligned) {
    py::array_t<std::uint8_t> out = NewPicture((*state).FrameHeight, (*state).FrameWidth);
    CopyFrame(*state, Side::Left, bgr, out.mutable_data());
    alignedLeft = out;
  }
  // The namedtuple type is looked up on the module each call; it is set when the module is
  // imported.
  const py::object type = py::module_::import("zorn_depth").attr("OffsetEstimate");
  return type(py::make_tuple(estimate.farOffset.x, estimate.farOffset.y),
              py::make_tuple(estimate.nearOffset.x, estimate.nearOffset.y), estimate.matches,
              Text(estimate.notice), estimate.clipped, estimate.aligned, alignedLeft);
}

// Seconds spent in each step of a search, for the benchmark.
struct SearchTimes {
  // Filled only when the whole search has run.
  double frames = 0, search = 0, depths = 0;
};

double Since(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - start).count();
  start = now;
  return seconds;
}

// Before each row, with the interpreter's lock: the caller's progress, and
// the signals that arrived meanwhile, so that Ctrl-C stops a long search at
// the next row.  A Python error (KeyboardInterrupt, or one the progress
// function raised) cancels the search and stays set for the caller.
class InterruptiblePump {
 public:
  // Holds references only, so the state and the progress object must outlive the pump. In Search,
  // both are locals of the call.
  InterruptiblePump(WorkingState& state, const py::object& progress) : state_(state), progress_(progress) {}

  // Runs on a search thread, so it takes the lock for each row.
  void operator()(int done, int total) {
    const py::gil_scoped_acquire locked;
    // An exception from progress is put back as Python's pending error rather than thrown through
    // the search's C++ code.
    try {
      if (!progress_.is_none()) progress_(done, total);
    } catch (py::error_already_set& e) {
      e.restore();
    }
    // When an error is already pending, the signal check is skipped by short-circuit. Otherwise
    // PyErr_CheckSignals runs Python's handlers, and SIGINT's default handler sets
    // KeyboardInterrupt.
    if (PyErr_Occurred() || PyErr_CheckSignals() != 0) {
      // The state's flag tells the search to cancel. stopped_ records that a Python error is now
      // pending.
      state_.CancelRequested = true;
      stopped_ = true;
    }
  }
  // Raises the error that stopped the search, once the lock is held again.
  void RaiseIfStopped() const {
    // error_already_set picks up the pending Python error, so this must run with the lock held,
    // before anything clears the error.
    if (stopped_) throw py::error_already_set();
  }

 private:
  WorkingState& state_;
  const py::object& progress_;
  bool stopped_ = false;
};

// Options are checked before the arrays, and everything is checked before the lock is released. No
// work starts on arguments that will be refused.
py::object Search(const py::handle& left, const py::handle& right, const std::pair<int, int>& far,
                  const std::pair<int, int>& near, int radius, const std::string& engine,
                  const std::optional<int>& threads, bool refine, bool bgr, SearchTimes* times,
                  const py::object& progress = py::none(), std::optional<bool> wantOffsets = std::nullopt,
                  const std::string& fill = "background", bool withConfidence = false, bool planes = false) {
  // Confidence forces offsets on: with wantOffsets False and confidence True, offsets are still
  // returned. With wantOffsets None, refine decides.
  const bool withOffsets = wantOffsets.value_or(refine) || withConfidence;
  const bool filled = FillOf(fill, refine);
  if (withConfidence && !refine) Refuse(std::string("confidence: ") + kConfidenceNeedsRefine);
  if (planes && !refine) Refuse(std::string("planes: ") + kPlanesNeedRefine);
  // A null pointer tells SearchDepths not to compute confidence; the same holds for offsets below.
  auto confidence = withConfidence ? std::make_unique<std::vector<std::uint16_t>>() : nullptr;
  const PairArrays pair = Pair(left, right, bgr);
  const Engine chosen = EngineOf(engine);
  const int threadCount = ThreadsOf(threads);
  // The size comes from the right view, which CheckSameSize has matched to the left.
  const int w = pair.rightView.width, h = pair.rightView.height;
  // Allocated with the lock held. Only its raw pointer is written after the lock is released.
  py::array_t<std::int32_t> depths = NewDepths(h, w);
  std::int32_t* depthsOut = depths.mutable_data();
  Lease state;
  SearchPlan plan;
  auto offsets = withOffsets ? std::make_unique<std::vector<float>>() : nullptr;
  SearchTimes spent;
  InterruptiblePump pump(*state, progress);
  {
    py::gil_scoped_release unlocked;
    auto clock = std::chrono::steady_clock::now();
    TakePair(*state, pair.leftView, pair.rightView);
    spent.frames = Since(clock);
    // A non-empty refusal skips the search; it is raised only after the lock is held again.
    plan = PlanSearch(*state, {OffsetOf(far), OffsetOf(near), radius, 0, false});
    if (plan.refusal.empty()) {
      SearchDepths(
          *state, plan, {chosen, threadCount, refine, filled, planes},
          [&](int row, const std::function<void()>&) {
            // Progress counts from the plan's first row: with FirstRow 4 and LastRow 1531, the
            // first call is progress(0, 1528). The second argument is ignored.
            pump(row - plan.FirstRow(), plan.LastRow(*state) - plan.FirstRow() + 1);
          },
          offsets.get(), confidence.get());
      spent.search = Since(clock);
      // This also runs after a cancel. RaiseIfStopped below then discards the result.
      CopyDepths(*state, depthsOut);
      spent.depths = Since(clock);
    }
  }
  // Worded as zorn-cli words it, with the values that were given.
  if (!plan.refusal.empty()) Refuse(RefusalText(plan, OffsetOf(far), OffsetOf(near)));
  pump.RaiseIfStopped();
  // Times are reported only for a search that finished.
  if (times) *times = spent;
  if (!withOffsets) return depths;
  // The offsets' own vector becomes the array's memory: no copy.
  std::vector<float>* held = offsets.release();
  const py::capsule owner(held, [](void* p) { delete static_cast<std::vector<float>*>(p); });
  const py::array_t<float> offsetX({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w)}, held->data(),
                                   owner);
  // Two results without confidence, three with it.
  if (!confidence) return py::make_tuple(depths, offsetX);
  std::vector<std::uint16_t>* sure = confidence.release();
  // The confidence vector is handed over the same way as the offsets.
  const py::capsule sureOwner(sure, [](void* p) { delete static_cast<std::vector<std::uint16_t>*>(p); });
  const py::array_t<std::uint16_t> sureArray({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w)},
                                             sure->data(), sureOwner);
  return py::make_tuple(depths, offsetX, sureArray);
}

// What the writers read: DepthMap, the frame size and, for the pictures
// that show it, the right frame.
struct Written {
  // Contiguous int32, top row first, as Depths() gives it; its shape sets the frame size.
  py::array_t<std::int32_t, py::array::c_style> depths;
  // The array is kept so that rightView's memory stays alive.
  std::optional<py::array> right;
  std::optional<PictureView> rightView;

  // The width is numpy's second axis.
  int Width() const { return static_cast<int>(depths.shape(1)); }
  int Height() const { return static_cast<int>(depths.shape(0)); }
};

// The depths are checked first, then the right frame, whose size must match the depth map's.
Written ForWriting(const py::handle& depth, const py::handle* right, bool bgr) {
  Written w{Depths(depth, "depth"), std::nullopt, std::nullopt};
  if (right) {
    w.right = AsArray(*right, "right");
    w.rightView = Picture(*w.right, "right", bgr);
    if (w.rightView->width != w.Width() || w.rightView->height != w.Height())
      Refuse("размер карты глубины " + SizeText(w.Width(), w.Height()) +
             " не совпадает с размером правого кадра " + SizeText(w.rightView->width, w.rightView->height));
  }
  return w;
}

// The working state the writer reads, made from the arrays.
void TakeWritten(WorkingState& state, const Written& w) {
  // The size comes from the depth map whether or not a right frame is given; the depths go in
  // last.
  TakeRight(state, w.rightView ? &*w.rightView : nullptr, w.Width(), w.Height());
  PutDepths(state, w.depths.data());
}

// A negative length is refused. The radius is checked only when given.
void CheckRange(int length, const std::optional<int>& radius) {
  if (length < 0) Refuse("length: ожидается число не меньше 0, а задано " + std::to_string(length));
  if (radius && (*radius < kMinRadius || *radius > kMaxRadius))
    Refuse("radius: значение " + std::to_string(*radius) + " вне допустимых пределов " +
           std::to_string(kMinRadius) + ".." + std::to_string(kMaxRadius));
}

// One output of the table through the one writer, the state filled from
// the arrays; `prepare` completes the context once the state holds them.
// Returns the writer's notice.
template <typename Prepare>
std::optional<std::string> WriteFrom(OutputKind kind, const py::object& path, const Written& w,
                                     const Prepare& prepare) {
  // The path is converted while the lock is still held.
  const std::string file = PathBytes(path);
  std::optional<std::string> failure, notice;
  {
    py::gil_scoped_release unlocked;
    // The lease, the state and the writer all live inside the released scope, so prepare must not
    // touch Python objects; the lambdas read only C++ values.
    Lease state;
    TakeWritten(*state, w);
    try {
      OutputContext context;
      // prepare runs after TakeWritten, so it sees the depths and the frame size.
      prepare(*state, context);
      notice = WriteOutput(*state, kind, file, context, &LinkedPhotoSupport());
    } catch (const SaveError& e) {
      // Only SaveError becomes OSError; the message is raised after the lock is back.
      failure = e.what();
    }
  }
  if (failure) RaiseOsError(*failure);
  return notice;
}

void WriteBmp(OutputKind kind, const py::object& path, const Written& w, const std::optional<int>& width,
              int maxDepth) {
  // The width defaults to the map's own width.
  const int outWidth = width.value_or(w.Width());
  {
    // The width is checked on a scratch state before writing, so a bad width raises ValueError,
    // not OSError. This state goes back to the pool before WriteFrom leases one, so it can be
    // reused there.
    Lease state;
    TakeRight(*state, nullptr, w.Width(), w.Height());
    const ExportMode mode = kind == OutputKind::DepthMap ? ExportMode::DepthMap : ExportMode::Picture3D;
    if (const auto why = CheckOutputWidth(*state, outWidth, mode)) Refuse("width: " + *why);
  }
  // The context keeps the hooks' address, so they live on this frame until WriteFrom returns.
  FixedMaxDepth hooks(maxDepth);
  WriteFrom(kind, path, w, [&](const WorkingState&, OutputContext& context) {
    context.width = outWidth;
    context.hooks = &hooks;
  });
}

void WriteDepthMap(const py::object& path, const py::handle& depth, const std::optional<int>& width) {
  // A maximum depth of 0 goes to the writer for the depth map.
  WriteBmp(OutputKind::DepthMap, path, ForWriting(depth, nullptr, false), width, 0);
}

void Write3dBmp(const py::object& path, const py::handle& right, const py::handle& depth,
                const std::optional<int>& width, const std::optional<int>& maxDepth, bool bgr) {
  // The depths and the right frame are validated before max_depth is worked out.
  const Written w = ForWriting(depth, &right, bgr);
  int byte = 0;
  // Without max_depth, the map's largest depth is used: a maximum of 57 writes 57, while a maximum
  // of 300 is refused below.
  if (maxDepth) {
    byte = *maxDepth;
  } else if (w.depths.size() > 0) {
    byte = py::array(w.depths).attr("max")().cast<int>();
  }
  if (byte < 0 || byte > 255)
    Refuse("max_depth: ожидается число от 0 до 255, а задано " + std::to_string(byte));
  WriteBmp(OutputKind::Picture3D, path, w, width, byte);
}

// Nothing to add to the context: the writer needs only the depths.
void WriteDepthPng16Py(const py::object& path, const py::handle& depth) {
  WriteFrom(OutputKind::DepthPng16, path, ForWriting(depth, nullptr, false),
            [](const WorkingState&, OutputContext&) {});
}

// confidence as search(..., confidence=True) gives it: uint16 (height, width).
void WriteConfidencePy(const py::object& path, const py::handle& confidence) {
  // The dtype must be exactly uint16, and the array two-dimensional.
  const py::array array = AsArray(confidence, "confidence");
  if (!array.dtype().is(py::dtype::of<std::uint16_t>()))
    Refuse("«confidence»: ожидается тип uint16, а передан " + py::str(array.dtype()).cast<std::string>());
  if (array.ndim() != 2)
    Refuse("«confidence»: ожидается форма (высота, ширина), а передана " + ShapeText(array));
  CheckExtent("confidence", array.shape(0), array.shape(1));
  // forcecast and c_style give contiguous values, so the vector below holds them top row first.
  const auto values = py::array_t<std::uint16_t, py::array::c_style | py::array::forcecast>::ensure(array);
  // The vector lives on this frame for the whole WriteFrom call, so the context's pointer to it
  // stays valid.
  const std::vector<std::uint16_t> topRowFirst(values.data(), values.data() + values.size());
  // A depth array of the same size only gives the state its frame size; the writer reads the
  // confidence from the context.
  const py::array_t<std::int32_t> noDepths =
      NewDepths(static_cast<int>(array.shape(0)), static_cast<int>(array.shape(1)));
  WriteFrom(OutputKind::Confidence, path, ForWriting(noDepths, nullptr, false),
            [&](const WorkingState&, OutputContext& context) { context.confidence = &topRowFirst; });
}

// offset_x as search(..., refine=True) gives it: float32 (height, width).
void WriteDisparityPfmPy(const py::object& path, const py::handle& offsets) {
  // The same checks as for confidence, with float32 in place of uint16.
  const py::array array = AsArray(offsets, "offset_x");
  if (!array.dtype().is(py::dtype::of<float>()))
    Refuse("«offset_x»: ожидается тип float32, а передан " + py::str(array.dtype()).cast<std::string>());
  if (array.ndim() != 2)
    Refuse("«offset_x»: ожидается форма (высота, ширина), а передана " + ShapeText(array));
  CheckExtent("offset_x", array.shape(0), array.shape(1));
  const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(array);
  // The vector outlives WriteFrom, so context.offsetX stays valid.
  const std::vector<float> topRowFirst(values.data(), values.data() + values.size());
  const py::array_t<std::int32_t> noDepths =
      NewDepths(static_cast<int>(array.shape(0)), static_cast<int>(array.shape(1)));
  WriteFrom(OutputKind::DisparityPfm, path, ForWriting(noDepths, nullptr, false),
            [&](const WorkingState&, OutputContext& context) { context.offsetX = &topRowFirst; });
}

// offset_x as search() gives it, float32 of the depth map's size, or none:
// where it is +inf a pixel has no depth, whatever the map holds there.
std::vector<float> OffsetsOf(const py::object& offsetX, const Written& w) {
  // None gives an empty vector; the writers still receive a pointer to it.
  if (offsetX.is_none()) return {};
  const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(offsetX);
  // A failed conversion leaves values empty, which the first test catches. A (480, 641) array
  // against a (480, 640) map is refused.
  if (!values || values.ndim() != 2 || values.shape(0) != w.Height() || values.shape(1) != w.Width())
    Refuse("«offset_x»: ожидается массив float32 размера карты глубины " + SizeText(w.Width(), w.Height()));
  return {values.data(), values.data() + values.size()};
}

void WriteDepthViewPy(const py::object& path, const py::handle& depth, int length,
                      const std::string& colormap, const std::optional<int>& radius,
                      const py::object& offsetX) {
  // An unknown colormap is refused before the depths are read.
  const auto map = ColormapNamed(colormap);
  if (!map) Refuse("colormap: неизвестная шкала «" + colormap + "», есть grey, turbo и viridis");
  CheckRange(length, radius);
  const Written w = ForWriting(depth, nullptr, false);
  const std::vector<float> offsets = OffsetsOf(offsetX, w);
  WriteFrom(OutputKind::DepthView, path, w, [&](const WorkingState& state, OutputContext& context) {
    // DepthsFound reads the state filled from the arrays, with the offsets found at +inf.
    context.range = DepthsFound(state, length, radius, &offsets);
    context.colormap = *map;
  });
}

// The pictures made of the right frame and the depths spread over `length`.
void WriteRightAndDepth(OutputKind kind, const py::object& path, const py::handle& right,
                        const py::handle& depth, int length, const std::optional<int>& radius, bool bgr,
                        const py::object& offsetX) {
  // The range is checked before the arrays, as in write_depth_view.
  CheckRange(length, radius);
  const Written w = ForWriting(depth, &right, bgr);
  const std::vector<float> offsets = OffsetsOf(offsetX, w);
  WriteFrom(kind, path, w, [&](const WorkingState& state, OutputContext& context) {
    context.range = DepthsFound(state, length, radius, &offsets);
  });
}

void WriteRgbdPy(const py::object& path, const py::handle& right, const py::handle& depth, int length,
                 const std::optional<int>& radius, bool bgr, const py::object& offsetX) {
  WriteRightAndDepth(OutputKind::Rgbd, path, right, depth, length, radius, bgr, offsetX);
}

// base is passed to the writer as the path for both files.
void WritePhoto3dPy(const py::object& base, const py::handle& right, const py::handle& depth, int length,
                    const std::optional<int>& radius, bool bgr, const py::object& offsetX) {
  WriteRightAndDepth(OutputKind::Photo3d, base, right, depth, length, radius, bgr, offsetX);
}

// !(value > 0) also refuses NaN, and isfinite refuses infinity: 0, −1, NaN and +inf are all
// refused.
std::optional<double> PositiveOrNone(const char* name, const std::optional<double>& value) {
  if (value && (!(*value > 0) || !std::isfinite(*value)))
    Refuse(std::string(name) + ": ожидается число больше 0");
  return value;
}

// far and near as search() took them: GDepth's distances come from their X.
void WriteGDepthPy(const py::object& path, const py::handle& right, const py::handle& depth, int length,
                   const std::pair<int, int>& far, const std::pair<int, int>& near,
                   const std::optional<double>& focal, const std::optional<double>& baseline,
                   const std::optional<int>& radius, bool bgr, const py::object& offsetX) {
  CheckRange(length, radius);
  // Each value is checked on its own; then exactly one of them given is refused, naming the one
  // that was given.
  if (PositiveOrNone("focal", focal).has_value() != PositiveOrNone("baseline", baseline).has_value())
    Refuse(focal ? "focal действует только вместе с baseline" : "baseline действует только вместе с focal");
  // Only the X components are used, and the camera product is 0 without focal and baseline. The
  // result is empty unless 0 < far.x < near.x: far (5, 0) with near (40, 0) passes, while far (0,
  // 0) is refused.
  const auto values = GDepthDistances(far.first, near.first, focal ? *focal * *baseline : 0);
  if (!values)
    Refuse("расстояния видны только при 0 < X дальнего смещения < X ближнего, а дальнее " +
           OffsetText(OffsetOf(far)) + ", ближнее " + OffsetText(OffsetOf(near)));
  const Written w = ForWriting(depth, &right, bgr);
  const std::vector<float> offsets = OffsetsOf(offsetX, w);
  WriteFrom(OutputKind::GDepth, path, w, [&](const WorkingState& state, OutputContext& context) {
    context.range = DepthsFound(state, length, radius, &offsets);
    context.gdepth = *values;
  });
}

// Without a camera a relief; with focal, baseline and the offsets search()
// fitted, the distances, as zorn-cli's --ply with --focal and --baseline.
py::object WritePlyPy(const py::object& path, const py::handle& right, const py::handle& depth,
                      double reliefScale, const std::optional<int>& radius,
                      const std::optional<double>& focal, const std::optional<double>& baseline,
                      const py::object& offsetX, bool bgr) {
  // relief_scale follows the same rule as PositiveOrNone.
  if (!(reliefScale > 0) || !std::isfinite(reliefScale)) Refuse("relief_scale: ожидается число больше 0");
  // The && short-circuits: without focal, baseline is not checked here, but a given baseline is
  // still refused on the next line.
  const bool camera = PositiveOrNone("focal", focal) && PositiveOrNone("baseline", baseline);
  // Two cases are refused: only one of focal and baseline given, or both given without offset_x.
  if (camera != (focal || baseline) || (camera && offsetX.is_none()))
    Refuse("focal и baseline задаются только вместе и вместе с offset_x");
  const Written w = ForWriting(depth, &right, bgr);
  const std::vector<float> offsets = OffsetsOf(offsetX, w);
  const auto notice =
      WriteFrom(OutputKind::Ply, path, w, [&](const WorkingState& state, OutputContext& context) {
        // The point cloud passes 0 as its length.
        context.range = DepthsFound(state, 0, radius, &offsets);
        context.ply.reliefScale = reliefScale;
        if (camera) {
          context.ply.camera = PlyCamera{*focal, *baseline};
          // The offsets reach the writer only with a camera, where they set z.
          context.offsetX = &offsets;
        }
      });
  // The writer's notice, such as how many points were left out, becomes a str; otherwise None.
  return notice ? py::object(Text(*notice)) : py::object(py::none());
}

// The table of outputs, for the tests that hold the module to it.
py::list OutputTable() {
  py::list rows;
  // Each row pairs zorn-cli's option name with the name of the Python writer.
  for (const OutputSpec& output : kOutputs) rows.append(py::make_tuple(output.name, output.python));
  return rows;
}

// Reading pairs and finding their offsets.
void DefineLoading(py::module_& m) {
  using namespace pybind11::literals;
  // Defaults are declared here; the docstring carries the signature, since generated signatures
  // are turned off.
  m.def("load_pair", &LoadPair, "left"_a, "right"_a = py::none(), "split"_a = py::none(), "fit"_a = true,
        "bgr"_a = false,
        R"(load_pair(left, right=None, split=None, fit=True, bgr=False) -> (left, right, notices)

Load a stereo pair from files, as zorn-cli loads it.

left, right: paths (str, bytes or os.PathLike).  Without right, the left file
    holds both frames: an MPO or a JPS, or any picture cut in halves by split.
split: None, 'parallel' (left view on the left half) or 'cross' (left view
    on the right half).
fit: scale a photograph larger than 2048 x 1536 down to fit; with
    fit=False it is refused.
bgr: give the channels in OpenCV's order, blue first.

Returns (left, right, notices): two uint8 arrays (height, width, 3), top row
first, and a list of notices (in Russian) for photographs scaled to fit.
Raises OSError naming the file when a file is refused.)");

  m.def("estimate_offsets", &EstimateOffsetsPy, "left"_a, "right"_a, "align"_a = false, "bgr"_a = false,
        R"(estimate_offsets(left, right, align=False, bgr=False) -> OffsetEstimate

Find the far and the near offset of a pair from features both frames show.

left, right: uint8 arrays (height, width, 3) of the same size.
align: when the frames differ by a rotation or a scale, or the camera was
    turned between the shots, warp the left frame so that vertical offsets
    vanish (down to the fraction of a pixel the rows are still off), then
    estimate on the aligned pair.

Returns OffsetEstimate(far, near, matches, notice, clipped, aligned,
aligned_left): far and near as (x, y), the number of consistent matches,
a Russian notice, whether the matches spread wider than one search allows
(the area is then the widest allowed one around most of them), whether the
left frame was warped, and the warped left frame (else None).
Raises ValueError with the Russian notice when nothing is found.)");
}

// The depth search, plain and timed.
void DefineSearches(py::module_& m) {
  using namespace pybind11::literals;
  // search() is Search without times, passing the progress object on.
  m.def(
      "search",
      [](const py::handle& left, const py::handle& right, const std::pair<int, int>& far,
         const std::pair<int, int>& near, int radius, const std::string& engine,
         const std::optional<int>& threads, bool refine, bool bgr, const py::object& progress,
         std::optional<bool> offsets, const std::string& fill, bool confidence, bool planes) {
        return Search(left, right, far, near, radius, engine, threads, refine, bgr, nullptr, progress,
                      offsets, fill, confidence, planes);
      },
      "left"_a, "right"_a, "far"_a, "near"_a, "radius"_a = zorn::kDefaultRadius, "engine"_a = "fast",
      "threads"_a = py::none(), "refine"_a = false, "bgr"_a = false, "progress"_a = py::none(),
      "offsets"_a = py::none(), "fill"_a = "background", "confidence"_a = false, "planes"_a = false,
      R"(search(left, right, far, near, radius=3, engine='fast', threads=None, refine=False, bgr=False,
       progress=None, offsets=None, fill='background', confidence=False, planes=False) -> depth,
       or (depth, offset_x)
       with offsets, or (depth, offset_x, confidence) with confidence

Search the depth of every pixel of the right frame.

left, right: uint8 arrays (height, width, 3) of the same size, at most
    2048 x 1536, any strides.
far, near: the offsets (x, y) of the farthest and the nearest thing, the
    left position minus the right one; the area between them is searched
    (its length may not exceed 148).
radius: the matching window is (2 radius + 1) pixels square, 0..20.
engine: 'fast' (SIMD, every thread) or 'literal' (the reference, one
    core); both give the same depths.
threads: worker threads, all cores by default.
refine: the refined search (semi-global matching, checked from the left
    view, fitted to fractions of a pixel) instead of the defined one.
offsets: return the chosen horizontal offsets too (by default only with
    refine=True).
fill: with refine=True, 'background' fills the pixels that fail the check
    from the left view (and those the left frame cannot see) from their
    farther neighbour; 'none' leaves them +inf in offset_x (the depth map,
    which has no such value, stays filled), as zorn-cli's --fill none.
confidence: with refine=True, return also how sure each pixel's depth is,
    uint16 (height, width) as zorn-cli's --confidence writes it: 0 without
    depth, 1 filled from the background (not measured), 2 and up measured,
    up to 65535 where the best offset costs far less than every other.
planes: with refine=True, fit planes to segments of the right frame and
    take the offsets that stray from a well-supported plane from it, and
    move the jumps of the offsets to the picture's edges, as zorn-cli's
    --planes: better on slanted and smooth surfaces and at object edges,
    three to four times the time.
progress: called as progress(rows_done, rows) before each searched row,
    with the interpreter's lock held; an exception it raises ends the
    search and comes out of search().

Returns the depth map, int32 (height, width), top row first: the distance
of each pixel's offset from the far offset.  The search leaves out the
radius + 1 rows at the top and the radius rows at the bottom; they are 0.
The refined search gives every row a depth.
With offsets (by default with refine=True) returns (depth, offset_x):
offset_x is float32 (height, width), the horizontal offset chosen at each
pixel (fitted to fractions with refine=True), +inf where unknown
(the rows the depth map has no depth in among them, as zorn-cli's
--disparity-pfm writes them).
The interpreter's lock is released while searching; Ctrl-C (SIGINT) stops
the search at the next row and raises KeyboardInterrupt.
Raises ValueError (in Russian) for an area that cannot be searched, a bad
radius, engine or threads, and arrays of the wrong type, shape or size.)");

  m.def(
      "_search_timed",
      [](const py::handle& left, const py::handle& right, const std::pair<int, int>& far,
         const std::pair<int, int>& near, int radius, const std::string& engine,
         const std::optional<int>& threads, bool refine) {
        SearchTimes times;
        // Timed runs take RGB and the default progress, offsets and fill.
        py::object result = Search(left, right, far, near, radius, engine, threads, refine, false, &times);
        py::dict seconds("frames"_a = times.frames, "search"_a = times.search, "depths"_a = times.depths);
        return py::make_tuple(result, seconds);
      },
      "left"_a, "right"_a, "far"_a, "near"_a, "radius"_a = zorn::kDefaultRadius, "engine"_a = "fast",
      "threads"_a = py::none(), "refine"_a = false,
      "_search_timed(left, right, far, near, radius=3, engine='fast', threads=None, "
      "refine=False)\n\nsearch() that also returns the seconds of its steps (frames, search, depths), for "
      "bench/python_bench.py.");
}

// The files zorn-cli writes.
void DefineWriters(py::module_& m) {
  using namespace pybind11::literals;
  m.def("write_depth_map", &WriteDepthMap, "path"_a, "depth"_a, "width"_a = py::none(),
        R"(write_depth_map(path, depth, width=None) -> None

Write the depth map as zorn-cli's --depth-map writes it: an 8-bit BMP,
resized to width (the map's own width by default), the height following
the aspect.  depth: integer array (height, width), top row first.  The file
appears atomically, under exactly the given name.  Raises OSError when it
cannot be written, ValueError for a width the map cannot be written at.)");

  m.def("write_3dbmp", &Write3dBmp, "path"_a, "right"_a, "depth"_a, "width"_a = py::none(),
        "max_depth"_a = py::none(), "bgr"_a = false,
        R"(write_3dbmp(path, right, depth, width=None, max_depth=None, bgr=False) -> None

Write the right frame with its depth behind the picture, as zorn-cli's
--3dbmp writes it.  right: uint8 array (height, width, 3) of the depth
map's size.  max_depth: the maximum-depth byte of the trailer, 0..255;
zorn-cli writes the search's length there (--max-depth), here it defaults
to the largest depth of the map.)");

  m.def("write_depth_png16", &WriteDepthPng16Py, "path"_a, "depth"_a,
        R"(write_depth_png16(path, depth) -> None

Write the depth map as zorn-cli's --depth-png16 writes it: a 16-bit
greyscale PNG of the map's size, each pixel the raw depth clamped to
0..65535, top row first.  Atomic, like every writer.)");

  m.def("write_confidence", &WriteConfidencePy, "path"_a, "confidence"_a,
        R"(write_confidence(path, confidence) -> None

Write the confidence that search(..., confidence=True) returned as zorn-cli's
--confidence writes it: a 16-bit grey PNG of the frame's size.)");
  m.def("write_disparity_pfm", &WriteDisparityPfmPy, "path"_a, "offset_x"_a,
        R"(write_disparity_pfm(path, offset_x) -> None

Write the horizontal offsets as zorn-cli's --disparity-pfm writes them: a
PFM (Pf, 32-bit floats, rows bottom up) of the array's size.  offset_x:
float32 (height, width), top row first, as search(..., refine=True)
returns it; +inf stays +inf.)");
}

// The files other tools read, and the memory kept between calls.
void DefineViewingWriters(py::module_& m) {
  using namespace pybind11::literals;
  m.def("write_depth_view", &WriteDepthViewPy, "path"_a, "depth"_a, "length"_a, "colormap"_a = "grey",
        "radius"_a = py::none(), "offset_x"_a = py::none(),
        R"(write_depth_view(path, depth, length, colormap="grey", radius=None, offset_x=None) -> None

Write the depth map for viewing, as zorn-cli's --depth-view writes it: an
8-bit RGB PNG, depths 0..length (the search length) spread over the whole
scale, near bright, through colormap grey, turbo or viridis.  With radius,
the rows the plain search of that radius never writes are painted as
having no depth (magenta in grey, black in the colour maps); the refined
search writes every row.  With the offset_x that search() returned, so are
the pixels where it is +inf (fill='none').)");

  m.def("write_rgbd", &WriteRgbdPy, "path"_a, "right"_a, "depth"_a, "length"_a, "radius"_a = py::none(),
        "bgr"_a = false, "offset_x"_a = py::none(),
        R"(write_rgbd(path, right, depth, length, radius=None, bgr=False, offset_x=None) -> None

Write the right frame and the grey depth side by side, as zorn-cli's
--rgbd writes it (no depth black; radius and offset_x as for
write_depth_view).)");

  m.def("write_photo3d", &WritePhoto3dPy, "base"_a, "right"_a, "depth"_a, "length"_a, "radius"_a = py::none(),
        "bgr"_a = false, "offset_x"_a = py::none(),
        R"(write_photo3d(base, right, depth, length, radius=None, bgr=False, offset_x=None) -> None

Write two JPEG files as zorn-cli's --photo3d writes them: BASE.jpg, the
right frame, and BASE_depth.jpg, the grey depth (near white).)");

  m.def("write_gdepth", &WriteGDepthPy, "path"_a, "right"_a, "depth"_a, "length"_a, "far"_a, "near"_a,
        "focal"_a = py::none(), "baseline"_a = py::none(), "radius"_a = py::none(), "bgr"_a = false,
        "offset_x"_a = py::none(),
        R"(write_gdepth(path, right, depth, length, far, near, focal=None, baseline=None, radius=None,
             bgr=False, offset_x=None) -> None

Write the right frame as a JPEG with the depth in its XMP (GDepth,
RangeInverse), as zorn-cli's --gdepth writes it.  far, near: the searched
offsets; Near and Far are their distances, in the baseline's unit with
focal and baseline, else in units of the near one.  Needs
0 < far[0] < near[0].)");

  m.def("write_ply", &WritePlyPy, "path"_a, "right"_a, "depth"_a, "relief_scale"_a = 1.0,
        "radius"_a = py::none(), "focal"_a = py::none(), "baseline"_a = py::none(), "offset_x"_a = py::none(),
        "bgr"_a = false,
        R"(write_ply(path, right, depth, relief_scale=1.0, radius=None, focal=None, baseline=None,
          offset_x=None, bgr=False) -> notice or None

Write the point cloud as zorn-cli's --ply writes it: binary little-endian
PLY coloured by the right frame.  Without a camera a relief: x and y in
pixels (y up), z = depth x relief_scale.  With focal, baseline and the
offset_x that search(..., refine=True) returned: z = focal x baseline /
offset, x and y through the frame's centre, in the baseline's unit; points
whose offset is not positive are left out, and the returned notice (in
Russian) says how many.  Pixels whose offset_x is +inf (fill='none') have
no depth and no point, with a camera or without.)");

  m.def("_outputs", &OutputTable,
        "_outputs() -> [(option, writer)]\n\nThe table of outputs zorn-cli and this module share, for the "
        "tests.");

  m.def(
      "release_memory", [] { Pool().Clear(); },
      R"(release_memory() -> None

Free the working states kept between calls (up to two, each up to
about 136 MiB as far as its pages were used).  The next call makes a new one,
which costs its first touch of every page again.)");
}

}  // namespace
}  // namespace zorn::python

PYBIND11_MODULE(zorn_depth, m) {
  using namespace zorn::python;
  using namespace pybind11::literals;
  // Qt takes the first thread that asks for its thread data for its main
  // thread, and there is no QCoreApplication here: the importing thread,
  // which outlives the threads that decode photographs (a pair's two files
  // side by side among them), rather than whichever of those comes first.
  QThread::currentThread();
  m.doc() = R"(Depth maps from stereo pairs: the search of zorn-depth and zorn-cli over numpy arrays.

Pictures are uint8 arrays of shape (height, width, 3), top row first, RGB
unless bgr=True (OpenCV's order); any strides are accepted.  Frames are at
most 2048 x 1536.  Depth maps are int32 arrays (height, width), top row
first.  Offsets are (x, y) pairs: a feature's position in the left frame
minus its position in the right frame, y counted upwards.

Errors: ValueError for arguments (the text is Russian, as zorn-cli's),
OSError for files that cannot be read or written.)";

  // numpy is imported at load time, so a missing numpy fails the import rather than the first
  // call.
  py::module_::import("numpy");
  // Each docstring opens with its own signature: pybind11's would name C++
  // types (handle, object) where Python's help wants argument names.
  py::options options;
  // The options object reverts the setting when it is destroyed at the end of this function, so it
  // covers every definition below.
  options.disable_function_signatures();
  // module="zorn_depth" makes the type name this module. EstimateOffsetsPy looks the type up
  // through this attribute.
  m.attr("OffsetEstimate") = py::module_::import("collections")
                                 .attr("namedtuple")("OffsetEstimate",
                                                     py::make_tuple("far", "near", "matches", "notice",
                                                                    "clipped", "aligned", "aligned_left"),
                                                     "module"_a = "zorn_depth");

  // The docstrings name OffsetEstimate, which is already set above.
  DefineLoading(m);
  DefineSearches(m);
  DefineWriters(m);
  DefineViewingWriters(m);
}
