#include "skelda/skelda.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "skelda/report.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"

namespace skelda {
namespace {

using testsupport::PadRight;

using paf::IndividualPlaceSlot;
using paf::kBirth;
using paf::kBurial;
using paf::kDeath;

// A screen model that keeps the screen as it stood when SKELDA waited for the
// key that ends it (that key is never read, so no read shows this screen).
class ExitWatchingScreen : public platform::ScreenModel {
 public:
  bool KeyPressed() override {
    at_exit = Text();
    return true;
  }
  std::string at_exit;
};

std::string Row(const std::string& screen, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// Screen row `row` of a Text() screen, all 80 columns.
std::string FullRow(const std::string& screen, int row) { return PadRight(Row(screen, row), 80); }

// A whole 81-byte table line.
std::string Line(const std::string& l1, const std::string& l2, const std::string& l3,
                 const std::string& l4, const std::string& event, const std::string& record) {
  return PadRight(l1, 17) + PadRight(l2, 17) + PadRight(l3, 17) + PadRight(l4, 17) + event +
         PadRight("  " + record, 8) + "\r\n";
}

class SkeldaTest : public ::testing::Test {
 protected:
  // Types the data path, then `keys`, and runs SKELDA to its end.
  void Run(const std::string& keys) {
    screen_.PushLine(dir_.DosPath());
    screen_.PushKeys(keys);
    RunSkelda(screen_, platform::HostFileSystem(), printer_);
  }

  platform::ScopedTempDir dir_;
  // Names padded with 0s: the text of a level ends where the name ends.
  testsupport::DatabaseBuilder db_{testsupport::Padding::kZeros};
  ExitWatchingScreen screen_;
  testsupport::RecordingPrinter printer_;
};

TEST_F(SkeldaTest, ListsLiveIndividualsThenLiveMarriages) {
  paf::NamePointer ohio = db_.AddName("Ohio");
  paf::NamePointer usa = db_.AddName("USA");
  paf::NamePointer utah = db_.AddName("Utah");
  db_.AddIndividual(
      {{IndividualPlaceSlot(kBirth, 3), ohio}, {IndividualPlaceSlot(kBirth, 4), usa}});
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 3), ohio}}, /*deleted=*/true);
  db_.AddIndividual({{1, ohio}, {22, usa}});  // name slots are not places
  db_.AddIndividual({{IndividualPlaceSlot(kDeath, 3), utah}});
  // Marriage slot 5 is no place: a pointer there beyond NAME2.DAT is never read.
  db_.AddMarriage({{4, usa}, {5, 999}});
  db_.AddMarriage({});
  db_.AddMarriage({{3, utah}}, /*deleted=*/true);
  db_.WriteTo(dir_);
  const std::string indiv = dir_.ReadFile("INDIV2.DAT");

  Run("NY");

  EXPECT_EQ(Line("", "", "Ohio", "USA", "bir", "R1") + Line("", "", "Utah", "", "dea", "R4") +
                Line("", "", "", "USA", "mar", "M1"),
            dir_.ReadFile("skelda.dat"));
  EXPECT_EQ(243u, dir_.ReadFile("skelda.dat").size());
  EXPECT_EQ("", printer_.bytes);
  EXPECT_EQ(0u, screen_.keys_left());
  EXPECT_EQ("Press any key to exit to DOS......", Row(screen_.at_exit, 24));
  EXPECT_EQ(Line("", "", "Utah", "", "dea", "R4").substr(0, 79),
            FullRow(screen_.at_exit, 5).substr(0, 79));
  EXPECT_EQ(std::string(25, '\n'), screen_.Text());
  // The PAF files are only read.
  EXPECT_EQ(indiv, dir_.ReadFile("INDIV2.DAT"));
}

// A deleted record is not looked at beyond its mark: pointers past the end of
// NAME2.DAT, which a live record stops the report with, give nothing.
TEST_F(SkeldaTest, DeletedRecordsAreNotListedWhereverTheyPoint) {
  paf::NamePointer ohio = db_.AddName("Ohio");
  paf::NamePointer usa = db_.AddName("USA");
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 3), ohio},
                     {IndividualPlaceSlot(kBirth, 4), 50},
                     {IndividualPlaceSlot(kBurial, 2), 65535}},
                    /*deleted=*/true);
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 4), usa}});
  db_.AddMarriage({{1, 3}, {3, ohio}}, /*deleted=*/true);
  db_.AddMarriage({{3, ohio}});
  db_.WriteTo(dir_);

  Run("NY");

  EXPECT_EQ(Line("", "", "", "USA", "bir", "R2") + Line("", "", "Ohio", "", "mar", "M2"),
            dir_.ReadFile("skelda.dat"));
}

