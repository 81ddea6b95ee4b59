#include "cli/run.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <new>

#include "cli/exit_codes.h"
#include "cli/load_pair.h"
#include "cli/photo_decoders.h"
#include "cli/progress_bar.h"
#include "cli/summary.h"
#include "files/atomic_file.h"
#include "files/bmp_export.h"
#include "files/pfm_file.h"
#include "offsets/estimate_offsets.h"
#include "refine/search_depths.h"
#include "state/errors.h"

namespace zorn::cli {
namespace {

std::string OffsetText(Offset o) { return std::to_string(o.x) + "," + std::to_string(o.y); }

// The search area as the window's Start judges it; brightness 0 only shapes
// the live grey pixels, which no file carries.
SearchPlan PlanFor(const WorkingState& state, const CliOptions& options) {
  // No window shows the depth picture here: the depths alone are searched.
  SearchPlan plan = PlanSearch(state, {options.far, options.near, options.radius, 0, false});
  if (!plan.refusal.empty())
    throw CliError(kSearchRefused, plan.refusal + " (дальнее " + OffsetText(options.far) + ", ближнее " +
                                       OffsetText(options.near) + ", длина " + std::to_string(plan.length) +
                                       ")");
  return plan;
}

// The far and the near offset from the frames, or the refusal with the
// estimate's own reason (it gives the number of matches).
OffsetEstimate Estimated(WorkingState& state, const CliOptions& options) {
  OffsetEstimate estimate = options.align ? AlignAndEstimate(state) : EstimateOffsets(state);
  if (!estimate.found) throw CliError(kSearchRefused, estimate.notice);
  return estimate;
}

std::string FoundNotice(const OffsetEstimate& estimate, int length) {
  std::string text = "смещения найдены автоматически по " + std::to_string(estimate.matches) +
                     " совпадениям: дальнее " + OffsetText(estimate.farOffset) + ", ближнее " +
                     OffsetText(estimate.nearOffset);
  if (estimate.clipped)
    text += "; совпадения разбросаны шире, область урезана до наибольшей допустимой длины " +
            std::to_string(length);
  if (estimate.aligned) text += "; левый кадр выровнен по правому";
  return text;
}

enum class OutputKind { Bmp, DepthPng16, DisparityPfm };

struct Output {
  OutputKind kind;
  ExportMode mode;  // Bmp only; the others are always of the frame's size
  std::string file;
};

std::vector<Output> RequestedOutputs(const CliOptions& options) {
  std::vector<Output> outputs;
  if (options.depthMapFile) outputs.push_back({OutputKind::Bmp, ExportMode::DepthMap, *options.depthMapFile});
  if (options.picture3dFile)
    outputs.push_back({OutputKind::Bmp, ExportMode::Picture3D, *options.picture3dFile});
  if (options.depthPng16File)
    outputs.push_back({OutputKind::DepthPng16, ExportMode::DepthMap, *options.depthPng16File});
  if (options.disparityPfmFile)
    outputs.push_back({OutputKind::DisparityPfm, ExportMode::DepthMap, *options.disparityPfmFile});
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
    if (const auto why =
            out.kind == OutputKind::Bmp ? CheckOutputWidth(state, width, out.mode) : std::nullopt)
      throw CliError(kBadArguments, "--width: " + *why);
    if (out.kind == OutputKind::DepthPng16) PngWriter(out.file);
    try {
      AtomicFile probe(out.file);  // never committed: only its temporary file comes and goes
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

bool WantsOffsets(const std::vector<Output>& outputs) {
  for (const Output& out : outputs)
    if (out.kind == OutputKind::DisparityPfm) return true;
  return false;
}

// offsetX, when given, receives the chosen horizontal offsets, +inf in every
// row whose depth the search does not store: the refined search fits the
// rows beyond the searched ones too, but a depth map has none there, and the
// file says what the depth map says.
SearchSummary Search(WorkingState& state, const SearchPlan& plan, const CliOptions& options,
                     bool showProgress, std::vector<float>* offsetX) {
  SearchSummary summary;
  summary.width = state.FrameWidth;
  summary.height = state.FrameHeight;
  summary.far = plan.area.farOffset;
  summary.near = plan.area.nearOffset;
  summary.automatic = options.autoOffsets;
  summary.length = plan.length;
  summary.engine = options.engine;
  summary.refine = options.refine;
  summary.threads = options.threads;
  const int first = plan.FirstRow();
  const int last = plan.LastRow(state);
  ProgressBar progress(showProgress, last - first + 1, "строк");
  const auto start = std::chrono::steady_clock::now();
  summary.rowsSearched = SearchDepths(
      state, plan, {options.engine, options.threads, options.refine},
      [&](int y, const std::function<void()>&) { progress.Update(y - first); }, offsetX);
  if (offsetX) {
    const std::size_t width = state.FrameWidth;
    offsetX->resize(width * state.FrameHeight, std::numeric_limits<float>::infinity());
    for (int y = 0; y < state.FrameHeight; ++y)
      if (y < first || y >= first + summary.rowsSearched)
        std::fill_n(offsetX->begin() + static_cast<std::ptrdiff_t>((state.FrameHeight - 1 - y) * width),
                    width, std::numeric_limits<float>::infinity());
  }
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
void Write(WorkingState& state, const Output& out, int width, ExportHooks& hooks,
           const std::vector<float>& offsetX) {
  switch (out.kind) {
    case OutputKind::Bmp:
      return WriteBmpFile(state, out.mode, width, out.file, hooks);
    case OutputKind::DepthPng16:
      if (const auto why = PngWriter(out.file).WriteDepthPng16(state, out.file)) throw SaveError(*why);
      return;
    case OutputKind::DisparityPfm:
      return WritePfmFile(out.file, state.FrameWidth, state.FrameHeight, offsetX);
  }
}

void WriteOutputs(WorkingState& state, const std::vector<Output>& outputs, int width, int maxDepth,
                  const std::vector<float>& offsetX) {
  FixedMaxDepth hooks(maxDepth);
  for (const Output& out : outputs) {
    try {
      Write(state, out, width, hooks, offsetX);
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

}  // namespace

SearchSummary RunPair(WorkingState& state, const CliOptions& options, bool showProgress,
                      const NoticeSink& notice) {
  for (const std::string& text : LoadPair(state, options)) notice(text);
  CliOptions chosen = options;
  std::optional<OffsetEstimate> estimate;
  if (options.autoOffsets) {
    estimate = Estimated(state, options);
    chosen.far = estimate->farOffset;
    chosen.near = estimate->nearOffset;
  }
  const SearchPlan plan = PlanFor(state, chosen);
  if (estimate) notice(FoundNotice(*estimate, plan.length));
  const std::vector<Output> outputs = RequestedOutputs(options);
  const int width = options.width.value_or(state.FrameWidth);
  CheckOutputs(state, outputs, width);
  std::vector<float> offsetX;
  SearchSummary summary =
      Search(state, plan, chosen, showProgress, WantsOffsets(outputs) ? &offsetX : nullptr);
  summary.clipped = estimate && estimate->clipped;
  WriteOutputs(state, outputs, width, options.maxDepth.value_or(plan.length), offsetX);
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
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zorn-cli: %s\n", kOutOfMemoryMessage);
    return kOutOfMemory;
  }
}

}  // namespace zorn::cli
