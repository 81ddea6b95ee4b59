/*
 * Turns zorn-cli's command line into a ParsedCommand: a single run, a batch, help, version or a
 * refusal. One option list, kOptionTexts, then the outputs from kOutputs, then
 * kOptionsAfterOutputs, drives both ReadCommandLine's recognition and the --help text.
 * ParseCommandLine reads the arguments and answers help and version first. Otherwise ReadCommand
 * builds a single run or a batch through a Reader that looks options up by name. Every
 * BadArguments thrown on the way becomes the returned value. The exported Parse* checks are shared
 * with the manifest: they throw ConvertError, and the caller prefixes the option's or the column's
 * name.
 */
#include "cli/options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "search/search_threads.h"
#include "state/errors.h"
#include "state/sizes.h"
#include "usecases/search_words.h"

namespace zorn::cli {
namespace {

// Ends in a blank line because Help appends the exit codes to it.
const char kDescription[] =
    "Строит карту глубины по стереопаре: для каждой точки правого кадра ищет смещение\n"
    "из прямоугольника между дальним и ближним смещением (положение в левом кадре\n"
    "минус положение в правом) и записывает файлы так же, как их записывает окно.\n"
    "\n";

// Each option's name, its value's name (empty for a flag) and what it does.
struct OptionText {
  const char* name;
  const char* shortName;  // empty when there is none
  // An empty value name marks a flag; ArgumentOptions derives from it whether the option takes a
  // value.
  const char* valueName;
  const char* description;
};
// Texts name the limits as {radius}, {default_radius}, {too_long} and
// {largest_frame}, and the outputs as {outputs}; Filled puts them in.  The
// outputs' own options come between these two lists, from the table of
// outputs.
const OptionText kOptionTexts[] = {
    {"far", "", "X,Y",
     "дальнее смещение (обязательно, если не задан --auto; X,Y — целые, могут быть отрицательными)"},
    {"near", "", "X,Y", "ближнее смещение (обязательно, если не задан --auto)"},
    {"auto", "", "",
     "найти дальнее и ближнее смещения по деталям, видным в обоих кадрах, вместо --far и --near; если "
     "их не найти, сообщение с числом совпадений и код 3, файлы не пишутся"},
    {"align", "", "",
     "с --auto: если левый кадр повёрнут или масштабирован относительно правого или камеру между "
     "снимками поворачивали, сначала выровнять его, а строки, расходящиеся с правым кадром на долю "
     "точки, подогнать"},
    {"refine", "", "",
     "уточнённый поиск (полуглобальное сопоставление, смещения с долями точки) вместо заданного "
     "определением; область та же, --engine на него не влияет"},
    {"fill", "", "background|none",
     "с --refine: точки, не прошедшие проверку по левому кадру (и те, которых левый кадр не видит), "
     "background — заполнить по дальнему соседу (по умолчанию), none — оставить без глубины: +inf в "
     "--disparity-pfm, цвет «без глубины» в --depth-view, чёрные в --rgbd и --photo3d, пропущены в "
     "--ply; в файлах, где такого значения нет, они заполнены"},
    {"planes", "", "",
     "с --refine: вписать плоскости в участки правого кадра одного цвета и взять из них смещения, "
     "которые от плоскости отбились, а скачки глубины сдвинуть к краям предметов на картинке: точнее "
     "на наклонных и гладких поверхностях и у краёв, но поиск в три-четыре раза дольше"},
    {"radius", "", "R", "радиус окна {radius} (по умолчанию {default_radius})"},
};
const OptionText kOptionsAfterOutputs[] = {
    {"colormap", "", "grey|turbo|viridis", "шкала для --depth-view (по умолчанию grey)"},
    {"relief-scale", "", "S", "с --ply без камеры: z на один шаг глубины (по умолчанию 1)"},
    {"focal", "", "PX",
     "с --ply или --gdepth и --baseline: фокусное расстояние в точках кадра; z = f·B / смещение по X, точки "
     "с "
     "неположительным смещением пропускаются"},
    {"baseline", "", "B",
     "с --ply или --gdepth и --focal: расстояние между съёмками; в его единицах x, y и z"},
    {"width", "", "W", "ширина обоих выходных файлов BMP (по умолчанию ширина кадра)"},
    {"max-depth", "", "N",
     "байт максимальной глубины в конце файла 3Dbmp (по умолчанию длина поиска, как её "
     "показывает окно после поиска)"},
    {"split", "", "parallel|cross",
     "разделить единственный файл пополам: parallel — левый кадр слева, cross — левый кадр справа "
     "(так хранит JPS)"},
    {"no-fit", "", "",
     "не уменьшать фотографию больше {largest_frame} до этого размера, а отклонить её (код 4)"},
    {"engine", "", "fast|literal", "движок поиска (по умолчанию fast); результаты одинаковы"},
    {"threads", "", "N", "число рабочих потоков (по умолчанию все ядра)"},
    {"quiet", "q", "", "ничего, кроме ошибок: без полосы хода работы и без итоговой строки"},
    {"timings", "", "",
     "после работы напечатать в stderr время этапов в миллисекундах: загрузка, план (с --auto и поиск "
     "смещений), поиск, запись и всего; и вместе с --quiet"},
    {"batch", "", "MANIFEST",
     "пакет пар из манифеста (TSV, UTF-8): первая строка называет столбцы left, right (или pair), "
     "far, near и, по желанию, radius, width, max-depth, {outputs}, align, refine, planes (yes, no, 1 или "
     "0), "
     "fill (background или none); far и "
     "near могут оба быть auto; столбец, "
     "которого нет, берёт значение параметра командной строки, --auto — для строк, где far и near "
     "пусты или их столбцов нет; относительные пути — от папки манифеста; пустые строки пропускаются"},
    {"jobs", "", "N",
     "с --batch: пар одновременно (по умолчанию одна на два ядра); потоки делятся между ними"},
    {"skip-existing", "", "", "с --batch: пропускать строку, все выходные файлы которой уже есть"},
    {"shard", "", "K/N",
     "с --batch: брать только пары с номером i (от 0, без пустых строк), где i mod N = K"},
    {"report", "", "FILE",
     "с --batch: записать TSV: строка, итог (done, skipped, refused, failed), секунды, сообщение"},
    {"help", "h", "", "показать эту справку"},
    {"version", "", "", "показать версию"},
};

// Every option in the order --help lists them.
std::vector<OptionText> AllOptions() {
  // The positions in this vector are the option numbers that ReadArguments reports.
  // ArgumentOptions and Reader must therefore be given this same vector.
  std::vector<OptionText> all(std::begin(kOptionTexts), std::end(kOptionTexts));
  for (const OutputSpec& output : kOutputs) all.push_back({output.name, "", output.valueName, output.help});
  all.insert(all.end(), std::begin(kOptionsAfterOutputs), std::end(kOptionsAfterOutputs));
  return all;
}

std::vector<ArgumentOption> ArgumentOptions(const std::vector<OptionText>& all) {
  std::vector<ArgumentOption> options;
  options.reserve(all.size());
  // Takes a value exactly when the help shows a value name.
  for (const OptionText& o : all) options.push_back({o.name, o.shortName, *o.valueName != 0});
  return options;
}

class Reader {
 public:
  Reader(const std::vector<OptionText>& options, const ReadArguments& read)
      : options_(options), read_(read) {}

