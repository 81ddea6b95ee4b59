#pragma once
// Every file a search can be written to, once: the name zorn-cli's option
// and the manifest's column share, the files that name stands for, the
// picture each is made from, the Python writer and the window's menu entry.
// The front ends are made from this table (cli/options.cpp, cli/manifest.cpp,
// the window's «Для просмотра» menu) or checked against it (the Python
// module's write_* functions); WriteOutput (usecases/write_output.h) writes
// each row.  A new output is a row here, a case in WriteOutput and its
// writer.

#include <iterator>
#include <string>
#include <vector>

namespace zorn {

enum class OutputKind {
  DepthMap,
  Picture3D,
  DepthPng16,
  DisparityPfm,
  DepthView,
  Rgbd,
  Photo3d,
  Ply,
  GDepth,
  Confidence
};

// What the file carries: the pictures are made from the working state's
// frames and depth map, the offsets from what the search captured.
enum class OutputPicture {
  ResizedDepthBytes,     // the BMP export of the depth map
  ResizedRightAndDepth,  // the 3Dbmp: the right frame and the depth trailer
  RawDepths,             // every depth as it is, 16 bits
  ChosenOffsetsX,        // the horizontal offset the search chose, +inf where unknown
  DepthForViewing,       // DepthViewPicture through a colour map
  RightBesideGrey,       // SideBySide(RightFramePicture, GreyDepthPicture)
  RightAndGrey,          // RightFramePicture and GreyDepthPicture, two files
  PointCloud,            // a point per pixel with depth, the right frame's colour
  RightWithInverse,      // RightFramePicture with RangeInverseDepth in its XMP
  SearchConfidence,      // the refined search's confidence of every pixel, 16 bits
};

struct OutputSpec {
  OutputKind kind;
  const char* name;       // the option (without "--") and the manifest column
  const char* valueName;  // FILE, or BASE where the name stands for several files
  OutputPicture picture;
  bool encoded;        // PNG or JPEG: through the photograph module's encoders
  const char* python;  // the Python module's writer
  const char* menu;    // the window's «Для просмотра» entry, or empty where it has none
  const char* help;    // zorn-cli's help
};

inline constexpr OutputSpec kOutputs[] = {
    {OutputKind::DepthMap, "depth-map", "FILE", OutputPicture::ResizedDepthBytes, false, "write_depth_map",
     "", "записать карту глубины, как «Сохранить карту глубины»; имя берётся как есть"},
    {OutputKind::Picture3D, "3dbmp", "FILE", OutputPicture::ResizedRightAndDepth, false, "write_3dbmp", "",
     "записать файл 3Dbmp, как «Сохранить 3Dbmp»; имя берётся как есть"},
    {OutputKind::DepthPng16, "depth-png16", "FILE", OutputPicture::RawDepths, true, "write_depth_png16", "",
     "записать карту глубины 16-битным серым PNG размера кадра: в каждой точке сама глубина, без "
     "яркости и контраста"},
    {OutputKind::DisparityPfm, "disparity-pfm", "FILE", OutputPicture::ChosenOffsetsX, false,
     "write_disparity_pfm", "",
     "записать выбранное горизонтальное смещение каждой точки правого кадра в PFM (Pf, 32-битные "
     "числа, строки снизу вверх); +inf там, где глубина не найдена; с --refine — с долями точки"},
    {OutputKind::DepthView, "depth-view", "FILE", OutputPicture::DepthForViewing, true, "write_depth_view",
     "Сохранить для просмотра (PNG, цвета как на картинке)",
     "записать карту глубины PNG для просмотра: глубины от 0 до длины поиска растянуты на всю шкалу, "
     "ближнее светлее (в цветных картах — в конце шкалы); точки без глубины (строки, которых не касается "
     "поиск без --refine) "
     "пурпурные в сером и чёрные в цветных картах"},
    {OutputKind::Rgbd, "rgbd", "FILE", OutputPicture::RightBesideGrey, true, "write_rgbd",
     "Кадр и глубина рядом (RGBD, PNG)",
     "записать PNG двойной ширины: правый кадр слева, серая карта глубины справа (ближнее белое, точки "
     "без глубины чёрные)"},
    {OutputKind::Photo3d, "photo3d", "BASE", OutputPicture::RightAndGrey, true, "write_photo3d",
     "Кадр и глубина (два JPEG)",
     "записать два JPEG: BASE.jpg — правый кадр, BASE_depth.jpg — серая карта глубины (белое — ближнее)"},
    {OutputKind::Ply, "ply", "FILE", OutputPicture::PointCloud, false, "write_ply", "Облако точек (PLY)",
     "записать облако точек PLY (двоичный, little-endian): точка x, y, z с цветом правого кадра для "
     "каждой точки с глубиной; без --focal и --baseline z — глубина × --relief-scale, x и y в точках "
     "кадра, y вверх"},
    {OutputKind::GDepth, "gdepth", "FILE", OutputPicture::RightWithInverse, true, "write_gdepth",
     "JPEG с глубиной (GDepth)",
     "записать правый кадр JPEG с картой глубины в XMP (GDepth, RangeInverse, PNG в base64); Near и Far — "
     "расстояния ближнего и дальнего смещения: с --focal и --baseline в единицах базы, без них в долях "
     "ближнего (Near 1); нужно 0 < X дальнего < X ближнего"},
    {OutputKind::Confidence, "confidence", "FILE", OutputPicture::SearchConfidence, true, "write_confidence",
     "",
     "с --refine: записать уверенность в глубине каждой точки 16-битным серым PNG размера кадра: 0 — "
     "глубины нет, 1 — заполнена по дальнему соседу, не измерена, от 2 — измерена, и чем больше, тем "
     "увереннее (до 65535: лучшее смещение намного дешевле всех прочих)"},
};
inline constexpr int kOutputCount = static_cast<int>(std::size(kOutputs));

constexpr const OutputSpec& SpecOf(OutputKind kind) { return kOutputs[static_cast<int>(kind)]; }

// The table is indexed by kind.
constexpr bool KindsInOrder() {
  for (int i = 0; i < kOutputCount; ++i)
    if (static_cast<int>(kOutputs[i].kind) != i) return false;
  return true;
}
static_assert(KindsInOrder());

// The files written under `name` as given: the name itself, or for photo3d
// NAME.jpg and NAME_depth.jpg.
std::vector<std::string> OutputFiles(OutputKind kind, const std::string& name);

}  // namespace zorn
