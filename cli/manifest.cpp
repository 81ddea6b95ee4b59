/*
 * Turns a batch manifest into ManifestLine values, each line a complete set of run options.
 * ReadManifest reads the whole file. ParseManifest strips a byte order mark and splits the text
 * into lines; the first goes to Parser::Header, every later non-empty line to Parser::Pair. Header
 * maps tab-separated names to known columns and checks that the set can describe a pair. Pair
 * starts from the command line's defaults, applies each cell by its column, then settles given or
 * found offsets and the refine-only switches. It finally claims the line's output files across the
 * whole manifest. Every refusal is a CliError with kBadArguments naming the manifest, the line
 * and, where it can, the column.
 */
#include "cli/manifest.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "cli/exit_codes.h"
#include "cli/utf8.h"
#include "state/errors.h"
#include "usecases/search_words.h"

namespace zorn::cli {
namespace {

enum class Column {
  Left,
  Right,
  Pair,
  Far,
  Near,
  Radius,
  Width,
  MaxDepth,
  Output,
  Align,
  Refine,
  Fill,
  Planes
};

struct ColumnName {
  const char* name;
  Column column;
  // Meaningful only for Output columns; every other entry keeps the default, which nothing reads.
  OutputKind output = OutputKind::DepthMap;  // of an Output column
};

// The outputs' columns are the table of outputs' names, between the values
// and the two switches.
std::vector<ColumnName> MakeColumns() {
  std::vector<ColumnName> columns = {
      {"left", Column::Left},   {"right", Column::Right},        {"pair", Column::Pair},
      {"far", Column::Far},     {"near", Column::Near},          {"radius", Column::Radius},
      {"width", Column::Width}, {"max-depth", Column::MaxDepth},
  };
  // One column per entry of kOutputs, named as that output, so the manifest's output columns
  // follow the output table.
  for (const OutputSpec& output : kOutputs) columns.push_back({output.name, Column::Output, output.kind});
  columns.push_back({"align", Column::Align});
  columns.push_back({"refine", Column::Refine});
  columns.push_back({"fill", Column::Fill});
  columns.push_back({"planes", Column::Planes});
  return columns;
}
const std::vector<ColumnName>& Columns() {
  // Built once on first use. Parser keeps pointers into this vector, which is never changed
  // afterwards.
  static const std::vector<ColumnName> columns = MakeColumns();
  return columns;
}

constexpr char kAutoCell[] = "auto";

// How a line's far or near offset is had: given (in the cell or by --far /
// --near) or found from the frames (an auto cell, or --auto filling an
// empty cell or a missing column).
struct OffsetSource {
  // True when the offset is to be found from the frames. Pair starts it from --auto, so a missing
  // column counts as found under --auto.
  bool found = false;
  std::string cell;  // as the manifest has it, for a refusal
};
struct LineOffsets {
  OffsetSource far, near;
  std::optional<bool> align;  // the line's own align cell
};

std::string KnownNames() {
  std::string names;
  for (const ColumnName& c : Columns()) names += std::string(names.empty() ? "" : ", ") + c.name;
  return names;
}

// Keeps empty fields: n tabs always give n + 1 fields, and an empty text gives one empty field.
// Example: "a\t\tb" gives "a", "" and "b". Pair relies on this count to match cells to columns.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
    fields.emplace_back(line.substr(start, tab - start));
  fields.emplace_back(line.substr(start));
  return fields;
}

// Holds state across the manifest. Header fills columns_ and must run first. Each Pair call then
// reads columns_ and adds its output files to writers_.
class Parser {
 public:
  Parser(const std::string& folder, const BatchOptions& batch) : folder_(folder), batch_(batch) {}

  void Header(int number, std::string_view text);
  ManifestLine Pair(int number, std::string_view text);

 private:
  [[noreturn]] void Refuse(int number, const std::string& where, const std::string& why) const;
  bool Has(Column column) const;
  void CheckColumnsComplete(int number) const;
  void TakeCell(ManifestLine& line, LineOffsets& offsets, const ColumnName& column,
                const std::string& cell) const;
  void TakeOffset(const std::string& cell, OffsetSource& source, Offset& value, bool hasDefault,
                  const char* option) const;
  void TakeValue(CliOptions& pair, const ColumnName& column, const std::string& cell) const;
  void SettleOffsets(ManifestLine& line, const LineOffsets& offsets) const;
  std::string FileCell(const std::string& cell) const;
  Offset OffsetCell(const std::string& cell, bool hasDefault, Offset fallback, const char* option) const;
  void ClaimOutputs(const ManifestLine& line);

