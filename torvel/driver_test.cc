/*
 * Runs TORVEL with scripted answers and compares the data files, screen rows and error text it
 * leaves. A test usually builds a database in memory or in a temporary directory, hands it to
 * testsupport::RunTorvel and reads everything back from the returned outcome. The last two tests
 * call the program's own RunTorvel on a ScreenModel instead, so their answers must be queued
 * before the call, in the order in which the prompts read them. Screen rows count from 1. Name
 * pointers are record numbers in the name file, and they shift in a rebuild because the new tree
 * starts with a NAME record of its own.
 */
#include "torvel/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"

namespace torvel {
namespace {

using platform::ScopedTempDir;
using platform::ScreenModel;
using testsupport::Database;
using testsupport::DescribeName;
using testsupport::Individual;
using testsupport::IndividualFile;
using testsupport::Marriage;
using testsupport::MarriageFile;
using testsupport::NameFile;
using testsupport::Padding;
using testsupport::PushTorvelOpening;
using testsupport::TornTail;
using testsupport::TorvelOutcome;
using testsupport::TorvelRunOptions;

// Name records: 1 Smith, 2 John, 3 Ohio, 4 Unused, 5 USA, 6 Orphan
Database SmallDatabase() {
  // The pairs below are a field and the name record it points to. Texts 4 and 6 are reached from
  // the deleted individual alone, so a rebuild has to drop both, while Smith, John and Ohio are
  // pointed to more than once and must still get one new record apiece.
  Database db;
  db.names = NameFile({"Smith", "John", "Ohio", "Unused", "USA", "Orphan"}, Padding::kBlanks);
  db.individuals = IndividualFile({Individual({{1, 1}, {2, 2}, {8, 3}, {9, 5}}),
                                   Individual({{1, 4}, {24, 6}}, /*deleted=*/true),
                                   Individual({{1, 1}, {22, 2}})});
  // Both texts are already used by the individuals, so the marriage walk has to find them in the
  // new tree rather than add them again.
  db.marriages = MarriageFile({Marriage({{3, 3}, {5, 2}})});
  return db;
}

TEST(RebuildTest, PlainRebuildCopiesUsedTextsIntoAFreshTree) {
  const TorvelOutcome rebuilt = testsupport::RunTorvel(SmallDatabase());
  ASSERT_EQ("", rebuilt.error);

  const std::string names = rebuilt.database().names;
  // Six records of 21 bytes: record 0, NAME, and the four texts in use.
  ASSERT_EQ(6u * 21, names.size());
  // The 5 in record 0 agrees with the five records that follow it.
  EXPECT_EQ(" 5         0         ", names.substr(0, 21));
  // Met in the order Smith, John, Ohio, USA: Smith right of NAME, John left
  // of NAME, Ohio left of Smith, USA right of Smith.
  EXPECT_EQ("3|NAME|2", DescribeName(names, 1));
  // A description reads left|text|right. New numbers follow the order of first meeting, so Ohio is
  // 4 and USA is 5; both sort after NAME and therefore go down its right side to Smith, where Ohio
  // goes left and USA right.
  EXPECT_EQ("4|Smith|5", DescribeName(names, 2));
  EXPECT_EQ("0|John|0", DescribeName(names, 3));
  EXPECT_EQ("0|Ohio|0", DescribeName(names, 4));
  EXPECT_EQ("0|USA|0", DescribeName(names, 5));
  EXPECT_EQ(0u, rebuilt.files.count("name2.tmp"));

  const std::string individuals = rebuilt.database().individuals;
  // Smith moves from 1 to 2, John from 2 to 3 and Ohio from 3 to 4, while USA happens to stay at
  // 5. The deleted record keeps its old pointers 4 and 6, as the walk does not renumber it.
  std::string expected =
      IndividualFile({Individual({{1, 2}, {2, 3}, {8, 4}, {9, 5}}),
                      Individual({{1, 4}, {24, 6}}, true), Individual({{1, 2}, {22, 3}})});
  EXPECT_EQ(expected, individuals);  // record 0, deleted record and carried bytes untouched
  // Ohio and John get the same new numbers here as in the individuals, which shows that both walks
  // share one tree.
  EXPECT_EQ(MarriageFile({Marriage({{3, 4}, {5, 3}})}), rebuilt.database().marriages);

  EXPECT_EQ("***    STANDBY   ***", rebuilt.Row(2).substr(24));
  EXPECT_EQ("                   Individual record  RIN #   3", rebuilt.Row(5));
  EXPECT_EQ("                    Marriage record MRIN #    1", rebuilt.Row(9));
  EXPECT_EQ(std::string(30, ' ') + "FINISHED", rebuilt.Row(12));
  // Six old records against five new ones, with NAME counted among the new and record 0 in
  // neither.
  EXPECT_EQ("          You deleted    1  records from your NAME2.DAT file.", rebuilt.Row(14));
  EXPECT_EQ(std::string(15, ' ') + "Your new files are now ready to use", rebuilt.Row(16));
  EXPECT_EQ("Run VIREZ.EXE to insure they are good before deleting your old files.",
            rebuilt.Row(17));
  EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", rebuilt.Row(19));
}

TEST(RebuildTest, ReportsTheDifferenceInBothDirections) {
  // The new tree holds two records here, NAME and Ohio. With no unused text the old file has 1, so
  // 1 was added; with one it has 2, and a difference of 0 is worded as added; with four it has 5,
  // so 3 were deleted.
  struct Case {
    int unused_records;  // besides the one text in use
    const char* line;
  } cases[] = {
      {0, "          You added    1  records to your NAME2.DAT file."},
      {1, "          You added    0  records to your NAME2.DAT file."},
      {4, "          You deleted    3  records from your NAME2.DAT file."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = {"Ohio"};
    for (int i = 0; i < c.unused_records; ++i) texts.push_back("Dead" + std::to_string(i));
    const TorvelOutcome rebuilt =
        testsupport::RunTorvel({IndividualFile({Individual({{8, 1}})}), MarriageFile({}),
                                NameFile(texts, Padding::kBlanks)});
    // No marriage walk: the report starts on row 8.
    EXPECT_EQ(std::string(30, ' ') + "FINISHED", rebuilt.Row(8));
    EXPECT_EQ(c.line, rebuilt.Row(10)) << c.unused_records;
    // A blank row separates FINISHED from the count.
    EXPECT_EQ("", rebuilt.Row(9));
  }
}

TEST(RebuildTest, ALargeDifferenceIsWrittenInFull) {
  // 40001 old records less the two new ones, NAME and Used, give 39999. That is beyond 32767, the
  // largest signed 16-bit value, and one digit wider than the four columns the small counts take.
  std::vector<std::string> texts(40001, "Dead");
  texts[0] = "Used";
  const TorvelOutcome rebuilt =
      testsupport::RunTorvel({IndividualFile({Individual({{1, 1}})}), MarriageFile({}),
                              NameFile(texts, Padding::kBlanks)});
  ASSERT_EQ("", rebuilt.error);
  EXPECT_EQ("          You deleted 39999  records from your NAME2.DAT file.", rebuilt.Row(10));
}

TEST(RebuildTest, AnOldName2TmpIsReplaced) {
  ScopedTempDir dir;
  SmallDatabase().WriteTo(dir);
  // The old file is 1050 bytes of junk, longer than the 126 bytes of the new tree, so anything
  // left over from it would show in the size checked below.
  dir.WriteFile("NAME2.TMP", std::string(21 * 50, 'x'));
  const TorvelOutcome rebuilt = testsupport::RunTorvel(dir);
  ASSERT_EQ("", rebuilt.error);
  EXPECT_EQ(6u * 21, rebuilt.database().names.size());
  EXPECT_EQ(0u, rebuilt.files.count("NAME2.TMP"));
}

TEST(RebuildTest, ABadDatabaseStopsTheRunAndLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    Database db;
    // Compared as a prefix, so the rest of the message is free to vary. A torn record file is
    // reported by the check before the menu, but a torn NAME2.DAT shows up when a pointer leads to
    // the piece, hence "reading record 2".
    const char* report;  // the start of the run-time error report
  } cases[] = {
      {"pointer beyond NAME2.DAT in the second record",
       {IndividualFile({Individual({{1, 1}}), Individual({{2, 1}, {7, 9}})}), MarriageFile({}),
        NameFile({"Ohio", "Iowa"}, Padding::kBlanks)},
       "Runtime error 100: reading record 9 of "},
      // A record file that cannot be read whole stops the run before the
      // menu, whether or not a walk would reach the piece.
      {"partial individual record",
       {IndividualFile({Individual({{1, 1}})}) + TornTail(7), MarriageFile({}),
        NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: checking DIR\\indiv2.dat: the file ends in a piece of a record, 7 "
       "bytes after record 1; "},
      {"partial marriage record",
       {IndividualFile({Individual({{1, 1}})}), MarriageFile({Marriage({{1, 1}})}) + TornTail(4),
        NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: checking DIR\\marr2.dat: the file ends in a piece of a record, 4 "
       "bytes after record 1; "},
      {"INDIV2.DAT shorter than its record 0",
       {IndividualFile({}).substr(0, 91), MarriageFile({}), NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: checking DIR\\indiv2.dat: the file is shorter than its record 0, 91 "
       "bytes; "},
      {"empty MARR2.DAT",
       {IndividualFile({Individual({{1, 1}})}), "", NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: checking DIR\\marr2.dat: the file is shorter than its record 0, 0 "
       "bytes; "},
      {"pointer at a partial name record",
       {IndividualFile({Individual({{1, 1}, {6, 2}})}), MarriageFile({}),
        NameFile({"Ohio"}, Padding::kBlanks) + TornTail(4)},
       "Runtime error 100: reading record 2 of "},
  };
  for (const Case& c : cases) {
    const TorvelOutcome failed = testsupport::RunTorvel(c.db);
    // find returns 0 only for a match at the very start; a run that ends without an error gives
    // npos and fails here too.
    EXPECT_EQ(0u, failed.error.find(c.report)) << c.what << ": " << failed.error;
    // In the first case the first individual is good and has been worked on before the second one
    // fails, so this also shows that no rewritten record reaches the disk early.
    EXPECT_TRUE(c.db == failed.database()) << c.what;
    EXPECT_EQ(0u, failed.files.count("name2.tmp")) << c.what;
  }
}

// The progress lines show every record: they end on the last record of each
// walk, deleted or not, and on the record where a failure stopped it.
TEST(RebuildTest, TheProgressLinesShowTheLastRecordOrTheOneWhereTheWalkStopped) {
  // Individuals 1 to `count` with a good pointer, except at `bad` (a text
  // beyond NAME2.DAT); the last one deleted.
  auto individuals = [](uint32_t count, uint32_t bad) {
    // Numbering starts at 1, so a `bad` of 0 spoils no record. Keep `bad` below `count`: the last
    // record is deleted, and the walk does not follow a deleted record's pointers.
    std::vector<std::string> records;
    for (uint32_t n = 1; n <= count; ++n) {
      records.push_back(Individual({{1, 1}, {8, static_cast<paf::NamePointer>(n == bad ? 9 : 2)}},
                                   /*deleted=*/n == count));
    }
    return IndividualFile(records);
  };
  auto marriages = [](uint32_t count, uint32_t bad) {
    std::vector<std::string> records;
    for (uint32_t n = 1; n <= count; ++n) {
      records.push_back(Marriage({{3, static_cast<paf::NamePointer>(n == bad ? 9 : 2)}}));
    }
    return MarriageFile(records);
  };
  // Two texts make 2 the last good pointer and put 9 past the end.
  const std::string names = NameFile({"Smith", "Ohio"}, Padding::kBlanks);
  // The numbers the two lines end on; 0: no marriage line.
  struct Case {
    const char* what;
    Database db;
    bool fails;
    int rin;
    int mrin;
  } cases[] = {
      {"through", {individuals(600, 0), marriages(300, 0), names}, false, 600, 300},
      {"257 and 256", {individuals(257, 0), marriages(256, 0), names}, false, 257, 256},
      {"at individual 300", {individuals(600, 300), marriages(9, 0), names}, true, 300, 0},
      {"at individual 1", {individuals(600, 1), marriages(9, 0), names}, true, 1, 0},
      {"at marriage 270", {individuals(600, 0), marriages(300, 270), names}, true, 600, 270},
  };
  for (const Case& c : cases) {
    const TorvelOutcome outcome = testsupport::RunTorvel(c.db);
    EXPECT_EQ(c.fails, outcome.error != "") << c.what;
    // The number is not padded: 1 and 600 start in the same column.
    EXPECT_EQ("                   Individual record  RIN #   " + std::to_string(c.rin),
              outcome.Row(5))
        << c.what;
    // When the individual walk fails, the marriage walk has not begun and row 9 must still be
    // blank.
    EXPECT_EQ(c.mrin == 0
                  ? ""
                  : "                    Marriage record MRIN #    " + std::to_string(c.mrin),
              outcome.Row(9))
        << c.what;
  }
}

TEST(RebuildTest, MissingMarriageOrNameFileIsARunTimeErrorThatChangesNothing) {
  ScopedTempDir dir;
  const Database db = SmallDatabase();
  // MARR2.DAT is the file left out. The expected text stops after the directory, so the test does
  // not fix which file name the report gives.
  dir.WriteFile("INDIV2.DAT", db.individuals);
  dir.WriteFile("NAME2.DAT", db.names);
  const TorvelOutcome failed = testsupport::RunTorvel(dir);
  EXPECT_EQ(0u, failed.error.find("Runtime error 2: opening DIR\\")) << failed.error;
  EXPECT_EQ(db.individuals, failed.database().individuals);
  EXPECT_EQ(0u, failed.files.count("name2.tmp"));
}

TEST(RebuildTest, QuittingChangesNoFile) {
  for (const char* keys : {"Q", "q"}) {
    const Database db = SmallDatabase();
    TorvelRunOptions options;
    options.menu_keys = keys;
    const TorvelOutcome quit = testsupport::RunTorvel(db, options);
    // Compares the whole set of files, so a leftover temporary or extra file would fail the test
    // as well as a changed one.
    EXPECT_TRUE(db.Files() == quit.files);
    // The menu's prompt is on row 21; two line ends, then the quit line.
    // (Enter at the exit prompt on row 25 then scrolls the screen.)
    EXPECT_NE(std::string::npos,
              quit.screens.back().find("\n\n                           User Terminated\n\n"
                                       "                    Press <ENTER> to exit to DOS\n"))
        << keys;
    EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", quit.Row(24));
  }
}

TEST(RebuildTest, QuittingAtTheWarningEndsWithoutAskingForAPath) {
  ScreenModel screen;
  screen.PushLine("");
  // None of p, P and x may lead on to the path prompt; the q then ends the opening and is stored
  // as a capital Q.
  screen.PushKeys("pPxq");
  TorvelRun run;
  RunTorvel(run, screen, platform::HostFileSystem());  // input ends at the exit prompt
  EXPECT_EQ("", run.DataPath);
  EXPECT_EQ('Q', run.QuitAnswer);
  EXPECT_EQ(std::string(27, ' ') + "User Terminated", screen.TrimmedRow(16));
  EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", screen.TrimmedRow(18));
}

TEST(RebuildTest, AMissingDirectoryBringsTheOpeningBackWithTheMessageOnRow12) {
  ScopedTempDir dir;
  SmallDatabase().WriteTo(dir);
  ScreenModel screen;
  // One opening takes three reads, so reads 0 to 2 belong to this failed try and read 3 is the
  // second title. An added or removed prompt would shift the index used below.
  PushTorvelOpening(screen, "C:\\no\\such\\place");
  PushTorvelOpening(screen, dir.DosPath());
  // The menu answer that starts the rebuild; the empty line after it is for the exit prompt.
  screen.PushKeys("7");
  screen.PushLine("");
  // The defaults ask for a real rebuild without a backup set.
  TorvelRun run;
  RunTorvel(run, screen, platform::HostFileSystem());
  // The screen when the title waits for Enter the second time.
  const std::string& title = screen.screens_at_reads()[3];
  // The path was typed without a closing backslash; the message shows it with one added.
  EXPECT_NE(std::string::npos,
            title.find("\n                     Data Files not found in C:\\no\\such\\place\\\n"));
  EXPECT_NE(std::string::npos, title.find("                                   TORVEL\n"));
  // FINISHED on row 12, as in the plain rebuild, shows that the second path was accepted and both
  // walks ran.
  EXPECT_EQ(std::string(30, ' ') + "FINISHED", screen.TrimmedRow(12));
}

}  // namespace
}  // namespace torvel
