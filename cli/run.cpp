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
#include "files/ply_file.h"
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

enum class OutputKind {
  Bmp,
  DepthPng16,
  DisparityPfm,
  DepthView,
  Rgbd,
  Photo3dPicture,
  Photo3dDepth,
  Ply,
  GDepth
};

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
  if (options.depthViewFile)
    outputs.push_back({OutputKind::DepthView, ExportMode::DepthMap, *options.depthViewFile});
  if (options.rgbdFile) outputs.push_back({OutputKind::Rgbd, ExportMode::DepthMap, *options.rgbdFile});
  if (options.photo3dBase) {
    outputs.push_back(
        {OutputKind::Photo3dPicture, ExportMode::DepthMap, Photo3dPicture(*options.photo3dBase)});
    outputs.push_back({OutputKind::Photo3dDepth, ExportMode::DepthMap, Photo3dDepth(*options.photo3dBase)});
  }
  if (options.plyFile) outputs.push_back({OutputKind::Ply, ExportMode::DepthMap, *options.plyFile});
  if (options.gdepthFile) outputs.push_back({OutputKind::GDepth, ExportMode::DepthMap, *options.gdepthFile});
  return outputs;
}

// The PNG and JPEG files go through the photograph decoders.
bool NeedsEncoder(OutputKind kind) {
  return kind != OutputKind::Bmp && kind != OutputKind::DisparityPfm && kind != OutputKind::Ply;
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
    if (NeedsEncoder(out.kind)) PngWriter(out.file);
    try {
      AtomicFile probe(out.file);  // never committed: only its temporary file comes and goes
    } catch (const SaveError& e) {
      throw CliError(kOutputFailed, e.what());
    }
  }
}

// The PFM file carries the chosen offsets; a metric point cloud divides by them.
bool WantsOffsets(const std::vector<Output>& outputs, const CliOptions& options) {
  for (const Output& out : outputs)
    if (out.kind == OutputKind::DisparityPfm || (out.kind == OutputKind::Ply && options.focal)) return true;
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

// What the writers of the pictures and the point cloud need beyond the state.
struct Written {
  const CliOptions& options;
  GDepthRange gdepth;
  DepthRange range;
  const std::vector<float>& offsetX;
  const NoticeSink& notice;
};

void Answered(const std::optional<std::string>& why) {
  if (why) throw SaveError(*why);
}

PlyOptions PlyOptionsOf(const CliOptions& options) {
  PlyOptions ply;
  ply.reliefScale = options.reliefScale;
  if (options.focal && options.baseline) ply.camera = PlyCamera{*options.focal, *options.baseline};
  return ply;
}

// Throws SaveError naming the file.
void Write(WorkingState& state, const Output& out, int width, ExportHooks& hooks, const Written& with) {
  const std::vector<float>& offsetX = with.offsetX;
  switch (out.kind) {
    case OutputKind::Bmp:
      return WriteBmpFile(state, out.mode, width, out.file, hooks);
    case OutputKind::DepthPng16:
      if (const auto why = PngWriter(out.file).WriteDepthPng16(state, out.file)) throw SaveError(*why);
      return;
    case OutputKind::DisparityPfm:
      return WritePfmFile(out.file, state.FrameWidth, state.FrameHeight, offsetX);
    case OutputKind::DepthView:
      return Answered(PngWriter(out.file).WritePicturePng(
          DepthViewPicture(state, with.range, with.options.colormap), out.file));
    case OutputKind::Rgbd:
      return Answered(PngWriter(out.file).WritePicturePng(
          SideBySide(RightFramePicture(state), GreyDepthPicture(state, with.range)), out.file));
    case OutputKind::Photo3dPicture:
      return Answered(PngWriter(out.file).WritePictureJpeg(RightFramePicture(state), out.file));
    case OutputKind::Photo3dDepth:
      return Answered(PngWriter(out.file).WritePictureJpeg(GreyDepthPicture(state, with.range), out.file));
    case OutputKind::GDepth:
      return Answered(PngWriter(out.file).WriteGDepthJpeg(
          RightFramePicture(state), RangeInverseDepth(state, with.range), with.gdepth, out.file));
    case OutputKind::Ply: {
      const PlyOptions ply = PlyOptionsOf(with.options);
      const PlyCount count = WritePlyFile(out.file, state, with.range, ply, ply.camera ? &offsetX : nullptr);
      if (count.skipped > 0)
        with.notice("в облако точек «" + out.file + "» не вошли " + std::to_string(count.skipped) +
                    " точек с глубиной: их смещение по X не больше 0, расстояния до них не найти");
      return;
    }
  }
}

// The distances GDepth names, from the offsets' X, which is the disparity:
// in the baseline's unit with a camera, else in units of the near distance.
GDepthRange GDepthValues(const CliOptions& options, const SearchPlan& plan) {
  if (!options.gdepthFile) return {};
  const double camera = options.focal && options.baseline ? *options.focal * *options.baseline : 0;
  const auto values = GDepthDistances(plan.area.farOffset.x, plan.area.nearOffset.x, camera);
  if (!values)
    throw CliError(kBadArguments,
                   "--gdepth: расстояния видны только при 0 < X дальнего смещения < X ближнего, "
                   "а дальнее " +
                       OffsetText(plan.area.farOffset) + ", ближнее " + OffsetText(plan.area.nearOffset));
  return *values;
}

void WriteOutputs(WorkingState& state, const std::vector<Output>& outputs, int width, int maxDepth,
                  const Written& with) {
  FixedMaxDepth hooks(maxDepth);
  for (const Output& out : outputs) {
    try {
      Write(state, out, width, hooks, with);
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
  const GDepthRange gdepth = GDepthValues(options, plan);
  CheckOutputs(state, outputs, width);
  std::vector<float> offsetX;
  SearchSummary summary =
      Search(state, plan, chosen, showProgress, WantsOffsets(outputs, options) ? &offsetX : nullptr);
  summary.clipped = estimate && estimate->clipped;
  const Written with{options, gdepth, SearchedDepths(state, plan.length, chosen.radius), offsetX, notice};
  WriteOutputs(state, outputs, width, options.maxDepth.value_or(plan.length), with);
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