  std::string folder_;
  // A reference: the BatchOptions must outlive the parser.
  const BatchOptions& batch_;
  // In header order, so cell i of a line belongs to columns_[i]. The pointers refer to the static
  // Columns() table.
  std::vector<const ColumnName*> columns_;
  std::unordered_map<std::string, int> writers_;  // output file -> the line that writes it
};

// `where` is either empty or a ", столбец ..." part naming the column by number in the header and
// by name in pair lines.
void Parser::Refuse(int number, const std::string& where, const std::string& why) const {
  throw CliError(kBadArguments,
                 "манифест «" + batch_.manifest + "», строка " + std::to_string(number) + where + ": " + why);
}

bool Parser::Has(Column column) const {
  for (const ColumnName* c : columns_)
    if (c->column == column) return true;
  return false;
}

void Parser::Header(int number, std::string_view text) {
  // ParseManifest always hands over a first line, so an empty manifest is refused here too.
  if (text.empty()) Refuse(number, "", "первая строка пуста, а она должна называть столбцы");
  const std::vector<std::string> names = SplitFields(text);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string where = ", столбец " + std::to_string(i + 1);
    const ColumnName* known = nullptr;
    // An exact, case-sensitive match against the known names; anything else is refused below.
    for (const ColumnName& c : Columns())
      if (names[i] == c.name) known = &c;
    if (!known) Refuse(number, where, "неизвестный столбец «" + names[i] + "»; бывают " + KnownNames());
    // Pointers are compared, since each name has exactly one entry in Columns().
    for (const ColumnName* c : columns_)
      if (c == known) Refuse(number, where, "столбец «" + names[i] + "» назван второй раз");
    columns_.push_back(known);
  }
  CheckColumnsComplete(number);
}

void Parser::CheckColumnsComplete(int number) const {
  // A pair is either one pair column or both left and right, never a mix. With neither left nor
  // right, the message names left as missing.
  const bool twoFiles = Has(Column::Left) || Has(Column::Right);
  if (Has(Column::Pair) && twoFiles)
    Refuse(number, "", "столбец pair не сочетается со столбцами left и right");
  if (!Has(Column::Pair) && !(Has(Column::Left) && Has(Column::Right)))
    Refuse(number, "",
           std::string("нет столбца ") + (Has(Column::Left) ? "right" : "left") +
               " (пара — это столбцы left и right или один столбец pair)");
  // Under --auto, missing far and near columns are filled by found offsets, so neither column nor
  // option is required.
  const bool found = batch_.defaults.autoOffsets;
  if (!Has(Column::Far) && !batch_.hasFar && !found) Refuse(number, "", "нет столбца far, и не задан --far");
  if (!Has(Column::Near) && !batch_.hasNear && !found)
    Refuse(number, "", "нет столбца near, и не задан --near");
}

ManifestLine Parser::Pair(int number, std::string_view text) {
  // The header needs no such check, since only the ASCII column names are accepted there.
  if (!IsUtf8(text)) Refuse(number, "", "строка не в кодировке UTF-8");
  const std::vector<std::string> cells = SplitFields(text);
  // The count must match exactly, so a stray trailing tab, which adds an empty field, refuses the
  // line.
  if (cells.size() != columns_.size())
    Refuse(number, "",
           std::to_string(cells.size()) + " полей через табуляцию, а столбцов в заголовке " +
               std::to_string(columns_.size()));
  ManifestLine line;
  line.number = number;
  // Every line starts as a copy of the command line's values, so a cell only overrides what it
  // names.
  line.pair = batch_.defaults;
  // A missing column is --auto's to fill, as an empty cell is.
  LineOffsets offsets;
  // These stand when the line has no far or near column. TakeOffset replaces them when it has.
  offsets.far.found = offsets.near.found = batch_.defaults.autoOffsets;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Parse failures from the shared checks become refusals naming the column.
    try {
      TakeCell(line, offsets, *columns_[i], cells[i]);
    } catch (const ConvertError& e) {
      Refuse(number, std::string(", столбец ") + columns_[i]->name, e.what());
    }
  }
  SettleOffsets(line, offsets);
  // A false fill means none, which only the refined search supports. The same three refine-only
  // checks as in a single run are applied per line, after its own cells.
  if (!line.pair.fill && !line.pair.refine) Refuse(number, ", столбец fill", kFillNeedsRefine);
  if (line.pair.planes && !line.pair.refine) Refuse(number, ", столбец planes", kPlanesNeedRefine);
  if (line.pair.Output(OutputKind::Confidence) && !line.pair.refine)
    Refuse(number, ", столбец confidence", kConfidenceNeedsRefine);
  // Claimed only once the line has passed every check.
  ClaimOutputs(line);
  return line;
}

