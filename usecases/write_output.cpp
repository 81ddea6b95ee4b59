/*
 * Sends each output kind to its writer. The BMP exports, PFM and PLY go to file writers directly;
 * every other kind goes through the photograph encoders, which must be present. An encoder's
 * failure comes back as a message and is rethrown as SaveError. Only the PLY case hands a notice
 * back to the caller.
 */
#include "usecases/write_output.h"

#include "files/pfm_file.h"
#include "state/errors.h"

namespace zorn {
namespace {

// Throws before anything is encoded when no encoders were given; the BMP, PFM and PLY kinds never
// reach this.
const PhotoSupport& Encoders(PhotoEncoders encoders, const std::string& file) {
  if (!encoders) throw SaveError("Не удалось сохранить «" + file + "»: нет кодировщиков PNG и JPEG");
  return *encoders;
}

// An encoder's message turns into SaveError; an empty result means success.
void Answered(const std::optional<std::string>& why) {
  if (why) throw SaveError(*why);
}

std::optional<std::string> WritePly(const WorkingState& state, const std::string& file,
                                    const OutputContext& context) {
  // The offsets are passed only when context.ply.camera is set; otherwise the writer receives
  // nullptr.
  const PlyCount count =
      WritePlyFile(file, state, context.range, context.ply, context.ply.camera ? context.offsetX : nullptr);
  // Skipped points are a notice, not an error: 12 skipped gives "не вошли 12 точек".
  if (count.skipped == 0) return std::nullopt;
  return "в облако точек «" + file + "» не вошли " + std::to_string(count.skipped) +
         " точек с глубиной: их смещение по X не больше 0, расстояния до них не найти";
}

// The pictures that go through the encoders.
void WriteEncoded(const WorkingState& state, OutputKind kind, const std::string& name,
                  const OutputContext& context, const PhotoSupport& encoders) {
  const DepthRange& range = context.range;
  switch (kind) {
    case OutputKind::DepthPng16:
      return Answered(encoders.WriteGrey16Png(RawDepthPicture(state), name));
    case OutputKind::Confidence:
      // With no confidence array, the picture has the frame's size but no samples.
      return Answered(
          encoders.WriteGrey16Png({state.FrameWidth, state.FrameHeight,
                                   context.confidence ? *context.confidence : std::vector<std::uint16_t>{}},
                                  name));
    case OutputKind::DepthView:
      return Answered(encoders.WritePicturePng(DepthViewPicture(state, range, context.colormap), name));
    case OutputKind::Rgbd:
      return Answered(encoders.WritePicturePng(
          SideBySide(RightFramePicture(state), GreyDepthPicture(state, range)), name));
    case OutputKind::Photo3d: {
      // files[0] is NAME.jpg and files[1] is NAME_depth.jpg. The right frame is written first, so
      // if the depth file fails, the first file is already on disk.
      const std::vector<std::string> files = OutputFiles(kind, name);
      Answered(encoders.WritePictureJpeg(RightFramePicture(state), files[0]));
      return Answered(encoders.WritePictureJpeg(GreyDepthPicture(state, range), files[1]));
    }
    case OutputKind::GDepth:
      return Answered(encoders.WriteGDepthJpeg(RightFramePicture(state), RangeInverseDepth(state, range),
                                               context.gdepth, name));
    // The kinds handled in WriteOutput never reach this function.
    default:
      return;
  }
}

}  // namespace

std::optional<std::string> WriteOutput(WorkingState& state, OutputKind kind, const std::string& name,
                                       const OutputContext& context, PhotoEncoders encoders) {
  switch (kind) {
    case OutputKind::DepthMap:
    case OutputKind::Picture3D: {
      // Stands in for the hooks when the context has none; it lives in this scope so it lasts
      // through WriteBmpFile.
      FixedMaxDepth noHooks(0);
      const ExportMode mode = kind == OutputKind::DepthMap ? ExportMode::DepthMap : ExportMode::Picture3D;
      WriteBmpFile(state, mode, context.width, name, context.hooks ? *context.hooks : noHooks);
      return std::nullopt;
    }
    case OutputKind::DisparityPfm:
      // `context.offsetX` must be set for DisparityPfm; it is dereferenced unchecked.
      WritePfmFile(name, state.FrameWidth, state.FrameHeight, *context.offsetX);
      return std::nullopt;
    case OutputKind::Ply:
      return WritePly(state, name, context);
    default:
      // The encoders are checked here, so the missing-encoder error names this output's file.
      WriteEncoded(state, kind, name, context, Encoders(encoders, name));
      return std::nullopt;
  }
}

}  // namespace zorn
