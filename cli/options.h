#pragma once
// The command line, parsed into plain values before anything is loaded.

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/image_kind.h"
#include "search/depth_search.h"
#include "search/search_area.h"
#include "usecases/outputs.h"
#include "view/depth_view.h"

namespace zorn::cli {

struct CliOptions {
  std::string left;
  std::string right;  // empty: left names one file that holds the pair
  Split split = Split::None;
  bool fit = true;  // scale a photograph larger than the largest frame down to fit
  Offset far;
  Offset near;
  bool autoOffsets = false;  // far and near found from the frames instead
  bool align = false;        // with autoOffsets: a turned or scaled left frame is aligned first
  bool refine = false;       // the refined search instead of the defined one
  bool fill = true;          // with refine: pixels failing its check filled, else left unknown
  bool planes = false;       // with refine: planes over segments of the right frame
  int radius = kDefaultRadius;
  // The outputs asked for (usecases/outputs.h), each under its name as given.
  std::array<std::optional<std::string>, kOutputCount> outputs;
  Colormap colormap = Colormap::Grey;  // of the depth map for viewing
  double reliefScale = 1.0;            // z per depth step of a point cloud without a camera
  std::optional<double> focal;         // with baseline: a metric point cloud
  std::optional<double> baseline;
  std::optional<int> width;     // default: the frame width
  std::optional<int> maxDepth;  // default: the search length
  Engine engine = Engine::Fast;
  int threads = 0;  // 0: every core
  bool quiet = false;
  bool timings = false;  // the stages' times after the run, quiet or not

  std::optional<std::string>& Output(OutputKind kind) { return outputs[static_cast<std::size_t>(kind)]; }
  const std::optional<std::string>& Output(OutputKind kind) const {
    return outputs[static_cast<std::size_t>(kind)];
  }
};

// A batch: one pair per manifest line; the command line's values are the
// defaults of the columns the manifest leaves out.
struct Shard {
  int index = 0;  // K
  int count = 1;  // N
};
struct BatchOptions {
  std::string manifest;
  // far and near are taken only where hasFar / hasNear; autoOffsets (--auto)
  // only for lines that leave both empty or without a column.
  CliOptions defaults;
  bool hasFar = false;
  bool hasNear = false;
  int jobs = 1;
  bool skipExisting = false;
  Shard shard;
  std::optional<std::string> reportFile;
};

struct ShowHelp {
  std::string text;
};
struct ShowVersion {
  std::string text;
};
struct BadArguments {
  std::string message;
};
using ParsedCommand = std::variant<CliOptions, BatchOptions, ShowHelp, ShowVersion, BadArguments>;

// arguments[0] is the program's name, as the help's usage line shows it;
// every argument is taken as its bytes (file names as the system gives them).
ParsedCommand ParseCommandLine(const std::vector<std::string>& arguments);

// The value checks that the command line and the manifest share; each throws
// ConvertError with the reason, in Russian, without naming the option.
int ParseIntegerIn(const std::string& text, int lowest, int highest);
Offset ParseOffset(const std::string& text);
int ParseRadius(const std::string& text);
int ParseWidth(const std::string& text);
// yes, no, 1 or 0.
bool ParseYesNo(const std::string& text);
// background or none: whether the refined search fills (usecases/search_words.h).
bool ParseFill(const std::string& text);
// A finite number greater than 0.
double ParsePositive(const std::string& text);

}  // namespace zorn::cli