TEST_F(SkeldaTest, AMarriageFileWithoutRecordsEndsNormally) {
  db_.AddIndividual({{IndividualPlaceSlot(kBurial, 1), db_.AddName("Leeds")}});
  db_.WriteTo(dir_);
  dir_.WriteFile("MARR2.DAT", "");

  Run("nn");

  EXPECT_FALSE(dir_.Exists("skelda.dat"));
  EXPECT_EQ(Line("Leeds", "", "", "", "bur", "R1").substr(0, 79),
            FullRow(screen_.at_exit, 4).substr(0, 79));
  EXPECT_EQ("", Row(screen_.at_exit, 5));
}

TEST_F(SkeldaTest, ADotComesBeforeTheLinesOfEveryHundredthRecord) {
  paf::NamePointer usa = db_.AddName("USA");
  for (int rin = 1; rin < 99; ++rin) db_.AddIndividual({});
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 4), usa}});
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 4), usa}});
  for (int mrin = 1; mrin < 100; ++mrin) db_.AddMarriage({});
  db_.AddMarriage({{4, usa}});
  // The dots count records: a deleted one gets its dot, and no line.
  for (int mrin = 101; mrin < 200; ++mrin) db_.AddMarriage({});
  db_.AddMarriage({{4, usa}}, /*deleted=*/true);
  db_.WriteTo(dir_);

  Run("NY");

  // The dot stays where the cursor was, and the line follows it; a line of
  // 79 characters behind the dot fills the row, so the line end skips one.
  EXPECT_EQ(Line("", "", "", "USA", "bir", "R99").substr(0, 79),
            FullRow(screen_.at_exit, 4).substr(0, 79));
  EXPECT_EQ(std::string(".").append(Line("", "", "", "USA", "bir", "R100"), 0, 79),
            FullRow(screen_.at_exit, 5));
  EXPECT_EQ("", Row(screen_.at_exit, 6));
  EXPECT_EQ(std::string(".").append(Line("", "", "", "USA", "mar", "M100"), 0, 79),
            FullRow(screen_.at_exit, 7));
  EXPECT_EQ(".", Row(screen_.at_exit, 9));
  // skelda.dat gets the lines without the dots.
  EXPECT_EQ(Line("", "", "", "USA", "bir", "R99") + Line("", "", "", "USA", "bir", "R100") +
                Line("", "", "", "USA", "mar", "M100"),
            dir_.ReadFile("skelda.dat"));
}

TEST_F(SkeldaTest, PrinterOutputAsksForTheScreenSpeed) {
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 4), db_.AddName("USA")}});
  db_.WriteTo(dir_);

  Run("yxsn");

  // Reads: the path, 'y', 'x' (ignored), 's', 'n'.
  ASSERT_EQ(5u, screen_.reads());
  const std::string& speed = screen_.screens_at_reads()[2];
  EXPECT_EQ(std::string(13, ' ') + "Do you want a printer output ? [Y/N]", Row(speed, 4));
  EXPECT_EQ(std::string(9, ' ') + "Display is defaulted to slow screen while printing.",
            Row(speed, 6));
  EXPECT_EQ(std::string(9, ' ') + "Do you want the <S>low screen or <F>ast screen ?",
            Row(speed, 7));
  EXPECT_EQ(std::string(13, ' ') + "Do you want to save to a disk file ? [Y/N]",
            Row(screen_.screens_at_reads()[4], 4));
  EXPECT_EQ(0u, printer_.bytes.find("\r\npage 1 "));
  EXPECT_NE(std::string::npos, printer_.bytes.find("USA"));
  EXPECT_EQ(std::vector<int>{300}, screen_.waits());
  EXPECT_FALSE(dir_.Exists("skelda.dat"));
}

TEST_F(SkeldaTest, NoPrinterNeverShowsTheSpeedQuestion) {
  db_.AddIndividual({{IndividualPlaceSlot(kBirth, 4), db_.AddName("USA")}});
  db_.WriteTo(dir_);

  Run("sfNsfN");

  ASSERT_EQ(7u, screen_.reads());
  for (const std::string& screen : screen_.screens_at_reads()) {
    EXPECT_EQ(std::string::npos, screen.find("slow screen")) << screen;
  }
  EXPECT_EQ(std::string::npos, screen_.at_exit.find("slow screen"));
  EXPECT_TRUE(screen_.waits().empty());
}