  // True for any occurrence, even when the option is repeated.
  bool Has(const char* name) const { return Last(name) != nullptr; }
  // The last of a repeated option's values.
  std::string Value(const char* name) const {
    const ReadArguments::Found* found = Last(name);
    // An absent option reads as an empty string, so callers check Has before parsing.
    return found ? found->value : std::string();
  }
  const std::vector<std::string>& Positional() const { return read_.positional; }

  // The option's value through one of the shared checks, refused under the option's name.
  template <typename Check>
  auto Checked(const char* name, Check check) const {
    try {
      // A ConvertError is re-thrown with the option's name in front. Example: a --radius outside
      // its range gives "--radius: значение ... вне допустимых пределов ...".
      return check(Value(name));
    } catch (const ConvertError& e) {
      throw BadArguments{std::string("--") + name + ": " + e.what()};
    }
  }

  Offset RequiredOffset(const char* name) const {
    // Missing is told apart from malformed: the first names the option and its form, the second
    // goes through ParseOffset's message.
    if (!Has(name)) throw BadArguments{std::string("не задан обязательный параметр --") + name + " X,Y"};
    return Checked(name, ParseOffset);
  }

 private:
  const ReadArguments::Found* Last(const char* name) const {
    // Searches from the end, so the last occurrence wins. Example: "--far 1,2 --far 3,4" reads
    // 3,4.
    for (auto found = read_.found.rbegin(); found != read_.found.rend(); ++found)
      if (std::string_view(options_[found->option].name) == name) return &*found;
    return nullptr;
  }

