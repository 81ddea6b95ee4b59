#include "cli/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "cli/exit_codes.h"
#include "cli/load_pair.h"
#include "cli/offset_estimator.h"
#include "cli/photo_decoders.h"
#include "cli/progress_bar.h"
#include "cli/summary.h"
#include "files/atomic_file.h"
#include "files/bmp_export.h"
#include "search/search_threads.h"
#include "state/errors.h"
#include "usecases/search_depths.h"
#include "usecases/search_words.h"
#include "usecases/write_output.h"

namespace zorn::cli {
namespace {

// The search area as the window's Start judges it; brightness 0 only shapes
// the live grey pixels, which no file carries.
SearchPlan PlanFor(const WorkingState& state, const CliOptions& options) {
  // No window shows the depth picture here: the depths alone are searched.
  SearchPlan plan = PlanSearch(state, {options.far, options.near, options.radius, 0, false});
  if (!plan.refusal.empty()) throw CliError(kSearchRefused, RefusalText(plan, options.far, options.near));
  return plan;
}

// The far and the near offset from the frames, or the refusal with the
// estimate's own reason (it gives the number of matches).
OffsetEstimate Estimated(WorkingState& state, const CliOptions& options) {
  const OffsetEstimator& estimator = LoadOffsetEstimator();
  if (!estimator.support) throw CliError(kSearchRefused, "смещения не найти: " + estimator.failure);
  OffsetEstimate estimate = estimator.support->Estimate(state, options.align);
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
  if (const std::string rows = RowsWidenedText(estimate); !rows.empty()) text += "; " + rows;
  return text;
}

struct Output {
  OutputKind kind;
  std::string name;  // as given; OutputFiles names the files
};

std::vector<Output> RequestedOutputs(const CliOptions& options) {
  std::vector<Output> outputs;
  for (const OutputSpec& output : kOutputs)
    if (const auto& name = options.Output(output.kind)) outputs.push_back({output.kind, *name});
  return outputs;
}

// The PNG and JPEG files go through the photograph decoders.
const PhotoSupport* Encoders(const Output& out) {
  if (!SpecOf(out.kind).encoded) return nullptr;
  const PhotoDecoders& decoders = LoadPhotoDecoders();
  if (!decoders.support)
    throw CliError(kOutputFailed, "Не удалось сохранить «" + out.name + "»: " + decoders.failure);
  return decoders.support;
}

std::optional<ExportMode> BmpMode(OutputKind kind) {
  if (kind == OutputKind::DepthMap) return ExportMode::DepthMap;
  if (kind == OutputKind::Picture3D) return ExportMode::Picture3D;
  return std::nullopt;
}

// Refuses before the search what would only fail after it: a width the
// frames cannot be written at, a folder the file cannot be created in, or
// no writer for it.
void CheckOutputs(const WorkingState& state, const std::vector<Output>& outputs, int width) {
  for (const Output& out : outputs) {
    if (const auto mode = BmpMode(out.kind))
      if (const auto why = CheckOutputWidth(state, width, *mode))
        throw CliError(kBadArguments, "--width: " + *why);
    Encoders(out);
    for (const std::string& file : OutputFiles(out.kind, out.name)) {
      try {
        AtomicFile probe(file);  // never committed: only its temporary file comes and goes
      } catch (const SaveError& e) {
        throw CliError(kOutputFailed, e.what());
      }
    }
  }
}

// The PFM file carries the chosen offsets; a metric point cloud divides by
// them; without filling they say which pixels have no depth.
bool WantsOffsets(const std::vector<Output>& outputs, const CliOptions& options) {
  if (options.refine && !options.fill) return true;
  for (const Output& out : outputs)
    if (out.kind == OutputKind::DisparityPfm || (out.kind == OutputKind::Ply && options.focal)) return true;
  return false;
}

DepthOptions DepthOptionsOf(const CliOptions& options) {
  return {options.engine, options.threads, options.refine, options.fill, options.planes};
}

SearchSummary Search(WorkingState& state, const SearchPlan& plan, const CliOptions& options,
                     bool showProgress, std::vector<float>* offsetX, std::vector<std::uint16_t>* confidence) {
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
      state, plan, DepthOptionsOf(options),
      [&](int y, const std::function<void()>&) { progress.Update(y - first); }, offsetX, confidence);
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  return summary;
}

PlyOptions PlyOptionsOf(const CliOptions& options) {
  PlyOptions ply;
  ply.reliefScale = options.reliefScale;
  if (options.focal && options.baseline) ply.camera = PlyCamera{*options.focal, *options.baseline};
  return ply;
}

// The distances GDepth names, from the offsets' X, which is the disparity:
// in the baseline's unit with a camera, else in units of the near distance.
GDepthRange GDepthValues(const CliOptions& options, const SearchPlan& plan) {
  if (!options.Output(OutputKind::GDepth)) return {};
  const double camera = options.focal && options.baseline ? *options.focal * *options.baseline : 0;
  const auto values = GDepthDistances(plan.area.farOffset.x, plan.area.nearOffset.x, camera);
  if (!values)
    throw CliError(kBadArguments,
                   "--gdepth: расстояния видны только при 0 < X дальнего смещения < X ближнего, "
                   "а дальнее " +
                       OffsetText(plan.area.farOffset) + ", ближнее " + OffsetText(plan.area.nearOffset));
  return *values;
}

void WriteOutputs(WorkingState& state, const std::vector<Output>& outputs, const OutputContext& context,
                  const NoticeSink& notice) {
  for (const Output& out : outputs) {
    try {
      if (const auto said = WriteOutput(state, out.kind, out.name, context, Encoders(out))) notice(*said);
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

// Seconds since the last lap.
class Stopwatch {
 public:
  double Lap() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The offsets to search: given, or found from the frames.
struct Chosen {
  CliOptions options;
  std::optional<OffsetEstimate> estimate;
};

Chosen ChooseOffsets(WorkingState& state, const CliOptions& options) {
  Chosen chosen{options, std::nullopt};
  if (options.autoOffsets) {
    chosen.estimate = Estimated(state, options);
    chosen.options.far = chosen.estimate->farOffset;
    chosen.options.near = chosen.estimate->nearOffset;
  }
  return chosen;
}

OutputContext ContextOf(const WorkingState& state, const CliOptions& chosen, const SearchPlan& plan,
                        const GDepthRange& gdepth, const std::vector<float>& offsetX,
                        const std::vector<std::uint16_t>& confidence) {
  OutputContext context;
  context.width = chosen.width.value_or(state.FrameWidth);
  context.range = DepthsFound(state, plan.length, BorderRadius(plan, DepthOptionsOf(chosen)), &offsetX);
  context.colormap = chosen.colormap;
  context.gdepth = gdepth;
  context.ply = PlyOptionsOf(chosen);
  context.offsetX = &offsetX;
  context.confidence = &confidence;
  return context;
}

// A finished run's files are on the disk and its messages written.  What
// is left, handing back the working state's blocks and stopping oneTBB's
// threads one by one, the kernel does at the process's end anyway, and
// sooner (some 0.7 ms of a small run's 25).  The sanitizer builds go the
// whole way, so that their leak checks still see every block handed back.
int Finished() {
#ifdef ZORN_SANITIZED
  return kDone;
#else
  std::fflush(nullptr);
  std::_Exit(kDone);
#endif
}

}  // namespace

SearchSummary RunPair(WorkingState& state, const CliOptions& options, bool showProgress,
                      const NoticeSink& notice) {
  Stopwatch clock;
  SearchSummary::Stages stages;
  for (const std::string& text : LoadPair(state, options)) notice(text);
  stages.load = clock.Lap();
  const Chosen chosen = ChooseOffsets(state, options);
  const SearchPlan plan = PlanFor(state, chosen.options);
  if (chosen.estimate) notice(FoundNotice(*chosen.estimate, plan.length));
  const std::vector<Output> outputs = RequestedOutputs(options);
  const GDepthRange gdepth = GDepthValues(options, plan);
  CheckOutputs(state, outputs, options.width.value_or(state.FrameWidth));
  stages.plan = clock.Lap();
  std::vector<float> offsetX;
  std::vector<std::uint16_t> confidence;
  SearchSummary summary =
      Search(state, plan, chosen.options, showProgress, WantsOffsets(outputs, options) ? &offsetX : nullptr,
             options.Output(OutputKind::Confidence) ? &confidence : nullptr);
  summary.clipped = chosen.estimate && chosen.estimate->clipped;
  stages.search = clock.Lap();
  FixedMaxDepth hooks(options.maxDepth.value_or(plan.length));
  OutputContext context = ContextOf(state, chosen.options, plan, gdepth, offsetX, confidence);
  context.hooks = &hooks;
  WriteOutputs(state, outputs, context, notice);
  stages.write = clock.Lap();
  summary.stages = stages;
  return summary;
}

int Run(const CliOptions& options) {
  try {
    // A search on more than one thread has them ready once the pair is loaded.
    const EarlyThreads early(options.threads);
    WorkingState state;
    const bool speak = !options.quiet;
    const SearchSummary summary =
        RunPair(state, options, speak && StderrIsTerminal(), [&](const std::string& text) {
          if (speak) std::fprintf(stderr, "zorn-cli: %s\n", text.c_str());
        });
    if (speak) std::fprintf(stderr, "%s\n", SummaryLine(summary).c_str());
    if (options.timings) std::fprintf(stderr, "zorn-cli: %s\n", TimingsLine(summary).c_str());
    return Finished();
  } catch (const std::exception&) {
    const Failure failure = FailureOf(std::current_exception(), options.refine);
    std::fprintf(stderr, "zorn-cli: %s\n", failure.message.c_str());
    return failure.code;
  }
}

}  // namespace zorn::cli