TEST(SkeldaPathTest, NormalisesTheTypedPath) {
  struct Case {
    const char* typed;
    const char* path;
  } cases[] = {
      {"C:", "C:"},     {"", ""},     {"C:\\PAF", "C:\\PAF\\"}, {"C:\\PAF\\", "C:\\PAF\\"},
      {"PAF", "PAF\\"}, {"\\", "\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, NormaliseDataPath(c.typed)) << c.typed;
}

TEST(SkeldaPathTest, AWrongPathAsksAgainOrAborts) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db{testsupport::Padding::kZeros};
  db.AddIndividual({{IndividualPlaceSlot(kBirth, 4), db.AddName("USA")}});
  db.WriteTo(dir);
  std::string typed = dir.DosPath();
  typed.pop_back();  // SKELDA adds the backslash

  ExitWatchingScreen screen;
  testsupport::RecordingPrinter printer;
  screen.PushLine("C:\\nope");
  screen.PushKeys("x1r");
  screen.PushLine("nowhere");
  screen.PushKeys("qa");
  RunSkelda(screen, platform::HostFileSystem(), printer);

  // Reads: the path, 'x', '1', 'r', the path, 'q', 'a'.
  ASSERT_EQ(7u, screen.reads());
  const auto& at = screen.screens_at_reads();
  EXPECT_EQ(std::string(31, ' ') + "SKELDA", Row(at[0], 4));
  EXPECT_EQ(std::string(25, ' ') + "Version 1.2, 23 Feb 1994", Row(at[0], 5));
  EXPECT_EQ(std::string(9, ' ') + "Produces tabular display of places of Birth, Christening,",
            Row(at[0], 8));
  EXPECT_EQ(std::string(10, ' ') + "Death, and Burial in levels 3 and 4 of PAF data files.",
            Row(at[0], 9));
  EXPECT_EQ(std::string(11, ' ') + "Enter drive:\\path of your PAF data files :", Row(at[0], 12));
  const std::string not_found =
      std::string(9, ' ') + "PAF data files not found in C:\\nope\\   <R>e-enter or <A>bort ?";
  EXPECT_EQ(not_found, Row(at[1], 14));
  EXPECT_EQ(not_found, Row(at[3], 14));  // ignored keys leave it
  // 'r' wipes the message and the earlier answer.
  EXPECT_EQ("", Row(at[4], 14));
  EXPECT_EQ("", Row(at[4], 15));
  EXPECT_EQ(std::string(11, ' ') + "Enter drive:\\path of your PAF data files :", Row(at[4], 12));
  EXPECT_EQ(std::string(9, ' ') + "PAF data files not found in nowhere\\   <R>e-enter or <A>bort ?",
            Row(at[5], 14));
  // 'a' goes straight to the exit prompt; nothing is opened or created.
  EXPECT_EQ("Press any key to exit to DOS......", Row(screen.at_exit, 24));
  EXPECT_EQ(0u, screen.keys_left());
  EXPECT_EQ(std::string(25, '\n'), screen.Text());

  // A path typed without the closing backslash finds the files.
  ExitWatchingScreen second;
  second.PushLine("nowhere");
  second.PushKeys("R");
  second.PushLine(typed);
  second.PushKeys("NY");
  RunSkelda(second, platform::HostFileSystem(), printer);
  EXPECT_EQ(Line("", "", "", "USA", "bir", "R1"), dir.ReadFile("skelda.dat"));
}

TEST(SkeldaFailureTest, RunTimeErrorsKeepWhatSkeldaDatHolds) {
  struct Case {
    const char* name;
    std::function<void(testsupport::DatabaseBuilder&)> spoil;
    const char* removed;  // a file taken away, or null
    int error;
    std::string kept;  // skelda.dat afterwards; "-" when it was never created
  };
  const std::string first = Line("", "", "", "USA", "bir", "R1");
  const Case cases[] = {
      {"live individual points past NAME2.DAT",
       [](testsupport::DatabaseBuilder& db) {
         db.AddIndividual({{IndividualPlaceSlot(kDeath, 2), 3}});
       },
       nullptr, platform::kDiskReadError, first},
      {"live marriage points past NAME2.DAT",
       [](testsupport::DatabaseBuilder& db) {
         db.AddMarriage({{2, 40}});
       },
       nullptr, platform::kDiskReadError, first},
      {"INDIV2.DAT ends in a partial record",
       [](testsupport::DatabaseBuilder& db) { db.files().individuals += testsupport::TornTail(7); },
       nullptr, platform::kDiskReadError, first},
      {"MARR2.DAT missing", [](testsupport::DatabaseBuilder&) {}, "MARR2.DAT",
       platform::kFileNotFound, "-"},
      {"NAME2.DAT missing", [](testsupport::DatabaseBuilder&) {}, "NAME2.DAT",
       platform::kFileNotFound, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedTempDir dir;
    testsupport::DatabaseBuilder db{testsupport::Padding::kZeros};
    db.AddName("USA");
    db.AddName("Ohio");
    db.AddIndividual({{IndividualPlaceSlot(kBirth, 4), 1}});
    c.spoil(db);
    db.WriteTo(dir);
    if (c.removed != nullptr) std::remove((dir.path() + c.removed).c_str());
    platform::ScreenModel screen;
    testsupport::RecordingPrinter printer;
    screen.PushLine(dir.DosPath());
    screen.PushKeys("NY");
    try {
      RunSkelda(screen, platform::HostFileSystem(), printer);
      ADD_FAILURE() << "no run-time error";
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(c.error, failure.error().number) << failure.what();
    }
    if (c.kept == "-") {
      EXPECT_FALSE(dir.Exists("skelda.dat"));
    } else {
      EXPECT_EQ(c.kept, dir.ReadFile("skelda.dat"));
    }
  }
}

// skelda.dat is written in blocks of lines: a long report arrives whole, and
// a block that fails to be written (a full disk) stops the run with a report
// naming the file, after the blocks before it.
TEST(SkeldaDiskFileTest, ALongReportArrivesWholeAndAFailedWriteIsARunTimeError) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db{testsupport::Padding::kZeros};
  const paf::NamePointer usa = db.AddName("USA");
  const int individuals = 2 * static_cast<int>(kDiskLinesPerWrite) + 10;
  std::string all;
  for (int i = 1; i <= individuals; ++i) {
    db.AddIndividual({{IndividualPlaceSlot(kBurial, 4), usa}});
    all += Line("", "", "", "USA", "bur", std::string(1, 'R').append(std::to_string(i)));
  }
  db.WriteTo(dir);
  const std::string keys = std::string(individuals / 17 + 2, ' ');

  platform::FaultFileSystem files(platform::HostFileSystem());
  {
    ExitWatchingScreen screen;
    testsupport::RecordingPrinter printer;
    screen.PushLine(dir.DosPath());
    screen.PushKeys("NY" + keys);
    RunSkelda(screen, files, printer);
  }
  EXPECT_EQ(all, dir.ReadFile("skelda.dat"));
  EXPECT_FALSE(dir.Exists("skelda.tmp"));
  // The numbers of the calls that write the report, as skelda.tmp until it
  // takes the name skelda.dat.
  std::vector<uint64_t> disk_writes;
  for (std::size_t i = 0; i < files.log().size(); ++i) {
    if (files.log()[i].rfind("write " + dir.DosPath() + "skelda.tmp", 0) == 0) {
      disk_writes.push_back(i + 1);
    }
  }
  ASSERT_EQ(3u, disk_writes.size());

  for (std::size_t failed = 0; failed < disk_writes.size(); ++failed) {
    SCOPED_TRACE(failed);
    platform::FaultFileSystem failing(platform::HostFileSystem());
    failing.FailCall(disk_writes[failed]);
    ExitWatchingScreen screen;
    testsupport::RecordingPrinter printer;
    screen.PushLine(dir.DosPath());
    screen.PushKeys("NY" + keys);
    try {
      RunSkelda(screen, failing, printer);
      ADD_FAILURE() << "no run-time error";
    } catch (const platform::Failure& failure) {
      EXPECT_EQ(platform::kDiskFull, failure.error().number) << failure.what();
      EXPECT_EQ(dir.DosPath() + "skelda.tmp", failure.error().file) << failure.what();
    }
    EXPECT_EQ(all.substr(0, failed * kDiskLinesPerWrite * kPlaceLineSize),
              dir.ReadFile("skelda.dat"));
    EXPECT_FALSE(dir.Exists("skelda.tmp"));
  }
}

// Piped input that ends at a pause ends the run there; skelda.dat holds the
// lines listed up to it, as after a run-time error.
TEST(SkeldaDiskFileTest, InputThatEndsKeepsTheLinesListed) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db{testsupport::Padding::kZeros};
  const paf::NamePointer usa = db.AddName("USA");
  std::string all;
  for (int i = 1; i <= 40; ++i) {
    db.AddIndividual({{IndividualPlaceSlot(kBurial, 4), usa}});
    all += Line("", "", "", "USA", "bur", std::string(1, 'R').append(std::to_string(i)));
  }
  db.WriteTo(dir);
  platform::ScreenModel screen;
  testsupport::RecordingPrinter printer;
  screen.PushLine(dir.DosPath());
  screen.PushKeys("NY");
  EXPECT_THROW(RunSkelda(screen, platform::HostFileSystem(), printer), platform::InputEnded);
  // The 17th line waits on the screen for the key before it goes to the disk.
  EXPECT_EQ(all.substr(0, 16 * kPlaceLineSize), dir.ReadFile("skelda.dat"));
  EXPECT_FALSE(dir.Exists("skelda.tmp"));
}

}  // namespace
}  // namespace skelda
