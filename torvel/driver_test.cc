/*
 * Drives whole runs of TORVEL with scripted keys on small databases written to temporary
 * directories, then checks the data files, the rows of the modelled screen and the report of a
 * failure. A test builds its database, writes it out, queues the input in the order the program
 * will ask for it, runs, and reads the results back. The rebuild tests check the renumbered
 * pointers, the count of added or deleted records and the progress lines. Others check that a
 * failed or abandoned run leaves the files as they were, and that a wrong path brings the opening
 * back.
 */
#include "torvel/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/error.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"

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

// Runs TORVEL on `dir` with `menu_keys` at the menu and Enter at the exit
// prompt; returns the failure report, or "" when the run went through.
std::string RunIn(const ScopedTempDir& dir, ScreenModel& screen,
                  const std::string& menu_keys = "7") {
  // The whole input is queued before the run starts, so the pushes must follow the order of the
  // reads: the opening with its path, the menu, the exit prompt.
  PushTorvelOpening(screen, dir.DosPath());
  screen.PushKeys(menu_keys);
  screen.PushLine("");
  TorvelRun run;
  try {
    RunTorvel(run, screen, platform::HostFileSystem());
  } catch (const platform::Failure& failure) {
    // A failure comes back as text instead of leaving the function, so the caller can still look
    // at the files and the screen after a run that broke off.
    return failure.what();
  }
  return "";
}

// GoogleTest makes a new fixture object for each test, so directory and screen start empty every
// time. Tests that loop over cases declare their own pair inside the loop, because files and
// screen rows of one case would otherwise show in the next.
class RebuildTest : public ::testing::Test {
 protected:
  // Writes no database itself; the test must have filled dir_ before.
  std::string Run(const std::string& menu_keys = "7") { return RunIn(dir_, screen_, menu_keys); }

  ScopedTempDir dir_;
  ScreenModel screen_;
};

// Name records: 1 Smith, 2 John, 3 Ohio, 4 Unused, 5 USA, 6 Orphan
Database SmallDatabase() {
  Database db;
  db.names = NameFile({"Smith", "John", "Ohio", "Unused", "USA", "Orphan"}, Padding::kBlanks);
  // Texts 4 and 6 are pointed at only by the deleted individual 2, so a rebuild leaves them out.
  // Smith is used by two individuals and John by an individual and the marriage, which shows
  // whether a shared text is stored once.
  db.individuals = IndividualFile({Individual({{1, 1}, {2, 2}, {8, 3}, {9, 5}}),
                                   Individual({{1, 4}, {24, 6}}, /*deleted=*/true),
                                   Individual({{1, 1}, {22, 2}})});
  db.marriages = MarriageFile({Marriage({{3, 3}, {5, 2}})});
  return db;
}

TEST_F(RebuildTest, PlainRebuildCopiesUsedTextsIntoAFreshTree) {
  Database old_db = SmallDatabase();
  old_db.WriteTo(dir_);
  ASSERT_EQ("", Run());

  std::string names = dir_.ReadFile("NAME2.DAT");
  // Six records of 21 bytes: record 0, NAME as record 1, and the four texts still in use.
  ASSERT_EQ(6u * 21, names.size());
  // Record 0 carries the number of the last record, 5, padded with blanks to the full 21 bytes.
  EXPECT_EQ(" 5         0         ", names.substr(0, 21));
  // Met in the order Smith, John, Ohio, USA: Smith right of NAME, John left
  // of NAME, Ohio left of Smith, USA right of Smith.
  EXPECT_EQ("3|NAME|2", DescribeName(names, 1));
  EXPECT_EQ("4|Smith|5", DescribeName(names, 2));
  EXPECT_EQ("0|John|0", DescribeName(names, 3));
  EXPECT_EQ("0|Ohio|0", DescribeName(names, 4));
  EXPECT_EQ("0|USA|0", DescribeName(names, 5));
  EXPECT_FALSE(dir_.Exists("name2.tmp"));

  std::string individuals = dir_.ReadFile("INDIV2.DAT");
  // The old pointers 1, 2, 3 and 5 become 2, 3, 4 and 5, since NAME takes record 1 and the texts
  // follow in the order they are met. The deleted record keeps 4 and 6, although the new file ends
  // at record 5.
  std::string expected =
      IndividualFile({Individual({{1, 2}, {2, 3}, {8, 4}, {9, 5}}),
                      Individual({{1, 4}, {24, 6}}, true), Individual({{1, 2}, {22, 3}})});
  EXPECT_EQ(expected, individuals);  // record 0, deleted record and carried bytes untouched
  EXPECT_EQ(MarriageFile({Marriage({{3, 4}, {5, 3}})}), dir_.ReadFile("MARR2.DAT"));

  EXPECT_EQ("***    STANDBY   ***", screen_.TrimmedRow(2).substr(24));
  EXPECT_EQ("                   Individual record  RIN #   3", screen_.TrimmedRow(5));
  EXPECT_EQ("                    Marriage record MRIN #    1", screen_.TrimmedRow(9));
  EXPECT_EQ(std::string(30, ' ') + "FINISHED", screen_.TrimmedRow(12));
  // The old file had 6 records and the new one has 5 with NAME counted, so one is reported as
  // deleted.
  EXPECT_EQ("          You deleted    1  records from your NAME2.DAT file.",
            screen_.TrimmedRow(14));
  EXPECT_EQ(std::string(15, ' ') + "Your new files are now ready to use", screen_.TrimmedRow(16));
  EXPECT_EQ("Run VIREZ.EXE to insure they are good before deleting your old files.",
            screen_.TrimmedRow(17));
  EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", screen_.TrimmedRow(19));
}

