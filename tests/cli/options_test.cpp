/*
 * Checks ParseCommandLine, which turns the words of a command line into a ParsedCommand holding
 * CliOptions for one pair, BatchOptions for --batch, BadArguments with its message, ShowHelp or
 * ShowVersion. Helpers prepend the program name, join words for failure traces and check that a
 * parse succeeded. Apart from option values, defaults and refusals, it checks the summary line and
 * the Milliseconds text, the exit codes FailureOf gives for each kind of exception, and that the
 * exit-code help fits 80 terminal columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/options.h"
#include "cli/summary.h"
#include "search/search_threads.h"

namespace zorn::cli {
namespace {

using Words = std::vector<std::string>;

// ParseCommandLine takes the program name as its first word, so Parse prepends one; the help text
// repeats that word, as TheHelpNamesTheProgramAsItWasStarted shows.
ParsedCommand Parse(Words arguments) {
  arguments.insert(arguments.begin(), "zorn-cli");
  return ParseCommandLine(arguments);
}

// Only for failure traces: words are joined with single spaces, and an empty leading word adds no
// space before the next.
std::string Joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Characters of UTF-8 text, as a terminal's columns count them.
std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (top two bits 10), so a two-byte
  // Cyrillic letter counts once: "ок" is 4 bytes and 2 characters.
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// a is taken by value, so the caller's vector is left unchanged and the result is a new one.
Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A BadArguments result adds a failure with the parser's message; any result other than
// CliOptions, help and version included, yields default CliOptions, and only BadArguments is
// reported.
CliOptions ParseOk(const Words& arguments) {
  const ParsedCommand parsed = Parse(arguments);
  if (const auto* bad = std::get_if<BadArguments>(&parsed)) ADD_FAILURE() << bad->message;
  return std::holds_alternative<CliOptions>(parsed) ? std::get<CliOptions>(parsed) : CliOptions{};
}

TEST(CommandLine, RequiredOnlyTakesTheWindowsDefaults) {
  // Only far, near and the two files are given, so every other field shows its default: radius 3,
  // engine Fast, and threads equal to SearchThreads(0).
  const CliOptions o = ParseOk({"--far", "2,1", "--near", "16,-1", "l.bmp", "r.bmp"});
  EXPECT_EQ(o.left, "l.bmp");
  EXPECT_EQ(o.right, "r.bmp");
  EXPECT_EQ(o.far, (Offset{2, 1}));
  EXPECT_EQ(o.near, (Offset{16, -1}));
  EXPECT_EQ(o.radius, 3);
  EXPECT_FALSE(o.Output(OutputKind::DepthMap) || o.Output(OutputKind::Picture3D) || o.width || o.maxDepth);
  EXPECT_EQ(o.engine, Engine::Fast);
  EXPECT_EQ(o.threads, SearchThreads(0));
  EXPECT_FALSE(o.quiet);
}

TEST(CommandLine, EveryOptionReachesItsField) {
  // Negative values in both spellings: a separate argument and after "=".
  const CliOptions o = ParseOk({"--far=-7,-3", "--near",      "-20,4",   "--radius", "0",
                                "--depth-map", "d",           "--3dbmp", "p.x",      "--width",
                                "641",         "--max-depth", "-1",      "--engine", "literal",
                                "--threads",   "3",           "-q",      "l",        "r"});
  EXPECT_EQ(o.far, (Offset{-7, -3}));
  EXPECT_EQ(o.near, (Offset{-20, 4}));
  EXPECT_EQ(o.radius, 0);
  EXPECT_EQ(o.Output(OutputKind::DepthMap), "d");
  EXPECT_EQ(o.Output(OutputKind::Picture3D), "p.x");
  EXPECT_EQ(o.width, 641);
  EXPECT_EQ(o.maxDepth, -1);
  EXPECT_EQ(o.engine, Engine::Literal);
  EXPECT_EQ(o.threads, 3);
  EXPECT_TRUE(o.quiet);
}

TEST(CommandLine, OneFileHoldsThePair) {
  // A single file goes to left with right empty, no split and fit on.
  CliOptions o = ParseOk({"--far", "2,1", "--near", "16,1", "pair.mpo"});
  EXPECT_EQ(o.left, "pair.mpo");
  EXPECT_TRUE(o.right.empty());
  EXPECT_EQ(o.split, Split::None);
  EXPECT_TRUE(o.fit);
  // --split parallel with --no-fit turns fit off, and a depth-png16 output is taken for the
  // one-file pair.
  o = ParseOk({"--far", "2,1", "--near", "16,1", "--split", "parallel", "--no-fit", "--depth-png16", "d.png",
               "sbs.png"});
  EXPECT_EQ(o.split, Split::Parallel);
  EXPECT_FALSE(o.fit);
  EXPECT_EQ(o.Output(OutputKind::DepthPng16), "d.png");
  EXPECT_EQ(ParseOk({"--far", "2,1", "--near", "16,1", "--split", "cross", "x.jpg"}).split, Split::Cross);
}

TEST(CommandLine, RefusesWhatTheSearchCannotTake) {
  const Words files{"l", "r"};
  // Offsets must be exactly two integers that fit in int, so 4294967296 is refused; radius over
  // 20, width or threads of 0, "Fast" spelled with a capital, and unknown options are refused too.
  const Words bad[] = {
      {"--near", "1,1"},
      {"--far", "1,1"},
      {"--far", "1", "--near", "1,1"},
      {"--far", "1,1,1", "--near", "1,1"},
      {"--far", "1,", "--near", "1,1"},
      {"--far", "4294967296,0", "--near", "1,1"},
      {"--far", "0,0", "--near", "1,1", "--radius", "21"},
      {"--far", "0,0", "--near", "1,1", "--width", "0"},
      {"--far", "0,0", "--near", "1,1", "--threads", "0"},
      {"--far", "0,0", "--near", "1,1", "--engine", "Fast"},
      {"--far", "0,0", "--near", "1,1", "--colour"},
  };
  for (const Words& arguments : bad)
    EXPECT_TRUE(std::holds_alternative<BadArguments>(Parse(arguments + files))) << Joined(arguments);
  // Without files, with three files, with --split on two files, or with an unknown split name,
  // parsing fails as well.
  EXPECT_TRUE(std::holds_alternative<BadArguments>(Parse({"--far", "0,0", "--near", "1,1"})));
  EXPECT_TRUE(std::holds_alternative<BadArguments>(Parse({"--far", "0,0", "--near", "1,1", "l", "r", "x"})));
  EXPECT_TRUE(std::holds_alternative<BadArguments>(
      Parse({"--far", "0,0", "--near", "1,1", "--split", "cross", "l", "r"})));
  EXPECT_TRUE(
      std::holds_alternative<BadArguments>(Parse({"--far", "0,0", "--near", "1,1", "--split", "up", "l"})));
}

TEST(CommandLine, ABatchTakesTheOrdinaryOptionsAsDefaults) {
  // In batch mode the ordinary options become per-line defaults, and --far alone sets hasFar
  // without hasNear.
  const ParsedCommand parsed =
      Parse({"--batch", "m.tsv", "--far", "1,2", "--radius", "4", "--threads", "3", "--jobs", "2",
             "--skip-existing", "--shard", "2/3", "--report", "r.tsv", "-q"});
  ASSERT_TRUE(std::holds_alternative<BatchOptions>(parsed));
  const BatchOptions& b = std::get<BatchOptions>(parsed);
  EXPECT_EQ(b.manifest, "m.tsv");
  EXPECT_TRUE(b.hasFar);
  EXPECT_FALSE(b.hasNear);
  EXPECT_EQ(b.defaults.far, (Offset{1, 2}));
  EXPECT_EQ(b.defaults.radius, 4);
  EXPECT_EQ(b.defaults.threads, 3);
  EXPECT_TRUE(b.defaults.quiet);
  EXPECT_EQ(b.jobs, 2);
  EXPECT_TRUE(b.skipExisting);
  EXPECT_EQ(b.shard.index, 2);
  EXPECT_EQ(b.shard.count, 3);
  EXPECT_EQ(b.reportFile, "r.tsv");

  const BatchOptions plain = std::get<BatchOptions>(Parse({"--batch", "m.tsv"}));
  // Without --jobs, jobs is half of SearchThreads(0) and never below 1: 8 threads give 4, 1 thread
  // gives max(1, 0) = 1.
  EXPECT_EQ(plain.jobs, std::max(1, SearchThreads(0) / 2));
  EXPECT_EQ(plain.shard.count, 1);
  EXPECT_FALSE(plain.skipExisting || plain.reportFile || plain.hasFar || plain.hasNear);
}

TEST(CommandLine, RefusesBatchOptionsThatCannotWork) {
  // --shard K/N needs 0 <= K < N: 3/3 is refused with the range 0..2, while 0/0, -1/2 and a lone
  // "1" are refused too. Per-pair outputs and files are refused in batch mode, and --shard and
  // --skip-existing are refused without --batch.
  const std::pair<Words, const char*> bad[] = {
      {{"--batch", "m", "l.bmp", "r.bmp"}, "файлы пар задаёт манифест"},
      {{"--batch", "m", "--depth-map", "d.bmp"}, "--depth-map: в пакетном режиме"},
      {{"--batch", "m", "--3dbmp", "d.bmp"}, "--3dbmp: в пакетном режиме"},
      {{"--batch", "m", "--jobs", "0"}, "--jobs: значение 0 вне"},
      {{"--batch", "m", "--shard", "3/3"}, "--shard: значение 3 вне допустимых пределов 0..2"},
      {{"--batch", "m", "--shard", "0/0"}, "--shard: значение 0 вне"},
      {{"--batch", "m", "--shard", "-1/2"}, "--shard: значение -1 вне"},
      {{"--batch", "m", "--shard", "1"}, "--shard: ожидается K/N"},
      {{"--batch", "m", "--far", "1"}, "--far: ожидаются два целых числа"},
      {{"--far", "0,0", "--near", "1,1", "--shard", "0/2", "l", "r"},
       "--shard действует только вместе с --batch"},
      {{"--far", "0,0", "--near", "1,1", "--skip-existing", "l", "r"}, "--skip-existing действует только"},
  };
  for (const auto& [arguments, message] : bad) {
    const ParsedCommand parsed = Parse(arguments);
    ASSERT_TRUE(std::holds_alternative<BadArguments>(parsed)) << Joined(arguments);
    EXPECT_NE(std::get<BadArguments>(parsed).message.find(message), std::string::npos)
        << std::get<BadArguments>(parsed).message;
  }
}

TEST(CommandLine, AutomaticOffsetsReplaceFarAndNear) {
  struct Case {
    Words arguments;
    bool autoOffsets, align, refine;
    std::optional<std::string> pfm;
  };
  // --auto alone leaves align and refine off; given offsets still allow --refine and
  // --disparity-pfm, but not --align.
  const Case cases[] = {
      {{"--auto", "l", "r"}, true, false, false, std::nullopt},
      {{"--auto", "--align", "--refine", "--disparity-pfm", "d.pfm", "l", "r"}, true, true, true, "d.pfm"},
      {{"--far", "0,0", "--near", "5,0", "--refine", "l", "r"}, false, false, true, std::nullopt},
      {{"--far", "0,0", "--near", "5,0", "--disparity-pfm", "x", "l", "r"}, false, false, false, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const CliOptions o = ParseOk(c.arguments);
    EXPECT_EQ(o.autoOffsets, c.autoOffsets);
    EXPECT_EQ(o.align, c.align);
    EXPECT_EQ(o.refine, c.refine);
    EXPECT_EQ(o.Output(OutputKind::DisparityPfm), c.pfm);
  }
  const CliOptions plain = ParseOk({"--far", "0,0", "--near", "5,0", "l", "r"});
  EXPECT_FALSE(plain.autoOffsets || plain.align || plain.refine || plain.Output(OutputKind::DisparityPfm));
  // fill defaults to on; --fill none or background is accepted only with --refine.
  EXPECT_TRUE(plain.fill);
  EXPECT_FALSE(ParseOk({"--auto", "--refine", "--fill", "none", "l", "r"}).fill);
  EXPECT_TRUE(ParseOk({"--auto", "--refine", "--fill", "background", "l", "r"}).fill);
  EXPECT_FALSE(plain.planes);
  EXPECT_TRUE(ParseOk({"--auto", "--refine", "--planes", "l", "r"}).planes);

  // --auto refuses --far or --near, --align needs --auto even in batch mode, and fill, planes and
  // confidence need the refined search.
  const std::pair<Words, const char*> bad[] = {
      {{"--auto", "--far", "0,0", "l", "r"}, "--auto находит смещения само и не сочетается с --far"},
      {{"--auto", "--near", "0,0", "l", "r"}, "не сочетается с --near"},
      {{"--auto", "--far", "0,0", "--near", "5,0", "l", "r"}, "не сочетается с --far"},
      {{"--align", "--far", "0,0", "--near", "5,0", "l", "r"}, "--align действует только вместе с --auto"},
      {{"--align", "l", "r"}, "--align действует только вместе с --auto"},
      {{"l", "r"}, "не задан обязательный параметр --far"},
      {{"--batch", "m", "--auto", "--far", "1,1"}, "не сочетается с --far"},
      {{"--batch", "m", "--align"}, "--align действует только вместе с --auto"},
      {{"--batch", "m", "--disparity-pfm", "d.pfm"}, "--disparity-pfm: в пакетном режиме"},
      {{"--auto", "--fill", "none", "l", "r"},
       "--fill none: заполнение выбирается только для уточнённого поиска"},
      {{"--auto", "--refine", "--fill", "nothing", "l", "r"},
       "--fill: неизвестное заполнение «nothing», есть background и none"},
      {{"--auto", "--planes", "l", "r"}, "--planes: плоскости строит только уточнённый поиск"},
      {{"--auto", "--confidence", "c.png", "l", "r"},
       "--confidence: уверенность в глубине даёт только уточнённый поиск"},
  };
  for (const auto& [arguments, message] : bad) {
    const ParsedCommand parsed = Parse(arguments);
    ASSERT_TRUE(std::holds_alternative<BadArguments>(parsed)) << Joined(arguments);
    EXPECT_NE(std::get<BadArguments>(parsed).message.find(message), std::string::npos)
        << std::get<BadArguments>(parsed).message;
  }

  // In batch mode --auto, --align and --refine pass into the defaults that manifest lines start
  // from.
  const ParsedCommand batch = Parse({"--batch", "m", "--auto", "--align", "--refine"});
  ASSERT_TRUE(std::holds_alternative<BatchOptions>(batch));
  const CliOptions& defaults = std::get<BatchOptions>(batch).defaults;
  EXPECT_TRUE(defaults.autoOffsets && defaults.align && defaults.refine);
}

// The words of a command line read as zorn-cli has always read them; each
// message is the one its earlier parser (Qt's, with the Russian texts) gave.
TEST(CommandLine, FaultsInTheWordsThemselves) {
  // Short words bundle letters, so "-xy" reads as x and y and "-x=1" as x, = and 1, while "-q=1"
  // is refused because q takes no value. One unknown name gives the singular message and several
  // give the plural list in order.
  const std::pair<Words, const char*> cases[] = {
      {{"--speed"}, "неизвестный параметр «speed»"},
      {{"--help", "--speed"}, "неизвестный параметр «speed»"},
      {{"--speed", "--colour"}, "неизвестные параметры: speed, colour"},
      {{"--speed=3", "--colour=x"}, "неизвестные параметры: speed, colour"},
      {{"-xy"}, "неизвестные параметры: x, y"},
      {{"-qx"}, "неизвестный параметр «x»"},
      {{"-а"}, "неизвестный параметр «а»"},
      {{"-x=1"}, "неизвестные параметры: x, =, 1"},
      {{"-q=1"}, "у «-q» не бывает значения"},
      {{"-qh=1"}, "у «-qh» не бывает значения"},
      {{"-=q"}, "у «-» не бывает значения"},
      {{"--quiet="}, "у «--quiet» не бывает значения"},
      {{"--q=1"}, "у «--q» не бывает значения"},
      {{"--far"}, "после «--far» нет значения"},
      // Only whole names: no prefix stands for an option.
      {{"--ref", "--far", "1,1", "--near", "2,2", "l", "r"}, "неизвестный параметр «ref»"},
      {{"--qui=1"}, "неизвестный параметр «qui»"},
      {{"--fa"}, "неизвестный параметр «fa»"},
      // An unknown name takes no value: the next word is read for itself.
      {{"--fa", "--quiet=1"}, "у «--quiet» не бывает значения"},
      {{"---x"}, "неизвестный параметр «-x»"},
      {{"--=x"}, "неизвестный параметр «»"},
      // A value's fault outweighs unknown names, and the last one is told.
      {{"--speed", "--quiet=1"}, "у «--quiet» не бывает значения"},
      {{"--quiet=1", "--radius"}, "после «--radius» нет значения"},
      // A value is the next word, whatever it looks like.
      {{"--radius", "--quiet=1"},
       "нужны два файла, LEFT и RIGHT, или один файл со стереопарой, PAIR, а задано 0"},
      {{"--far", "--near", "1,1", "l", "r"},
       "нужны два файла, LEFT и RIGHT, или один файл со стереопарой, PAIR, а задано 3"},
      {{"--far=", "--near", "1,1", "l", "r"},
       "--far: ожидаются два целых числа через запятую (X,Y), а задано «»"},
      {{"--far", "1,1", "--near", "2,2", "-5", "l", "r"}, "неизвестный параметр «5»"},
      {{"--", "--far"}, "не задан обязательный параметр --far X,Y"},
      {{"--far", "1,1", "--near", "2,2", "--radius", "2", "--radius", "25", "l", "r"},
       "--radius: значение 25 вне допустимых пределов 0..20"},
  };
  for (const auto& [arguments, message] : cases) {
    const ParsedCommand parsed = Parse(arguments);
    ASSERT_TRUE(std::holds_alternative<BadArguments>(parsed)) << Joined(arguments);
    // Unlike the other refusal tests, the whole message must match, not only a part of it.
    EXPECT_EQ(std::get<BadArguments>(parsed).message, message) << Joined(arguments);
  }
}

TEST(CommandLine, WordsTakenAsTheyAlwaysWere) {
  // "--" ends the options, so "-l" and "-r" become file names; a lone "-" is also a file.
  CliOptions o = ParseOk({"--far", "1,1", "--near", "2,2", "--", "-l", "-r"});
  EXPECT_EQ(o.left, "-l");
  EXPECT_EQ(o.right, "-r");
  o = ParseOk({"--far", "1,1", "--near", "2,2", "-", "r"});
  EXPECT_EQ(o.left, "-");
  // The last value wins, so --radius 20 then --radius=2 gives 2; a one-letter name also works
  // after two dashes, so "--q" is -q.
  o = ParseOk({"--radius", "20", "--far", "1,1", "--radius=2", "--near", "2,2", "--q", "l", "r"});
  EXPECT_EQ(o.radius, 2);
  EXPECT_TRUE(o.quiet);
  // A file name goes to the system as its bytes, UTF-8 or not.
  EXPECT_EQ(ParseOk({"--far", "1,1", "--near", "2,2", "\xff.bmp", "r"}).left, "\xff.bmp");
  // Help wins over everything else in the words, whether it stands alone, is bundled before or
  // after q, or follows --version.
  for (const Words& help :
       {Words{"-h"}, Words{"--h"}, Words{"-qh"}, Words{"-hq"}, Words{"--version", "--help"}})
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse(help))) << Joined(help);
  // Version ignores any extra words after it.
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"--version", "extra"})));
  // Options after the files, whatever the environment asks of option parsers.
  setenv("POSIXLY_CORRECT", "1", 1);
  o = ParseOk({"l", "--far", "1,1", "r", "--near", "2,2", "-q"});
  unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(o.left, "l");
  EXPECT_EQ(o.right, "r");
  EXPECT_EQ(o.near, (Offset{2, 2}));
  EXPECT_TRUE(o.quiet);
}

TEST(CommandLine, TheHelpNamesTheProgramAsItWasStarted) {
  // ParseCommandLine is called directly so the program word is a path; the help's first line must
  // quote it verbatim.
  const std::string help = std::get<ShowHelp>(ParseCommandLine({"./build/zorn-cli", "--help"})).text;
  EXPECT_EQ(help.substr(0, help.find('\n')), "Использование: ./build/zorn-cli [параметры] LEFT RIGHT | PAIR");
  EXPECT_NE(help.find("\n  -q, --quiet                      ничего, кроме ошибок"), std::string::npos);
  EXPECT_NE(help.find("\n  --colormap <grey|turbo|viridis>  шкала для --depth-view"), std::string::npos);
}

TEST(CommandLine, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse({"--help"})));
  const ParsedCommand version = Parse({"--version"});
  ASSERT_TRUE(std::holds_alternative<ShowVersion>(version));
  // ZORN_VERSION is pasted next to the literal, so it must be a string literal macro.
  EXPECT_EQ(std::get<ShowVersion>(version).text, "zorn-cli " ZORN_VERSION);
}

TEST(Summary, CountsEveryCandidateOfEveryPixelOfEverySearchedRow) {
  SearchSummary s;
  s.width = 2048;
  s.height = 1536;
  s.far = {125, 2};
  // x runs from 125 to 21, which is 105 values, and y from 2 to 0, which is 3, so 105 x 3 = 315.
  s.near = {21, 0};  // 105 x 3 candidates, walked with negative steps
  s.rowsSearched = 1528;
  s.seconds = 2.0;
  EXPECT_EQ(s.Candidates(), 315);
  // The rate uses rowsSearched (1528), not height (1536): 1528 x 2048 x 315 evaluations in 2
  // seconds.
  EXPECT_DOUBLE_EQ(s.EvaluationsPerSecond(), 1528.0 * 2048 * 315 / 2.0);
}

TEST(Summary, SaysWhenTheOffsetsWereFoundAndWhichSearchRan) {
  SearchSummary s;
  s.width = 320;
  s.height = 240;
  s.far = {1, 1};
  s.near = {15, 1};
  s.length = 14;
  s.threads = 2;
  struct Case {
    bool automatic, clipped, refine;
    const char* offsets;
    const char* search;
  };
  // Automatic offsets add a note after the near offset, clipping extends that note, and refine
  // replaces the engine name with the refined-search text.
  const Case cases[] = {
      {false, false, false, "ближнее 15,1, кандидатов", ", движок fast, "},
      {true, false, false, "ближнее 15,1 (найдены автоматически), кандидатов", ", движок fast, "},
      {true, true, true,
       "ближнее 15,1 (найдены автоматически, область урезана до наибольшей допустимой длины), кандидатов",
       ", поиск уточнённый, "},
  };
  for (const Case& c : cases) {
    s.automatic = c.automatic;
    s.clipped = c.clipped;
    s.refine = c.refine;
    const std::string line = SummaryLine(s);
    EXPECT_NE(line.find(c.offsets), std::string::npos) << line;
    EXPECT_NE(line.find(c.search), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zorn::cli

namespace zorn::cli {
namespace {

TEST(CommandLine, ViewingOutputsReachTheirFields) {
  const CliOptions plain = ParseOk({"--far", "0,0", "--near", "5,0", "l", "r"});
  // With no viewing options, every viewing output, focal and baseline are unset, the colormap is
  // Grey and the relief scale is 1.0.
  EXPECT_FALSE(plain.Output(OutputKind::DepthView) || plain.Output(OutputKind::Rgbd) ||
               plain.Output(OutputKind::Photo3d) || plain.Output(OutputKind::Ply) || plain.focal ||
               plain.baseline);
  EXPECT_EQ(plain.colormap, Colormap::Grey);
  EXPECT_EQ(plain.reliefScale, 1.0);

  const CliOptions o = ParseOk({"--far",     "0,0",        "--near",  "5,0",        "--depth-view",
                                "v.png",     "--colormap", "viridis", "--rgbd",     "d.png",
                                "--photo3d", "base",       "--ply",   "c.ply",      "--relief-scale",
                                "0.25",      "--focal",    "1200.5",  "--baseline", "6e-2",
                                "l",         "r"});
  EXPECT_EQ(o.Output(OutputKind::DepthView), "v.png");
  EXPECT_EQ(o.colormap, Colormap::Viridis);
  EXPECT_EQ(o.Output(OutputKind::Rgbd), "d.png");
  EXPECT_EQ(o.Output(OutputKind::Photo3d), "base");
  // OutputFiles expands the photo3d stem into "base.jpg" and "base_depth.jpg", the same rule
  // Outputs() uses for manifest lines.
  EXPECT_EQ(OutputFiles(OutputKind::Photo3d, *o.Output(OutputKind::Photo3d)),
            (std::vector<std::string>{"base.jpg", "base_depth.jpg"}));
  EXPECT_EQ(o.Output(OutputKind::Ply), "c.ply");
  EXPECT_EQ(o.reliefScale, 0.25);
  EXPECT_EQ(o.focal, 1200.5);
  // "6e-2" and the literal 0.06 both round to the nearest double, so exact equality holds.
  EXPECT_EQ(o.baseline, 0.06);
}

TEST(CommandLine, ViewingOutputsRefusals) {
  // focal and baseline need each other and must be greater than 0; the relief scale refuses nan,
  // inf, trailing characters and an empty word.
  const std::pair<Words, const char*> bad[] = {
      {{"--colormap", "jet"}, "--colormap: неизвестная шкала «jet», есть grey, turbo и viridis"},
      {{"--focal", "100"}, "--focal действует только вместе с --baseline"},
      {{"--baseline", "2"}, "--baseline действует только вместе с --focal"},
      {{"--focal", "0", "--baseline", "2"}, "--focal: ожидается число больше 0, а задано «0»"},
      {{"--focal", "10", "--baseline", "-2"}, "--baseline: ожидается число больше 0"},
      {{"--relief-scale", "nan"}, "--relief-scale: ожидается число больше 0"},
      {{"--relief-scale", "inf"}, "--relief-scale: ожидается число больше 0"},
      {{"--relief-scale", "2x"}, "--relief-scale: ожидается число больше 0, а задано «2x»"},
      {{"--relief-scale", ""}, "--relief-scale: ожидается число больше 0"},
  };
  for (const auto& [extra, message] : bad) {
    Words arguments{"--far", "0,0", "--near", "5,0", "l", "r"};
    // The extras go after the files, so each refusal is also read from options that follow the
    // files.
    arguments = arguments + extra;
    const ParsedCommand parsed = Parse(arguments);
    ASSERT_TRUE(std::holds_alternative<BadArguments>(parsed)) << Joined(arguments);
    EXPECT_NE(std::get<BadArguments>(parsed).message.find(message), std::string::npos)
        << std::get<BadArguments>(parsed).message;
  }
  // Each viewing output is per pair, so batch mode refuses it like the other outputs.
  for (const char* output : {"--depth-view", "--rgbd", "--photo3d", "--ply"}) {
    const ParsedCommand parsed = Parse({"--batch", "m", output, "x"});
    ASSERT_TRUE(std::holds_alternative<BadArguments>(parsed)) << output;
    EXPECT_NE(std::get<BadArguments>(parsed).message.find("в пакетном режиме"), std::string::npos) << output;
  }
}

TEST(Summary, MillisecondsHaveThreeSignificantDigits) {
  // Three significant digits with rounding: 0.009996 s is 9.996 ms, which rounds to "10.0"; 12.345
  // s is 12345 ms, shown as "12300".
  const std::pair<double, const char*> cases[] = {
      {0.0001234, "0.123"}, {0.001234, "1.23"}, {0.009996, "10.0"}, {0.01234, "12.3"}, {0.09996, "100"},
      {0.1234, "123"},      {0.9996, "1000"},   {1.2345, "1230"},   {12.345, "12300"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(Milliseconds(seconds), text) << seconds;
}

TEST(Options, TimingsOnlyForASingleRun) {
  EXPECT_TRUE(std::get<CliOptions>(Parse({"--timings", "--far", "1,0", "--near", "2,0", "l", "r"})).timings);
  EXPECT_FALSE(std::get<CliOptions>(Parse({"--far", "1,0", "--near", "2,0", "l", "r"})).timings);
  // --timings with --batch is refused.
  EXPECT_TRUE(std::holds_alternative<BadArguments>(Parse({"--timings", "--batch", "m.tsv", "--far", "1,0"})));
}

}  // namespace
}  // namespace zorn::cli

namespace zorn::cli {
namespace {

// Runs the function and returns the exception it threw, or null when it returned normally.
std::exception_ptr Thrown(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// One mapping for single runs and batch lines: every error has its code.
TEST(ExitCodes, EveryErrorHasItsCode) {
  // A CliError keeps its own code, bad_alloc maps to kOutOfMemory, and any other std::exception
  // such as runtime_error maps to kOutputFailed.
  const std::pair<std::function<void()>, ExitCode> cases[] = {
      {[] { throw CliError(kSearchRefused, "x"); }, kSearchRefused},
      {[] { throw CliError(kInputRefused, "x"); }, kInputRefused},
      {[] { throw std::bad_alloc(); }, kOutOfMemory},
      {[] { throw std::runtime_error("x"); }, kOutputFailed},
  };
  for (const auto& [thrower, code] : cases) EXPECT_EQ(FailureOf(Thrown(thrower), false).code, code);
}

TEST(ExitCodes, OutOfMemorySaysWhatTheSearchNeeds) {
  const std::string plain = FailureOf(Thrown([] { throw std::bad_alloc(); }), false).message;
  // The second argument of FailureOf chooses the refined search, which adds its own memory need to
  // the message.
  const std::string refined = FailureOf(Thrown([] { throw std::bad_alloc(); }), true).message;
  EXPECT_NE(plain.find("поиску нужно около 140 МиБ"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("уточнённому"), std::string::npos) << plain;
  EXPECT_NE(refined.find("уточнённому — ещё до 600 МиБ"), std::string::npos) << refined;
}

TEST(ExitCodes, HelpNamesEveryCodeWithinItsColumns) {
  const std::string help = std::get<ShowHelp>(Parse({"--help"})).text;
  // The full help must include a line for each exit code, each found by its opening words.
  for (const char* said : {"0 готово", "2 неверные", "3 поиск", "(длина 0 или 149 и больше)", "4 входной",
                           "5 выходной", "6 в пакете", "7 недостаточно"})
    EXPECT_NE(help.find(said), std::string::npos) << said;
  const std::string codes = ExitCodesHelp();
  // end is the next newline or the text's end; start moves past that newline, so text ending in a
  // newline adds no empty last line to check.
  for (std::size_t start = 0, end; start < codes.size(); start = end + 1) {
    end = std::min(codes.find('\n', start), codes.size());
    EXPECT_LE(Characters(codes.substr(start, end - start)), 80u);
  }
}

}  // namespace
}  // namespace zorn::cli
