#include "cli/batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "cli/batch_report.h"
#include "cli/exit_codes.h"
#include "cli/manifest.h"
#include "cli/photo_decoders.h"
#include "cli/progress_bar.h"
#include "cli/run.h"
#include "files/atomic_file.h"
#include "state/errors.h"

namespace zorn::cli {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<const ManifestLine*> TakenLines(const std::vector<ManifestLine>& lines, Shard shard) {
  std::vector<const ManifestLine*> taken;
  for (std::size_t i = shard.index; i < lines.size(); i += shard.count) taken.push_back(&lines[i]);
  return taken;
}

// A line without output files is never skipped: nothing shows it was done.
bool EveryOutputExists(const ManifestLine& line) {
  const std::vector<std::string> files = line.Outputs();
  return !files.empty() && std::all_of(files.begin(), files.end(), [](const std::string& file) {
    struct stat status;
    return ::stat(file.c_str(), &status) == 0;
  });
}

// Tells the kernel which files come next, so that on a slow or network disk
// their reading overlaps the search in progress.
void ReadAhead(const ManifestLine& line) {
  for (const std::string* file : {&line.pair.left, &line.pair.right}) {
    const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
  }
}

// A line is refused for what it asks, and failed where the machine let it down.
LineResult Ended(const ManifestLine& line, const Failure& failure) {
  const bool failed = failure.code == kOutputFailed || failure.code == kOutOfMemory;
  return {line.number, failed ? LineStatus::Failed : LineStatus::Refused, 0, failure.message};
}

LineResult OutOfMemory(const ManifestLine& line) {
  return Ended(line, {kOutOfMemory, OutOfMemoryMessage(line.pair.refine)});
}

LineResult RunLine(WorkingState& state, const ManifestLine& line, int threads, bool skipExisting) {
  LineResult result{line.number, LineStatus::Done, 0, {}};
  if (skipExisting && EveryOutputExists(line)) {
    result.status = LineStatus::Skipped;
    return result;
  }
  CliOptions options = line.pair;
  options.threads = threads;
  const auto start = Clock::now();
  try {
    // A notice stays with a line that is done; a refusal says more.
    RunPair(state, options, false, [&](const std::string& notice) {
      result.message += (result.message.empty() ? "" : "; ") + notice;
    });
  } catch (const std::exception&) {
    result = Ended(line, FailureOf(std::current_exception(), options.refine));
  }
  result.seconds = SecondsSince(start);
  return result;
}

// The job slots of one batch: each takes the next line not yet taken.
class BatchRun {
 public:
  BatchRun(const BatchOptions& batch, std::vector<const ManifestLine*> taken)
      : batch_(batch),
        taken_(std::move(taken)),
        results_(taken_.size()),
        bar_(!batch.defaults.quiet && StderrIsTerminal(), static_cast<int>(taken_.size()), "пар", true) {}

  std::vector<LineResult> Run() {
    const int slotCount = std::clamp(batch_.jobs, 1, std::max(1, static_cast<int>(taken_.size())));
    // The photograph decoders' Qt makes the first thread that uses it its
    // main thread, which must outlive the others: with slots side by side,
    // loaded here before they start (a cost of the batch, not of a line),
    // not by whichever slot meets a photograph first.  Nothing of the
    // lines' files is read here: one may be a pipe its writer opens later.
    if (slotCount > 1) LoadPhotoDecoders();
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(slotCount));
    for (int slot = 1; slot < slotCount; ++slot)
      workers.emplace_back(&BatchRun::Slot, this, ThreadsOf(slot, slotCount));
    workers.emplace_back(&BatchRun::WaitAndShowProgress, this);
    // The first slot on the program's own thread: where it is the only one,
    // the decoders are loaded, if at all, by this thread, which outlives
    // every other (Qt's main thread, as above).
    Slot(ThreadsOf(0, slotCount));
    for (std::thread& worker : workers) worker.join();
    bar_.Finish();
    return results_;
  }

 private:
  // The machine's threads shared among the slots, the first ones taking any remainder.
  int ThreadsOf(int slot, int slotCount) const {
    const int threads = batch_.defaults.threads;
    return std::max(1, threads / slotCount + (slot < threads % slotCount ? 1 : 0));
  }

  // A slot that cannot have its working state still takes its lines, each
  // failed with the reason: an exception would end the program from a thread.
  void Slot(int threads) {
    std::unique_ptr<WorkingState> state;
    try {
      state = std::make_unique<WorkingState>();
    } catch (const std::bad_alloc&) {
    }
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(mutex_);
        if (next_ >= taken_.size()) return;
        index = next_++;
        if (next_ < taken_.size()) ReadAhead(*taken_[next_]);
      }
      Record(index, state ? RunLine(*state, *taken_[index], threads, batch_.skipExisting)
                          : OutOfMemory(*taken_[index]));
    }
  }

  void Record(std::size_t index, LineResult result) {
    std::lock_guard lock(mutex_);
    const bool error = result.status == LineStatus::Refused || result.status == LineStatus::Failed;
    if (error || (!batch_.defaults.quiet && !result.message.empty())) {
      bar_.Clear();
      std::fprintf(stderr, "zorn-cli: строка %d: %s\n", result.number, result.message.c_str());
    }
    results_[index] = std::move(result);
    ++finished_;
    changed_.notify_one();
  }

  void WaitAndShowProgress() {
    std::unique_lock lock(mutex_);
    while (finished_ < taken_.size()) {
      changed_.wait_for(lock, std::chrono::milliseconds(100));
      bar_.Update(static_cast<int>(finished_));
    }
  }

  const BatchOptions& batch_;
  std::vector<const ManifestLine*> taken_;
  std::vector<LineResult> results_;
  ProgressBar bar_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t finished_ = 0;
};

void WriteReport(const std::string& file, const std::vector<LineResult>& results) {
  const std::string text = ReportText(results);
  AtomicFile out(file);
  out.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  out.Commit();
}

// A report that could not be written would be noticed only after the whole batch.
void CheckReportFile(const std::optional<std::string>& file) {
  if (!file) return;
  try {
    AtomicFile probe(*file);  // never committed
  } catch (const SaveError& e) {
    throw CliError(kBadArguments, std::string("--report: ") + e.what());
  }
}

}  // namespace

int RunBatch(const BatchOptions& batch) {
  try {
    const std::vector<ManifestLine> lines = ReadManifest(batch);
    CheckReportFile(batch.reportFile);
    const auto start = Clock::now();
    const std::vector<LineResult> results = BatchRun(batch, TakenLines(lines, batch.shard)).Run();
    const BatchTally tally = Tally(results, SecondsSince(start));
    if (!batch.defaults.quiet)
      std::fprintf(stderr, "%s\n", BatchSummaryLine(tally, static_cast<int>(lines.size())).c_str());
    if (batch.reportFile) {
      try {
        WriteReport(*batch.reportFile, results);
      } catch (const SaveError& e) {
        throw CliError(kOutputFailed, e.what());
      }
    }
    return tally.refused + tally.failed > 0 ? kBatchIncomplete : kDone;
  } catch (const std::exception&) {
    const Failure failure = FailureOf(std::current_exception(), batch.defaults.refine);
    std::fprintf(stderr, "zorn-cli: %s\n", failure.message.c_str());
    return failure.code;
  }
}

}  // namespace zorn::cli
