#include "cli/options.h"

#include <QCommandLineParser>
#include <QFile>
#include <algorithm>
#include <climits>
#include <thread>

#include "state/errors.h"

namespace zorn::cli {
namespace {

constexpr int kMostThreads = 256;

const char kDescription[] =
    "Строит карту глубины по стереопаре: для каждой точки правого кадра ищет смещение\n"
    "из прямоугольника между дальним и ближним смещением (положение в левом кадре\n"
    "минус положение в правом) и записывает файлы так же, как их записывает окно.\n"
    "\n"
    "Коды завершения: 0 готово; 2 неверные аргументы; 3 поиск отклонён (длина 0\n"
    "или 149 и больше); 4 входной файл не принят; 5 выходной файл не записан.";

// Each option's name, its value's name (empty for a flag) and what it does.
struct OptionText {
  const char* name;
  const char* shortName;  // empty when there is none
  const char* valueName;
  const char* description;
};
const OptionText kOptionTexts[] = {
    {"far", "", "X,Y", "дальнее смещение (обязательно; X,Y — целые, могут быть отрицательными)"},
    {"near", "", "X,Y", "ближнее смещение (обязательно)"},
    {"radius", "", "R", "радиус окна 0..20 (по умолчанию 3)"},
    {"depth-map", "", "FILE", "записать карту глубины, как «Сохранить карту глубины»; имя берётся как есть"},
    {"3dbmp", "", "FILE", "записать файл 3Dbmp, как «Сохранить 3Dbmp»; имя берётся как есть"},
    {"width", "", "W", "ширина обоих выходных файлов (по умолчанию ширина кадра)"},
    {"max-depth", "", "N",
     "байт максимальной глубины в конце файла 3Dbmp (по умолчанию длина поиска, как её "
     "показывает окно после поиска)"},
    {"engine", "", "fast|literal", "движок поиска (по умолчанию fast); результаты одинаковы"},
    {"threads", "", "N", "число рабочих потоков (по умолчанию все ядра)"},
    {"quiet", "q", "", "без полосы хода работы"},
    {"help", "h", "", "показать эту справку"},
    {"version", "", "", "показать версию"},
};

std::string Text(const QString& s) { return s.toStdString(); }
// File names go to the system as the locale encodes them.
std::string FileName(const QString& argument) { return QFile::encodeName(argument).toStdString(); }

std::optional<Offset> ParseOffset(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  try {
    return Offset{ParseInt(text.substr(0, comma)), ParseInt(text.substr(comma + 1))};
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

class Reader {
 public:
  explicit Reader(const QCommandLineParser& parser) : parser_(parser) {}

  bool Has(const char* name) const { return parser_.isSet(name); }
  std::string Value(const char* name) const { return Text(parser_.value(name)); }

  int Integer(const char* name) const {
    try {
      return ParseInt(Value(name));
    } catch (const ConvertError& e) {
      throw BadArguments{std::string("--") + name + ": " + e.what()};
    }
  }

  int IntegerIn(const char* name, int lowest, int highest) const {
    const int value = Integer(name);
    if (value < lowest || value > highest)
      throw BadArguments{std::string("--") + name + ": значение " + std::to_string(value) +
                         " вне допустимых пределов " + std::to_string(lowest) + ".." +
                         std::to_string(highest)};
    return value;
  }

  Offset OffsetValue(const char* name) const {
    if (!Has(name)) throw BadArguments{std::string("не задан обязательный параметр --") + name + " X,Y"};
    const std::string text = Value(name);
    if (const auto offset = ParseOffset(text)) return *offset;
    throw BadArguments{std::string("--") + name +
                       ": ожидаются два целых числа через запятую (X,Y), а задано «" + text + "»"};
  }

 private:
  const QCommandLineParser& parser_;
};

Engine EngineOption(const Reader& in) {
  if (!in.Has("engine")) return Engine::Fast;
  const std::string name = in.Value("engine");
  if (name == "fast") return Engine::Fast;
  if (name == "literal") return Engine::Literal;
  throw BadArguments{"--engine: неизвестный движок «" + name + "», есть fast и literal"};
}

int AllCores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

CliOptions ReadOptions(const QCommandLineParser& parser) {
  const Reader in(parser);
  const QStringList files = parser.positionalArguments();
  if (files.size() != 2)
    throw BadArguments{"нужны ровно два файла, LEFT.bmp и RIGHT.bmp, а задано " +
                       std::to_string(files.size())};
  CliOptions options;
  options.left = FileName(files[0]);
  options.right = FileName(files[1]);
  options.far = in.OffsetValue("far");
  options.near = in.OffsetValue("near");
  if (in.Has("radius")) options.radius = in.IntegerIn("radius", 0, kLargestRadius);
  if (in.Has("depth-map")) options.depthMapFile = FileName(parser.value("depth-map"));
  if (in.Has("3dbmp")) options.picture3dFile = FileName(parser.value("3dbmp"));
  if (in.Has("width")) options.width = in.IntegerIn("width", 1, INT_MAX);
  if (in.Has("max-depth")) options.maxDepth = in.Integer("max-depth");
  options.engine = EngineOption(in);
  options.threads = in.Has("threads") ? in.IntegerIn("threads", 1, kMostThreads) : AllCores();
  options.quiet = in.Has("quiet");
  return options;
}

void AddOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  for (const OptionText& o : kOptionTexts) {
    QStringList names{QString::fromLatin1(o.name)};
    if (*o.shortName) names.prepend(QString::fromLatin1(o.shortName));
    parser.addOption(
        QCommandLineOption(names, QString::fromUtf8(o.description), QString::fromUtf8(o.valueName)));
  }
  parser.addPositionalArgument("LEFT.bmp", QString::fromUtf8("левый кадр, несжатый 24-битный BMP"));
  parser.addPositionalArgument("RIGHT.bmp",
                               QString::fromUtf8("правый кадр того же размера; по нему строится карта"));
}

}  // namespace

const char* EngineName(Engine engine) { return engine == Engine::Fast ? "fast" : "literal"; }

ParsedCommand ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  AddOptions(parser);
  if (!parser.parse(arguments)) return BadArguments{Text(parser.errorText())};
  if (parser.isSet("help")) return ShowHelp{Text(parser.helpText())};
  if (parser.isSet("version")) return ShowVersion{"zorn-cli " ZORN_VERSION};
  try {
    return ReadOptions(parser);
  } catch (const BadArguments& bad) {
    return bad;
  }
}

}  // namespace zorn::cli
