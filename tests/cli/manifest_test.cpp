/*
 * Checks ParseManifest, which turns the text of a tab-separated batch manifest into numbered
 * ManifestLine entries, and ReadManifest, which loads the manifest file named in BatchOptions.
 * Tests build command-line defaults with Batch and pass them with the text and a base folder. They
 * then compare each returned pair's fields and the paths listed by Outputs(). Refusals are caught
 * as CliError and must carry kBadArguments and a message naming the manifest, the line and, where
 * one is at fault, the column. Auto offsets, the align, refine, fill and planes cells, and viewing
 * outputs are covered as well.
 */
#include "cli/manifest.h"

#include <gtest/gtest.h>

#include "cli/exit_codes.h"

namespace zorn::cli {
namespace {

// Builds the command-line side of a batch: a manifest name that error messages must quote, radius
// 5 and width 200 as defaults, and, only when asked, both --far {1,2} and --near {30,-2}, so a
// value taken from a cell can be told apart from one taken from a default.
BatchOptions Batch(bool withFarAndNear = false) {
  BatchOptions batch;
  batch.manifest = "пары.tsv";
  batch.defaults.radius = 5;
  batch.defaults.width = 200;
  if (withFarAndNear) {
    // hasFar and hasNear mark the offsets as given on the command line; with the plain Batch() a
    // header lacking a far or near column is refused, as RefusesWithTheLineAndColumnAtFault
    // expects.
    batch.hasFar = batch.hasNear = true;
    batch.defaults.far = {1, 2};
    batch.defaults.near = {30, -2};
  }
  return batch;
}

// One parsed line as a test expects it: number counts lines of the file with the header as 1 and
// empty lines included, and outputs lists the files the line writes in the order Outputs() returns
// them.
struct Expected {
  int number;
  std::string left, right;
  Offset far, near;
  int radius;
  std::optional<int> width;
  std::vector<std::string> outputs;
};

// A manifest text that must parse; withFarAndNear chooses whether Batch supplies far and near for
// cells left empty or columns left out.
struct GoodCase {
  const char* name;
  std::string text;
  bool withFarAndNear;
  std::vector<Expected> lines;
};

TEST(Manifest, ReadsEveryLineWithItsDefaultsAndFolder) {
  const GoodCase cases[] = {
      {"CRLF line ends, a byte-order mark, absolute names kept",
       "\xEF\xBB\xBFleft\tright\tfar\tnear\tdepth-map\r\na.bmp\t/abs/b.bmp\t2,1\t16,-1\td.bmp\r\n",
       false,
       {{2, "base/a.bmp", "/abs/b.bmp", {2, 1}, {16, -1}, 5, 200, {"base/d.bmp"}}}},
      {"spaces and Cyrillic letters in names",
       "left\tright\tfar\tnear\t3dbmp\nлевый кадр.bmp\tпапка с пробелами/правый.bmp\t-3,0\t4,0\tглубина "
       "1.bmp\n",
       false,
       {{2,
         "base/левый кадр.bmp",
         "base/папка с пробелами/правый.bmp",
         {-3, 0},
         {4, 0},
         5,
         200,
         {"base/глубина 1.bmp"}}}},
      {"missing columns and empty cells take the command line's values",
       "left\tright\tradius\twidth\tfar\tdepth-map\t3dbmp\n"
       "l\tr\t\t\t\t\t\n"
       "l\tr\t0\t7\t9,9\tx\ty\n",
       true,
       {{2, "base/l", "base/r", {1, 2}, {30, -2}, 5, 200, {}},
        {3, "base/l", "base/r", {9, 9}, {30, -2}, 0, 7, {"base/x", "base/y"}}}},
      {"empty lines are skipped and keep the numbering of the file",
       "far\tnear\tleft\tright\n\n1,1\t2,2\tl\tr\n\r\n\n3,3\t4,4\tl\tr\n\n",
       false,
       {{3, "base/l", "base/r", {1, 1}, {2, 2}, 5, 200, {}},
        {6, "base/l", "base/r", {3, 3}, {4, 4}, 5, 200, {}}}},
      {"a header alone is an empty batch", "left\tright\tfar\tnear", false, {}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ManifestLine> lines;
    // ASSERT_NO_THROW ends the whole test on an exception, so no later case runs and the loop
    // below never reads an unfilled lines vector.
    ASSERT_NO_THROW(lines = ParseManifest(c.text, "base", Batch(c.withFarAndNear)));
    // Sizes must match before the loop indexes c.lines with the indices of lines.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const ManifestLine& got = lines[i];
      const Expected& want = c.lines[i];
      EXPECT_EQ(got.number, want.number);
      EXPECT_EQ(got.pair.left, want.left);
      EXPECT_EQ(got.pair.right, want.right);
      EXPECT_EQ(got.pair.far, want.far);
      EXPECT_EQ(got.pair.near, want.near);
      EXPECT_EQ(got.pair.radius, want.radius);
      // width is optional; the expected 200 or 7 becomes an engaged optional for this comparison.
      EXPECT_EQ(got.pair.width, want.width);
      // Outputs() is compared as a vector, so the order of the output files matters, not only
      // their set.
      EXPECT_EQ(got.Outputs(), want.outputs);
    }
  }
}

// A pair column holds one file with both frames, so it fills left and leaves right empty; with an
// empty folder the names come back without any prefix.
TEST(Manifest, AOneFilePairLeavesTheRightFrameToIt) {
  const auto lines =
      ParseManifest("pair\tfar\tnear\tdepth-png16\nстерео.mpo\t0,0\t9,0\td.png\n", "", Batch());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pair.left, "стерео.mpo");
  EXPECT_EQ(lines[0].pair.right, "");
  EXPECT_EQ(lines[0].Outputs(), std::vector<std::string>{"d.png"});
}

TEST(Manifest, RefusesWithTheLineAndColumnAtFault) {
  // The header has five columns, so the field-count cases below are measured against 5.
  const std::string header = "left\tright\tfar\tnear\tradius\n";
  struct BadCase {
    std::string text;
    const char* message;
  };
  const BadCase cases[] = {
      {"", "строка 1: первая строка пуста"},
      {"\n" + header, "строка 1: первая строка пуста"},
      {"left\tright\tcolour\tfar\tnear\n", "строка 1, столбец 3: неизвестный столбец «colour»"},
      {"left\tright\tfar\tnear\tfar\n", "строка 1, столбец 5: столбец «far» назван второй раз"},
      {"left\tfar\tnear\n", "строка 1: нет столбца right"},
      {"pair\tleft\tright\tfar\tnear\n", "строка 1: столбец pair не сочетается"},
      {"left\tright\tnear\n", "строка 1: нет столбца far, и не задан --far"},
      {"left\tright\tfar\n", "строка 1: нет столбца near, и не задан --near"},
      {header + "l\tr\t2,1\t16\t3\n",
       "строка 2, столбец near: ожидаются два целых числа через запятую (X,Y), а задано «16»"},
      {header + "l\tr\t2,1\t16,1\t3\nl\tr\t2,1\t16,1\t21\n",
       "строка 3, столбец radius: значение 21 вне допустимых пределов 0..20"},
      {header + "l\tr\t 2,1\t16,1\t3\n", "строка 2, столбец far: ожидаются"},
      {header + "l\tr\t\t16,1\t3\n", "строка 2, столбец far: пустое значение, и не задан --far"},
      {header + "\tr\t2,1\t16,1\t3\n", "строка 2, столбец left: пустое имя файла"},
      {header + "l\tr\t2,1\t16,1\n", "строка 2: 4 полей через табуляцию, а столбцов в заголовке 5"},
      {header + "l\tr\t2,1\t16,1\t3\t\n", "строка 2: 6 полей через табуляцию"},
      {header + "l\tr\t2,1\t16,1\t3\n   \n", "строка 3: 1 полей"},
      {header + "l\xff\tr\t2,1\t16,1\t3\n", "строка 2: строка не в кодировке UTF-8"},
      // Cut short at the line's end, where a decoder fed piece by piece would wait for more.
      {header + "l\tr\t2,1\t16,1\t3\xD0\n", "строка 2: строка не в кодировке UTF-8"},
      {"left\tright\tfar\tnear\twidth\nl\tr\t2,1\t16,1\t0\n", "строка 2, столбец width: значение 0 вне"},
      {"left\tright\tfar\tnear\tdepth-map\t3dbmp\nl\tr\t1,1\t2,2\td\td\nl\tr\t1,1\t2,2\tx\t\n\nl\tr\t1,1\t2,"
       "2\t\tx\n",
       "строка 5, столбец 3dbmp: файл «x» уже записывает строка 3"},
      {"left\tright\tfar\tnear\tmax-depth\nl\tr\t2,1\t16,1\tmany\n",
       "строка 2, столбец max-depth: \"many\" не является целым"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseManifest(c.text, "", Batch());
      // Reached only when ParseManifest returns; an exception of another type is not caught here
      // and fails the test too.
      ADD_FAILURE() << "accepted";
    } catch (const CliError& e) {
      EXPECT_EQ(e.code(), kBadArguments);
      // The manifest name from Batch opens each message, so this also checks that it comes before
      // the line number.
      EXPECT_NE(std::string(e.what()).find(std::string("манифест «пары.tsv», ") + c.message),
                std::string::npos)
          << e.what();
    }
  }
}

// far and near are found from the frames on a line whose cells say auto,
// or, under --auto, whose cells are empty or columns missing; align and
// refine are yes/no/1/0, align only where the offsets are found.
TEST(Manifest, AutoCellsAlignAndRefine) {
  // found is the expected autoOffsets; far and near are compared only when found is false, since
  // automatic offsets carry no values yet.
  struct Want {
    bool found;
    Offset far, near;
    bool align, refine;
  };
  // autoDefault and alignDefault stand for --auto and --align and are written straight into
  // batch.defaults.
  struct Case {
    const char* name;
    std::string text;
    bool autoDefault, alignDefault;
    std::vector<Want> lines;
  };
  // none fills far and near in rows where found is true; the loop below never compares them there.
  const Offset none{};
  const Case cases[] = {
      {"auto cells beside given offsets, refine and align cells",
       "left\tright\tfar\tnear\talign\trefine\n"
       "l\tr\tauto\tauto\tyes\t1\n"
       "l\tr\t2,1\t16,1\t\tno\n"
       "l\tr\tauto\tauto\t0\t\n",
       false,
       false,
       {{true, none, none, true, true},
        {false, {2, 1}, {16, 1}, false, false},
        {true, none, none, false, false}}},
      {"--auto fills empty cells and leaves given ones",
       "left\tright\tfar\tnear\n"
       "l\tr\t\t\n"
       "l\tr\t3,0\t9,0\n"
       "l\tr\tauto\tauto\n",
       true,
       true,
       {{true, none, none, true, false},
        {false, {3, 0}, {9, 0}, false, false},
        {true, none, none, true, false}}},
      {"--auto stands for missing columns",
       "left\tright\trefine\nl\tr\tyes\n",
       true,
       false,
       {{true, none, none, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions batch = Batch();
    // The defaults are set directly, without parsing a command line, so only the manifest reading
    // is tested.
    batch.defaults.autoOffsets = c.autoDefault;
    batch.defaults.align = c.alignDefault;
    std::vector<ManifestLine> lines;
    ASSERT_NO_THROW(lines = ParseManifest(c.text, "", batch));
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(i);
      const CliOptions& got = lines[i].pair;
      EXPECT_EQ(got.autoOffsets, c.lines[i].found);
      if (!c.lines[i].found) {
        EXPECT_EQ(got.far, c.lines[i].far);
        EXPECT_EQ(got.near, c.lines[i].near);
      }
      EXPECT_EQ(got.align, c.lines[i].align);
      EXPECT_EQ(got.refine, c.lines[i].refine);
    }
  }
  // A fill cell leaves the refined search's failures unknown; an empty one
  // takes the command line's choice.
  BatchOptions batch = Batch();
  // With the default fill off, the "background" cell on the first line can only come from the cell
  // itself.
  batch.defaults.fill = false;
  const std::vector<ManifestLine> filled = ParseManifest(
      "left\tright\tfar\tnear\trefine\tfill\nl\tr\t1,0\t5,0\tyes\tbackground\nl\tr\t1,0\t5,0\tyes\t\n", "",
      batch);
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_TRUE(filled[0].pair.fill);
  // The empty fill cell on the second line takes the default, here false.
  EXPECT_FALSE(filled[1].pair.fill);
  const std::vector<ManifestLine> planes =
      ParseManifest("left\tright\tfar\tnear\trefine\tplanes\nl\tr\t1,0\t5,0\tyes\tyes\n", "", Batch());
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_TRUE(planes[0].pair.planes);

  struct BadCase {
    std::string text;
    bool autoDefault;
    const char* message;
  };
  // Offsets are found only as a pair: "auto" beside "5,0" is refused, as are one empty cell under
  // --auto and a missing far column under --auto. "Auto" with a capital is read as numbers, so the
  // keyword is matched case by case.
  const BadCase bad[] = {
      {"left\tright\tfar\tnear\nl\tr\tauto\t5,0\n", false,
       "строка 2: смещения находятся автоматически только оба сразу: far «auto», near «5,0»"},
      {"left\tright\tfar\tnear\nl\tr\t\t5,0\n", true, "с --auto пустыми должны быть оба"},
      {"left\tright\tnear\nl\tr\t5,0\n", true, "только оба сразу"},
      {"left\tright\tfar\tnear\nl\tr\tAuto\tauto\n", false, "столбец far: ожидаются два целых числа"},
      {"left\tright\tfar\tnear\talign\nl\tr\t1,0\t5,0\tyes\n", false,
       "строка 2, столбец align: выравнивание бывает только при far и near auto"},
      {"left\tright\tfar\tnear\trefine\nl\tr\tauto\tauto\tда\n", false,
       "столбец refine: ожидается yes, no, 1 или 0, а задано «да»"},
      {"left\tright\tfar\tnear\trefine\tfill\nl\tr\tauto\tauto\tno\tnone\n", false,
       "строка 2, столбец fill: заполнение выбирается только для уточнённого поиска"},
      {"left\tright\tfar\tnear\trefine\tfill\nl\tr\tauto\tauto\tyes\tno\n", false,
       "столбец fill: неизвестное заполнение «no», есть background и none"},
      {"left\tright\tfar\tnear\tplanes\nl\tr\tauto\tauto\tyes\n", false,
       "строка 2, столбец planes: плоскости строит только уточнённый поиск"},
      {"left\tright\tfar\tnear\tconfidence\nl\tr\tauto\tauto\tc.png\n", false,
       "строка 2, столбец confidence: уверенность в глубине даёт только уточнённый поиск"},
      {"left\tright\tfar\tnear\tdepth-map\tdisparity-pfm\nl\tr\tauto\tauto\td\tx\nl\tr\tauto\tauto\tx\t\n",
       false, "строка 3, столбец depth-map: файл «x» уже записывает строка 2"},
  };
  for (const BadCase& c : bad) {
    SCOPED_TRACE(c.text);
    BatchOptions batch = Batch();
    batch.defaults.autoOffsets = c.autoDefault;
    try {
      ParseManifest(c.text, "", batch);
      ADD_FAILURE() << "accepted";
    } catch (const CliError& e) {
      EXPECT_EQ(e.code(), kBadArguments);
      // Only the fragment is searched here, without the manifest-name prefix that the earlier
      // refusal test checks.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Manifest, ADisparityFileIsAnOutputOfItsLine) {
  // A disparity-pfm cell is resolved under the base folder like other outputs and is the line's
  // only entry in Outputs().
  const auto lines =
      ParseManifest("left\tright\tfar\tnear\tdisparity-pfm\nl\tr\tauto\tauto\td.pfm\n", "base", Batch());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pair.Output(OutputKind::DisparityPfm), "base/d.pfm");
  EXPECT_EQ(lines[0].Outputs(), std::vector<std::string>{"base/d.pfm"});
}

TEST(Manifest, AnUnreadableFileIsABadManifest) {
  BatchOptions batch = Batch();
  batch.manifest = "/nonexistent/пары.tsv";
  // The folder does not exist, so reading must fail; the message is compared whole, so its wording
  // is fixed by this test.
  try {
    ReadManifest(batch);
    ADD_FAILURE() << "read";
  } catch (const CliError& e) {
    EXPECT_EQ(e.code(), kBadArguments);
    EXPECT_STREQ(e.what(),
                 "Не удалось прочитать манифест «/nonexistent/пары.tsv»: нет такого файла или папки");
  }
}

}  // namespace
}  // namespace zorn::cli

namespace zorn::cli {
namespace {

TEST(Manifest, ViewingFilesAreOutputsOfTheirLine) {
  // The photo3d cell names a stem: Output returns "base/p", while Outputs() lists "base/p.jpg" and
  // "base/p_depth.jpg". On the second line the other viewing cells are empty and the absolute stem
  // "/abs/q" keeps no base folder.
  const auto lines = ParseManifest(
      "left\tright\tfar\tnear\tdepth-view\trgbd\tphoto3d\tply\n"
      "l\tr\t0,0\t5,0\tv.png\td.png\tp\tc.ply\n"
      "l\tr\t0,0\t5,0\t\t\t/abs/q\t\n",
      "base", Batch());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pair.Output(OutputKind::DepthView), "base/v.png");
  EXPECT_EQ(lines[0].pair.Output(OutputKind::Rgbd), "base/d.png");
  EXPECT_EQ(lines[0].pair.Output(OutputKind::Photo3d), "base/p");
  EXPECT_EQ(lines[0].pair.Output(OutputKind::Ply), "base/c.ply");
  EXPECT_EQ(lines[0].Outputs(), (std::vector<std::string>{"base/v.png", "base/d.png", "base/p.jpg",
                                                          "base/p_depth.jpg", "base/c.ply"}));
  // Empty cells leave these outputs unset, so each Output call converts to false.
  EXPECT_FALSE(lines[1].pair.Output(OutputKind::DepthView) || lines[1].pair.Output(OutputKind::Rgbd) ||
               lines[1].pair.Output(OutputKind::Ply));
  EXPECT_EQ(lines[1].Outputs(), (std::vector<std::string>{"/abs/q.jpg", "/abs/q_depth.jpg"}));
}

TEST(Manifest, TwoLinesWritingOneViewingFileAreRefused) {
  // For each viewing column, two lines naming the same file "same" must be refused, and the
  // message must name that column.
  for (const char* column : {"depth-view", "rgbd", "photo3d", "ply"}) {
    const std::string text =
        std::string("left\tright\tfar\tnear\t") + column + "\nl\tr\t0,0\t5,0\tsame\nl2\tr2\t0,0\t5,0\tsame\n";
    try {
      ParseManifest(text, "", Batch());
      ADD_FAILURE() << column << ": accepted";
    } catch (const CliError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("столбец ") + column), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zorn::cli