  const std::vector<OptionText>& options_;
  const ReadArguments& read_;
};

Engine EngineOption(const Reader& in) {
  // Fast when the option is absent; a name EngineNamed does not know is refused with
  // UnknownEngine's message.
  if (!in.Has("engine")) return Engine::Fast;
  const std::string name = in.Value("engine");
  if (const auto engine = EngineNamed(name)) return *engine;
  throw BadArguments{"--engine: " + UnknownEngine(name)};
}

Split SplitOption(const std::string& name) {
  if (name == "parallel") return Split::Parallel;
  if (name == "cross") return Split::Cross;
  throw BadArguments{"--split: неизвестный способ «" + name + "», есть parallel и cross"};
}

Colormap ColormapOption(const Reader& in) {
  const std::string name = in.Value("colormap");
  if (const auto map = ColormapNamed(name)) return *map;
  throw BadArguments{"--colormap: неизвестная шкала «" + name + "», есть grey, turbo и viridis"};
}

// Thread counts are bounded to 1..kMostThreads. --jobs reuses the same bound.
int ParseThreads(const std::string& text) { return ParseIntegerIn(text, 1, kMostThreads); }

// A pair in flight per two cores: each search then still has two threads.
int DefaultJobs() { return std::max(1, SearchThreads(0) / 2); }

// Refused in a single run by ReadSingleRun.
const char* const kBatchOnlyOptions[] = {"jobs", "skip-existing", "shard", "report"};

// What a single run and a batch share: the search's values and the files' defaults.
void ReadCommonOptions(const Reader& in, CliOptions& options) {
  if (in.Has("radius")) options.radius = in.Checked("radius", ParseRadius);
  if (in.Has("width")) options.width = in.Checked("width", ParseWidth);
  if (in.Has("max-depth")) options.maxDepth = in.Checked("max-depth", ParseInt);
  for (const OutputSpec& output : kOutputs)
    if (in.Has(output.name)) options.Output(output.kind) = in.Value(output.name);
  if (in.Has("colormap")) options.colormap = ColormapOption(in);
  if (in.Has("relief-scale")) options.reliefScale = in.Checked("relief-scale", ParsePositive);
  if (in.Has("focal")) options.focal = in.Checked("focal", ParsePositive);
  if (in.Has("baseline")) options.baseline = in.Checked("baseline", ParsePositive);
  // Either one alone is refused, and the message names the one given.
  if (options.focal.has_value() != options.baseline.has_value())
    throw BadArguments{options.focal ? "--focal действует только вместе с --baseline"
                                     : "--baseline действует только вместе с --focal"};
  if (in.Has("split")) options.split = SplitOption(in.Value("split"));
  // Scaling down to fit is on unless --no-fit is given.
  options.fit = !in.Has("no-fit");
  options.engine = EngineOption(in);
  // Without --threads, the count is SearchThreads(0).
  options.threads = in.Has("threads") ? in.Checked("threads", ParseThreads) : SearchThreads(0);
  options.quiet = in.Has("quiet");
  options.refine = in.Has("refine");
  // Without --fill, the value CliOptions already holds stays.
  if (in.Has("fill")) options.fill = in.Checked("fill", ParseFill);
  options.planes = in.Has("planes");
  // For a batch these become the defaults that lines without their own offsets and align cells
  // fall back on.
  options.autoOffsets = in.Has("auto");
  options.align = in.Has("align");
}

// Offsets are either given or found, never half of each.
void CheckAutomaticOffsets(const Reader& in) {
  // The message names --far when it is given, otherwise --near.
  if (in.Has("auto") && (in.Has("far") || in.Has("near")))
    throw BadArguments{std::string("--auto находит смещения само и не сочетается с --") +
                       (in.Has("far") ? "far" : "near")};
  if (in.Has("align") && !in.Has("auto")) throw BadArguments{"--align действует только вместе с --auto"};
}

CliOptions ReadSingleRun(const Reader& in) {
  // Checked before the files, so a stray batch option is reported first.
  for (const char* batchOnly : kBatchOnlyOptions)
    if (in.Has(batchOnly))
      throw BadArguments{std::string("--") + batchOnly + " действует только вместе с --batch"};
  const std::vector<std::string>& files = in.Positional();
  // One file is a stereo pair file, two are left and right.
  if (files.size() != 1 && files.size() != 2)
    throw BadArguments{"нужны два файла, LEFT и RIGHT, или один файл со стереопарой, PAIR, а задано " +
                       std::to_string(files.size())};
  if (files.size() == 2 && in.Has("split"))
    throw BadArguments{"--split делит пополам один файл, а задано два"};
  CliOptions options;
  options.timings = in.Has("timings");
  options.left = files[0];
  // With one file, right stays empty, which marks a pair file for loading.
  if (files.size() == 2) options.right = files[1];
  CheckAutomaticOffsets(in);
  // Without --auto, both offsets must be given. With it, CheckAutomaticOffsets has already refused
  // any given offset.
  if (!in.Has("auto")) {
    options.far = in.RequiredOffset("far");
    options.near = in.RequiredOffset("near");
  }
  ReadCommonOptions(in, options);
  // A false fill means --fill none. The manifest applies the same three refine-only checks to each
  // line.
  if (!options.fill && !options.refine) throw BadArguments{std::string("--fill none: ") + kFillNeedsRefine};
  if (options.planes && !options.refine) throw BadArguments{std::string("--planes: ") + kPlanesNeedRefine};
  if (options.Output(OutputKind::Confidence) && !options.refine)
    throw BadArguments{std::string("--confidence: ") + kConfidenceNeedsRefine};
  return options;
}

Shard ParseShard(const std::string& text) {
  const auto slash = text.find('/');
  if (slash != std::string::npos) {
    // N is read first, so K's range can be 0..N-1. Example: "2/4" gives K 2 of N 4, "4/4" is
    // refused by K's range, "1/0" by N's. A text without a slash is refused below.
    const int count = ParseIntegerIn(text.substr(slash + 1), 1, INT_MAX);
    return Shard{ParseIntegerIn(text.substr(0, slash), 0, count - 1), count};
  }
  throw ConvertError("ожидается K/N, где 0 <= K < N, а задано «" + text + "»");
}

// Each pair names its own files, so one name from the command line would
// have every line overwrite the same file.
void RefuseSharedOutputs(const Reader& in) {
  // Any output option refuses a batch; output files come only from the manifest's columns.
  for (const OutputSpec& output : kOutputs)
    if (in.Has(output.name))
      throw BadArguments{std::string("--") + output.name +
                         ": в пакетном режиме выходные файлы задаёт столбец манифеста «" + output.name + "»"};
}

BatchOptions ReadBatch(const Reader& in) {
  // Positional files are refused; pairs come only from the manifest.
  if (!in.Positional().empty())
    throw BadArguments{"с --batch файлы пар задаёт манифест, а в командной строке задано ещё " +
                       std::to_string(in.Positional().size())};
  RefuseSharedOutputs(in);
  // Refused in a batch, where timings of parallel pairs would be mixed.
  if (in.Has("timings")) throw BadArguments{"--timings действует только без --batch"};
  CheckAutomaticOffsets(in);
  BatchOptions batch;
  batch.manifest = in.Value("batch");
  ReadCommonOptions(in, batch.defaults);
  // Remembered apart from the values, so an empty far or near cell knows whether there is a
  // command-line value to take.
  batch.hasFar = in.Has("far");
  batch.hasNear = in.Has("near");
  if (batch.hasFar) batch.defaults.far = in.Checked("far", ParseOffset);
  if (batch.hasNear) batch.defaults.near = in.Checked("near", ParseOffset);
  // Without --jobs, DefaultJobs decides.
  batch.jobs = in.Has("jobs") ? in.Checked("jobs", ParseThreads) : DefaultJobs();
  batch.skipExisting = in.Has("skip-existing");
  // Without --shard, the batch's shard stays as BatchOptions leaves it.
  if (in.Has("shard")) batch.shard = in.Checked("shard", ParseShard);
  if (in.Has("report")) batch.reportFile = in.Value("report");
  return batch;
}

ParsedCommand ReadCommand(const Reader& in) {
  // --batch alone decides which mode the rest of the options are read for.
  if (in.Has("batch")) return ReadBatch(in);
  return ReadSingleRun(in);
}

std::string OutputNames() {
  std::string names;
  for (const OutputSpec& output : kOutputs) names += (names.empty() ? "" : ", ") + std::string(output.name);
  return names;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing the pattern is not
  // expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Placeholders the text does not have leave it as it is.
std::string Filled(const std::string& text) {
  std::string filled = text;
  ReplaceAll(filled, "{outputs}", OutputNames());
  ReplaceAll(filled, "{radius}", std::to_string(kMinRadius) + ".." + std::to_string(kMaxRadius));
  ReplaceAll(filled, "{default_radius}", std::to_string(kDefaultRadius));
  // The first length that is refused, one past the longest search.
  ReplaceAll(filled, "{too_long}", std::to_string(kLongestSearch + 1));
  ReplaceAll(filled, "{largest_frame}", SizeText(kMaxWidth, kMaxHeight));
  return filled;
}

HelpEntry OptionEntry(const OptionText& o) {
  // Examples: "-q, --quiet" and "--far <X,Y>".
  std::string names =
      *o.shortName ? std::string("-") + o.shortName + ", --" + o.name : std::string("--") + o.name;
  if (*o.valueName) names += std::string(" <") + o.valueName + ">";
  return {names, "", Filled(o.description)};
}

std::string Help(const std::string& program, const std::vector<OptionText>& all) {
  std::vector<HelpEntry> options;
  options.reserve(all.size());
  for (const OptionText& o : all) options.push_back(OptionEntry(o));
  // The usage words build the usage line's "LEFT RIGHT | PAIR".
  const std::vector<HelpEntry> arguments = {
      {"LEFT", "LEFT",
       Filled("левый кадр: несжатый 24-битный BMP до {largest_frame}, JPEG, PNG, TIFF или WebP; "
              "фотография больше {largest_frame} уменьшается до этого размера")},
      {"RIGHT", "RIGHT", "правый кадр того же размера; по нему строится карта"},
      {"PAIR", "| PAIR",
       "вместо LEFT и RIGHT — один файл со стереопарой: MPO (левый кадр — первый "
       "снимок), JPS (правый кадр в левой половине) или любая картинка с --split"},
  };
  // The exit codes' text goes through Filled together with the description.
  return HelpText(program, Filled(kDescription + ExitCodesHelp()), options, arguments);
}

}  // namespace

int ParseIntegerIn(const std::string& text, int lowest, int highest) {
  const int value = ParseInt(text);
  // Both bounds are inclusive.
  if (value < lowest || value > highest)
    throw ConvertError("значение " + std::to_string(value) + " вне допустимых пределов " +
                       std::to_string(lowest) + ".." + std::to_string(highest));
  return value;
}

Offset ParseOffset(const std::string& text) {
  // Any failure, a missing comma or a bad half, gives one message quoting the whole text. Example:
  // "3,x" is refused as «3,x».
  const auto comma = text.find(',');
  try {
    if (comma != std::string::npos)
      return Offset{ParseInt(text.substr(0, comma)), ParseInt(text.substr(comma + 1))};
  } catch (const ConvertError&) {
  }
  throw ConvertError("ожидаются два целых числа через запятую (X,Y), а задано «" + text + "»");
}

int ParseRadius(const std::string& text) { return ParseIntegerIn(text, kMinRadius, kMaxRadius); }

int ParseWidth(const std::string& text) { return ParseIntegerIn(text, 1, INT_MAX); }

bool ParseYesNo(const std::string& text) {
  // Only these exact lowercase words and digits are accepted.
  if (text == "yes" || text == "1") return true;
  if (text == "no" || text == "0") return false;
  throw ConvertError("ожидается yes, no, 1 или 0, а задано «" + text + "»");
}

bool ParseFill(const std::string& text) {
  if (const auto fill = FillNamed(text)) return *fill;
  throw ConvertError(UnknownFill(text));
}

double ParsePositive(const std::string& text) {
  std::size_t used = 0;
  double value = 0;
  try {
    // std::stod throws invalid_argument or out_of_range, and both count as nothing read. Past the
    // call, leftover text such as "2.5mm" fails on `used`. "inf" and "nan" fail on isfinite, and
    // zero or a negative number on the last test.
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value) || value <= 0)
    throw ConvertError("ожидается число больше 0, а задано «" + text + "»");
  return value;
}

ParsedCommand ParseCommandLine(const std::vector<std::string>& arguments) {
  const std::vector<OptionText> all = AllOptions();
  // The same `all` goes to ArgumentOptions and to Reader below, so option numbers match.
  const ReadArguments read = ReadCommandLine(arguments, ArgumentOptions(all));
  // A command line that ReadCommandLine cannot read is refused even when it also asks for help.
  if (read.Failed()) return BadArguments{read.Message()};
  const Reader in(all, read);
  // Help is answered before version, and both before any other check.
  if (in.Has("help")) return ShowHelp{Help(arguments.front(), all)};
  if (in.Has("version")) return ShowVersion{"zorn-cli " ZORN_VERSION};
  try {
    // Any BadArguments from the checks is returned as the result rather than thrown further.
    return ReadCommand(in);
  } catch (const BadArguments& bad) {
    return bad;
  }
}

}  // namespace zorn::cli