// NAME counts as a record of the new file, which therefore holds 2 here: NAME and Ohio. Against 1,
// 2 and 5 old records this gives 1 added, 0 added and 3 deleted; no difference at all is worded as
// an addition.
TEST_F(RebuildTest, ReportsTheDifferenceInBothDirections) {
  struct Case {
    int unused_records;  // beside the one text in use
    const char* line;
  } cases[] = {
      {0, "          You added    1  records to your NAME2.DAT file."},
      {1, "          You added    0  records to your NAME2.DAT file."},
      {4, "          You deleted    3  records from your NAME2.DAT file."},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    std::vector<std::string> texts = {"Ohio"};
    for (int i = 0; i < c.unused_records; ++i) texts.push_back("Dead" + std::to_string(i));
    Database db{IndividualFile({Individual({{8, 1}})}), MarriageFile({}),
                NameFile(texts, Padding::kBlanks)};
    db.WriteTo(dir);
    ScreenModel screen;
    PushTorvelOpening(screen, dir.DosPath());
    // The 7 answers the menu, and the line end behind it serves the exit prompt.
    screen.PushLine("7");
    TorvelRun run;
    RunTorvel(run, screen, platform::HostFileSystem());
    // No marriage walk: the report starts on row 8.
    EXPECT_EQ(std::string(30, ' ') + "FINISHED", screen.TrimmedRow(8));
    EXPECT_EQ(c.line, screen.TrimmedRow(10)) << c.unused_records;
    EXPECT_EQ("", screen.TrimmedRow(9));
  }
}

TEST_F(RebuildTest, ALargeDifferenceIsWrittenInFull) {
  // Only record 1 is pointed at, so the new file has 2 records and the difference is 40001 - 2 =
  // 39999, more than a signed 16-bit number can hold.
  std::vector<std::string> texts(40001, "Dead");
  texts[0] = "Used";
  Database db{IndividualFile({Individual({{1, 1}})}), MarriageFile({}),
              NameFile(texts, Padding::kBlanks)};
  db.WriteTo(dir_);
  ASSERT_EQ("", Run());
  // Smaller counts are set right in four columns; this one has five digits and pushes the rest of
  // the line one column on.
  EXPECT_EQ("          You deleted 39999  records from your NAME2.DAT file.",
            screen_.TrimmedRow(10));
}

TEST_F(RebuildTest, AnOldName2TmpIsReplaced) {
  SmallDatabase().WriteTo(dir_);
  // At 1050 bytes the leftover is longer than the 126 bytes of the new file, so old content kept
  // behind the new records would show in the size check below.
  dir_.WriteFile("NAME2.TMP", std::string(21 * 50, 'x'));
  ASSERT_EQ("", Run());
  EXPECT_EQ(6u * 21, dir_.ReadFile("NAME2.DAT").size());
  EXPECT_FALSE(dir_.Exists("NAME2.TMP"));
}

