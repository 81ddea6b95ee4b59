#include "cli/run.h"

#include <chrono>
#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/load_pair.h"
#include "cli/photo_decoders.h"
#include "cli/progress_bar.h"
#include "cli/summary.h"
#include "files/atomic_file.h"
#include "files/bmp_export.h"
#include "state/errors.h"

namespace zorn::cli {
namespace {

std::string OffsetText(Offset o) { return std::to_string(o.x) + "," + std::to_string(o.y); }

// The search area as the window's Start judges it; brightness 0 only shapes
// the live grey pixels, which no file carries.
SearchPlan PlanFor(const WorkingState& state, const CliOptions& options) {
  SearchPlan plan = PlanSearch(state, {options.far, options.near, options.radius, 0});
  if (!plan.refusal.empty())
    throw CliError(kSearchRefused, plan.refusal + " (дальнее " + OffsetText(options.far) + ", ближнее " +
                                       OffsetText(options.near) + ", длина " + std::to_string(plan.length) +
                                       ")");
  return plan;
}

struct Output {
  std::optional<ExportMode> mode;  // none: the 16-bit depth PNG, always of the frame's size
  std::string file;
};

std::vector<Output> RequestedOutputs(const CliOptions& options) {
  std::vector<Output> outputs;
  if (options.depthMapFile) outputs.push_back({ExportMode::DepthMap, *options.depthMapFile});
  if (options.picture3dFile) outputs.push_back({ExportMode::Picture3D, *options.picture3dFile});
  if (options.depthPng16File) outputs.push_back({std::nullopt, *options.depthPng16File});
  return outputs;
}

// The 16-bit PNG goes through the photograph decoders.
const PhotoSupport& PngWriter(const std::string& file) {
  const PhotoDecoders& decoders = LoadPhotoDecoders();
  if (!decoders.support)
    throw CliError(kOutputFailed, "Не удалось сохранить «" + file + "»: " + decoders.failure);
  return *decoders.support;
}

// Refuses before the search what would only fail after it: a width the
// frames cannot be written at, a folder the file cannot be created in, or
// no writer for it.
void CheckOutputs(const WorkingState& state, const std::vector<Output>& outputs, int width) {
  for (const Output& out : outputs) {
    if (const auto why = out.mode ? CheckOutputWidth(state, width, *out.mode) : std::nullopt)
      throw CliError(kBadArguments, "--width: " + *why);
    if (!out.mode) PngWriter(out.file);
    try {
      AtomicFile probe(out.file);  // never committed: only its temporary file comes and goes
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

SearchSummary Search(WorkingState& state, const SearchPlan& plan, const CliOptions& options,
                     bool showProgress) {
  SearchSummary summary{state.FrameWidth, state.FrameHeight, options.far,    options.near,
                        plan.length,      options.engine,    options.threads};
  const int first = plan.FirstRow();
  const int last = plan.LastRow(state);
  ProgressBar progress(showProgress, last - first + 1, "строк");
  const auto start = std::chrono::steady_clock::now();
  summary.rowsSearched = SearchRows(state, plan, options.engine, options.threads,
                                    [&](int y, const std::function<void()>&) { progress.Update(y - first); });
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  return summary;
}

// The window's writer asks for Edit15 after the picture; here the value is fixed.
class FixedMaxDepth final : public ExportHooks {
 public:
  explicit FixedMaxDepth(int maxDepth) : maxDepth_(maxDepth) {}
  void Progress(int) override {}
  int MaxDepth() override { return maxDepth_; }

 private:
  int maxDepth_;
};

// Throws SaveError naming the file.
void Write(WorkingState& state, const Output& out, int width, ExportHooks& hooks) {
  if (out.mode) return WriteBmpFile(state, *out.mode, width, out.file, hooks);
  if (const auto why = PngWriter(out.file).WriteDepthPng16(state, out.file)) throw SaveError(*why);
}

void WriteOutputs(WorkingState& state, const std::vector<Output>& outputs, int width, int maxDepth) {
  FixedMaxDepth hooks(maxDepth);
  for (const Output& out : outputs) {
    try {
      Write(state, out, width, hooks);
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

}  // namespace

SearchSummary RunPair(WorkingState& state, const CliOptions& options, bool showProgress,
                      const NoticeSink& notice) {
  for (const std::string& text : LoadPair(state, options)) notice(text);
  const SearchPlan plan = PlanFor(state, options);
  const std::vector<Output> outputs = RequestedOutputs(options);
  const int width = options.width.value_or(state.FrameWidth);
  CheckOutputs(state, outputs, width);
  const SearchSummary summary = Search(state, plan, options, showProgress);
  WriteOutputs(state, outputs, width, options.maxDepth.value_or(plan.length));
  return summary;
}

int Run(const CliOptions& options) {
  try {
    WorkingState state;
    const bool speak = !options.quiet;
    const SearchSummary summary =
        RunPair(state, options, speak && StderrIsTerminal(), [&](const std::string& text) {
          if (speak) std::fprintf(stderr, "zorn-cli: %s\n", text.c_str());
        });
    if (speak) std::fprintf(stderr, "%s\n", SummaryLine(summary).c_str());
    return kDone;
  } catch (const CliError& e) {
    std::fprintf(stderr, "zorn-cli: %s\n", e.what());
    return e.code();
  }
}

}  // namespace zorn::cli