// Two lines writing one file would lose a result without a word, and in
// parallel jobs which one is lost would be left to chance.
void Parser::ClaimOutputs(const ManifestLine& line) {
  for (const OutputSpec& output : kOutputs) {
    const std::optional<std::string>& file = line.pair.Output(output.kind);
    if (!file) continue;
    // The first line to name a file keeps it. The comparison with its own number lets one line
    // name the same file in two output columns without being refused here.
    const auto [writer, claimed] = writers_.emplace(*file, line.number);
    if (!claimed && writer->second != line.number)
      Refuse(line.number, std::string(", столбец ") + output.name,
             "файл «" + *file + "» уже записывает строка " + std::to_string(writer->second));
  }
}

void Parser::TakeCell(ManifestLine& line, LineOffsets& offsets, const ColumnName& column,
                      const std::string& cell) const {
  CliOptions& pair = line.pair;
  switch (column.column) {
    case Column::Left:
    // A pair column fills left only. Right stays empty, the same as a single run given one file.
    case Column::Pair:
      pair.left = FileCell(cell);
      break;
    case Column::Right:
      pair.right = FileCell(cell);
      break;
    case Column::Far:
      TakeOffset(cell, offsets.far, pair.far, batch_.hasFar, "--far");
      break;
    case Column::Near:
      TakeOffset(cell, offsets.near, pair.near, batch_.hasNear, "--near");
      break;
    case Column::Align:
      // An empty align cell leaves the line's choice unset, so SettleOffsets falls back on the
      // command line's --align.
      if (!cell.empty()) offsets.align = ParseYesNo(cell);
      break;
    default:
      // Radius, width, max-depth, the outputs and the three switches.
      TakeValue(pair, column, cell);
  }
}

// An auto cell, or an empty one under --auto, leaves the offset to the
// frames; anything else is an offset as before.
void Parser::TakeOffset(const std::string& cell, OffsetSource& source, Offset& value, bool hasDefault,
                        const char* option) const {
  // Kept even when the cell is parsed, so a refusal in SettleOffsets can quote what the line had.
  source.cell = cell;
  // Only the exact text "auto", or an empty cell under --auto, is found. An empty cell otherwise
  // goes to OffsetCell, which takes --far or --near or refuses.
  source.found = cell == kAutoCell || (cell.empty() && batch_.defaults.autoOffsets);
  // `value` still holds the command line's offset from the defaults, so it serves as the fallback.
  if (!source.found) value = OffsetCell(cell, hasDefault, value, option);
}

// An empty cell takes the command line's value; an empty output cell writes
// no such file.
void Parser::TakeValue(CliOptions& pair, const ColumnName& column, const std::string& cell) const {
  // The copy of the defaults in the line already holds the command line's value.
  if (cell.empty()) return;
  switch (column.column) {
    case Column::Radius:
      pair.radius = ParseRadius(cell);
      break;
    case Column::Width:
      pair.width = ParseWidth(cell);
      break;
    case Column::MaxDepth:
      pair.maxDepth = ParseInt(cell);
      break;
    case Column::Output:
      // Output names are resolved against the manifest's folder, as input files are.
      pair.Output(column.output) = FileCell(cell);
      break;
    case Column::Refine:
      pair.refine = ParseYesNo(cell);
      break;
    case Column::Fill:
      pair.fill = ParseFill(cell);
      break;
    case Column::Planes:
      pair.planes = ParseYesNo(cell);
      break;
    default:
      // Left, right, far, near and align are handled in TakeCell and never reach here.
      break;
  }
}