// The record number in the report belongs to the file being read: 9 is the name record that a
// pointer asked for, while 2 is the torn record behind one whole record.
TEST_F(RebuildTest, ABadDatabaseStopsTheRunAndLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    Database db;
    const char* report;  // the start of the run-time error report
  } cases[] = {
      {"pointer beyond NAME2.DAT in the second record",
       {IndividualFile({Individual({{1, 1}}), Individual({{2, 1}, {7, 9}})}), MarriageFile({}),
        NameFile({"Ohio", "Iowa"}, Padding::kBlanks)},
       "Runtime error 100: reading record 9 of "},
      {"partial individual record",
       {IndividualFile({Individual({{1, 1}})}) + TornTail(7), MarriageFile({}),
        NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: reading record 2 of "},
      {"partial marriage record",
       {IndividualFile({Individual({{1, 1}})}), MarriageFile({Marriage({{1, 1}})}) + TornTail(4),
        NameFile({"Ohio"}, Padding::kBlanks)},
       "Runtime error 100: reading record 2 of "},
      {"pointer at a partial name record",
       {IndividualFile({Individual({{1, 1}, {6, 2}})}), MarriageFile({}),
        NameFile({"Ohio"}, Padding::kBlanks) + TornTail(4)},
       "Runtime error 100: reading record 2 of "},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    ScreenModel screen;
    c.db.WriteTo(dir);
    const std::string report = RunIn(dir, screen);
    // Only the start is compared, because the report goes on with a path that differs from one
    // temporary directory to the next.
    EXPECT_EQ(0u, report.find(c.report)) << c.what << ": " << report;
    EXPECT_TRUE(c.db == Database::ReadFrom(dir)) << c.what;
    EXPECT_FALSE(dir.Exists("name2.tmp")) << c.what;
  }
}

// The progress lines show every record: they end on the last record of each
// walk, deleted or not, and on the record where a failure stopped it.
TEST_F(RebuildTest, TheProgressLinesShowTheLastRecordOrTheOneWhereTheWalkStopped) {
  // Individuals 1 to `count` with a good pointer, except at `bad` (a text
  // beyond NAME2.DAT); the last one deleted.
  auto individuals = [](uint32_t count, uint32_t bad) {
    std::vector<std::string> records;
    for (uint32_t n = 1; n <= count; ++n) {
      // Pointer 9 lies beyond the two texts of the name file. Records count from 1, so a `bad` of
      // 0 matches none and gives a file without a fault.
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
      {"torn 401", {individuals(400, 0) + TornTail(7), marriages(9, 0), names}, true, 401, 0},
      {"at marriage 270", {individuals(600, 0), marriages(300, 270), names}, true, 600, 270},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    ScreenModel screen;
    c.db.WriteTo(dir);
    EXPECT_EQ(c.fails, RunIn(dir, screen) != "") << c.what;
    EXPECT_EQ("                   Individual record  RIN #   " + std::to_string(c.rin),
              screen.TrimmedRow(5))
        << c.what;
    // A walk that stops among the individuals never reaches the marriages, so row 9 must then be
    // empty.
    EXPECT_EQ(c.mrin == 0
                  ? ""
                  : "                    Marriage record MRIN #    " + std::to_string(c.mrin),
              screen.TrimmedRow(9))
        << c.what;
  }
}

TEST_F(RebuildTest, MissingMarriageOrNameFileIsARunTimeErrorThatChangesNothing) {
  Database db = SmallDatabase();
  // MARR2.DAT is the file left out; the other two are in place, so the error comes from opening
  // it.
  dir_.WriteFile("INDIV2.DAT", db.individuals);
  dir_.WriteFile("NAME2.DAT", db.names);
  EXPECT_EQ(0u, Run().find("Runtime error 2: opening C:"));
  EXPECT_EQ(db.individuals, dir_.ReadFile("INDIV2.DAT"));
  EXPECT_FALSE(dir_.Exists("name2.tmp"));
}

TEST_F(RebuildTest, QuittingChangesNoFile) {
  for (const char* keys : {"Q", "q"}) {
    ScopedTempDir dir;
    Database db = SmallDatabase();
    db.WriteTo(dir);
    ScreenModel screen;
    PushTorvelOpening(screen, dir.DosPath());
    screen.PushKeys(keys);
    screen.PushLine("");
    TorvelRun run;
    RunTorvel(run, screen, platform::HostFileSystem());
    EXPECT_TRUE(db == Database::ReadFrom(dir));
    EXPECT_FALSE(dir.Exists("name2.tmp"));
    // The menu's prompt is on row 21; two line ends, then the quit line.
    // (Enter at the exit prompt on row 25 then scrolls the screen.)
    const std::string& last = screen.screens_at_reads().back();
    EXPECT_NE(std::string::npos, last.find("\n\n                           User Terminated\n\n"
                                           "                    Press <ENTER> to exit to DOS\n"))
        << keys;
    EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", screen.TrimmedRow(24));
  }
}

TEST_F(RebuildTest, QuittingAtTheWarningEndsWithoutAskingForAPath) {
  ScreenModel screen;
  screen.PushLine("");
  // The keys p, P and x do not end the run; q does, and it is stored as a capital. No path has
  // been read by then, so DataPath stays empty.
  screen.PushKeys("pPxq");
  TorvelRun run;
  RunTorvel(run, screen, platform::HostFileSystem());  // input ends at the exit prompt
  EXPECT_EQ("", run.DataPath);
  EXPECT_EQ('Q', run.QuitAnswer);
  EXPECT_EQ(std::string(27, ' ') + "User Terminated", screen.TrimmedRow(16));
  EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", screen.TrimmedRow(18));
}

TEST_F(RebuildTest, AMissingDirectoryBringsTheOpeningBackWithTheMessageOnRow12) {
  SmallDatabase().WriteTo(dir_);
  ScreenModel screen;
  // The path is typed without a backslash at its end, but the message shows it with one.
  PushTorvelOpening(screen, "C:\\no\\such\\place");
  PushTorvelOpening(screen, dir_.DosPath());
  screen.PushKeys("7");
  screen.PushLine("");
  TorvelRun run;
  RunTorvel(run, screen, platform::HostFileSystem());
  // The screen when the title waits for Enter the second time.
  const std::string& title = screen.screens_at_reads()[3];
  EXPECT_NE(std::string::npos,
            title.find("\n                     Data Files not found in C:\\no\\such\\place\\\n"));
  EXPECT_NE(std::string::npos, title.find("                                   TORVEL\n"));
  EXPECT_EQ(std::string(30, ' ') + "FINISHED", screen.TrimmedRow(12));
}

}  // namespace
}  // namespace torvel
