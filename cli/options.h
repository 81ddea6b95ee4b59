#pragma once
// The command line, parsed into plain values before anything is loaded.

#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "search/depth_search.h"
#include "search/search_area.h"

namespace zorn::cli {

inline constexpr int kDefaultRadius = 3;
inline constexpr int kLargestRadius = 20;

struct CliOptions {
  std::string left;
  std::string right;
  Offset far;
  Offset near;
  int radius = kDefaultRadius;
  std::optional<std::string> depthMapFile;
  std::optional<std::string> picture3dFile;
  std::optional<int> width;     // default: the frame width
  std::optional<int> maxDepth;  // default: the search length
  Engine engine = Engine::Fast;
  int threads = 0;  // 0: every core
  bool quiet = false;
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
using ParsedCommand = std::variant<CliOptions, ShowHelp, ShowVersion, BadArguments>;

// arguments[0] is the program name, as in QCoreApplication::arguments().
ParsedCommand ParseCommandLine(const QStringList& arguments);

const char* EngineName(Engine engine);

}  // namespace zorn::cli