// Both offsets are found or both given; align only where they are found.
void Parser::SettleOffsets(ManifestLine& line, const LineOffsets& offsets) const {
  auto shown = [](const OffsetSource& source) { return "«" + source.cell + "»"; };
  // Refused when only one offset is found. Example: far "auto" with near "5,0" is refused. Under
  // --auto, an empty far with a given near is also refused, and the note asks for both to be
  // empty.
  if (offsets.far.found != offsets.near.found)
    Refuse(line.number, "",
           "смещения находятся автоматически только оба сразу: far " + shown(offsets.far) + ", near " +
               shown(offsets.near) +
               (batch_.defaults.autoOffsets ? " (с --auto пустыми должны быть оба)" : ""));
  // Both flags are equal past the check, so far's decides.
  line.pair.autoOffsets = offsets.far.found;
  // An explicit "no" in align is accepted either way; only "yes" needs found offsets.
  if (offsets.align && *offsets.align && !line.pair.autoOffsets)
    Refuse(line.number, ", столбец align", "выравнивание бывает только при far и near auto");
  // Given offsets always mean no alignment. With found ones, the line's own cell wins over the
  // command line's --align.
  line.pair.align = line.pair.autoOffsets && offsets.align.value_or(batch_.defaults.align);
}

std::string Parser::FileCell(const std::string& cell) const {
  // Thrown as ConvertError so that Pair reports it under the column's name.
  if (cell.empty()) throw ConvertError("пустое имя файла");
  // A name starting with '/' is kept as it is. Otherwise it is joined to the folder. Example:
  // folder "runs" and cell "a.bmp" give "runs/a.bmp". A manifest named without a folder gives an
  // empty folder, leaving names relative to the current directory.
  if (cell.front() == '/' || folder_.empty()) return cell;
  return folder_ + "/" + cell;
}

Offset Parser::OffsetCell(const std::string& cell, bool hasDefault, Offset fallback,
                          const char* option) const {
  // A non-empty cell is always parsed, whatever --far or --near says.
  if (!cell.empty()) return ParseOffset(cell);
  if (hasDefault) return fallback;
  throw ConvertError(std::string("пустое значение, и не задан ") + option);
}

}  // namespace

// Each named output may stand for more than one file, as OutputFiles expands it, and all of them
// are listed.
std::vector<std::string> ManifestLine::Outputs() const {
  std::vector<std::string> files;
  for (const OutputSpec& output : kOutputs)
    if (const auto& name = pair.Output(output.kind))
      for (std::string& file : OutputFiles(output.kind, *name)) files.push_back(std::move(file));
  return files;
}

std::vector<ManifestLine> ParseManifest(std::string_view text, const std::string& folder,
                                        const BatchOptions& batch) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Only a byte order mark at the very start is dropped.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  Parser parser(folder, batch);
  std::vector<ManifestLine> lines;
  int number = 0;
  // The `number == 0` test makes the header run even for an empty text, so an empty manifest is
  // refused, not read as empty. After a final '\n', start equals the size and the loop ends, so a
  // trailing newline adds no line.
  for (std::size_t start = 0; start < text.size() || number == 0; ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Accepts CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 0)
      parser.Header(1, line);
    else if (!line.empty())
      lines.push_back(parser.Pair(number + 1, line));
  }
  return lines;
}

std::vector<ManifestLine> ReadManifest(const BatchOptions& batch) {
  // Takes errno as the caller read it, right after the failing call.
  auto refuse = [&](int error) {
    throw CliError(kBadArguments,
                   "Не удалось прочитать манифест «" + batch.manifest + "»: " + SystemReason(error));
  };
  // The file is closed on every way out, refusals included.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(batch.manifest.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) refuse(errno);
  std::string text;
  char chunk[1 << 16];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get())) text.append(chunk, n);
  if (std::ferror(file.get())) refuse(errno);
  // The manifest's own folder becomes the base of relative names.
  return ParseManifest(text, std::filesystem::path(batch.manifest).parent_path().string(), batch);
}

}  // namespace zorn::cli
