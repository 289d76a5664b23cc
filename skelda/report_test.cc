/*
 * Drives the report with a modelled screen, a recording printer and a real skelda.dat, and
 * compares what each of them receives. Apart from PlaceLines, which builds fresh outputs for each
 * case, the tests go through the ReportTest fixture: Start opens the outputs, Put or PutTown sends
 * events, and the expectations read the screen's rows, waits and key reads, the printer's bytes or
 * DiskBytes. Expected lines and pages are spelled out here and not taken from the report's own
 * constants, so a change of layout shows as a failure.
 */
#include "skelda/report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"

namespace skelda {
namespace {

using testsupport::PadRight;

// 81 characters, one more than a screen row holds, so the screen checks compare only the first 80.
const std::string kHeader =
    "level1           level2           level3           level4         event rmrin    ";
const std::string kRuleLine = std::string(78, '=') + "   ";

// A level left as an empty string becomes a column without a text; four of them make an event that
// is not listed.
struct Event {
  std::string levels[4];
  std::string code = "bir";
  char letter = 'R';
  uint32_t number = 1;
};

// The columns live only for this call, which is enough because PutEvent copies their texts into
// the line before it returns.
void PutEventOf(ReportState& report, const Event& e) {
  PlaceColumn columns[4];
  EventPlaces levels;
  for (int i = 0; i < 4; ++i) {
    columns[i] = PlaceColumnOf(e.levels[i]);
    levels[i] = &columns[i];
  }
  PutEvent(report, levels, e.code, e.letter, e.number);
}

// A report with a screen model, a recording printer and skelda.dat in a temp directory.
class ReportTest : public ::testing::Test {
 protected:
  // May be called again within a test: StartReport then sets the counters back and prints a new
  // page 1.
  void Start(char printer, char speed, char disk) {
    disk_file_ = disk == 'Y' ? platform::HostFileSystem().Create(dir_.DosPath() + "skelda.dat",
                                                                 kPlaceLineSize)
                             : nullptr;
    StartReport(report_, ReportChoices{printer, speed, disk}, disk_file_.get());
  }
  void Put(const Event& e) { PutEventOf(report_, e); }
  // A birth of RIN `rin` in the town "Town<rin>".
  void PutTown(uint32_t rin) {
    Put(Event{{"Town" + std::to_string(rin), "", "", ""}, "bir", 'R', rin});
  }
  // Lines wait in memory until 4096 have gathered, so FinishReport has to hand them over before
  // the flush and the read. A second call finds none waiting and reads the same bytes.
  std::string DiskBytes() {
    FinishReport(report_);
    if (disk_file_) disk_file_->Flush();
    return dir_.ReadFile("skelda.dat");
  }

  platform::ScopedTempDir dir_;
  platform::ScreenModel screen_;
  testsupport::RecordingPrinter printer_;
  std::unique_ptr<platform::RecordFile> disk_file_;
  // Declared last and so destroyed first: its destructor may still write waiting lines to
  // disk_file_, which has to be there, as has the directory it lies in.
  ReportState report_{screen_, printer_};
};

TEST_F(ReportTest, PlaceLines) {
  struct Case {
    const char* name;
    Event event;
    std::string line;  // all 81 bytes; empty when no line is due
  } cases[] = {
      {"Ohio, USA birth of RIN 12",
       {{"", "", "Ohio", "USA"}, "bir", 'R', 12},
       std::string(34, ' ') + "Ohio             " + "USA              " + "bir" + "  R12   " +
           "\r\n"},
      {"marriage",
       {{"Salt Lake City", "Salt Lake", "Utah", "USA"}, "mar", 'M', 7},
       PadRight("Salt Lake City", 17) + PadRight("Salt Lake", 17) + PadRight("Utah", 17) +
           PadRight("USA", 17) + "mar  M7    \r\n"},
      {"16-character level text",
       {{"Westmoreland Twp", "Kent", "", ""}, "chr", 'R', 3},
       "Westmoreland Twp Kent" + std::string(47, ' ') + "chr  R3    \r\n"},
      {"five-digit RIN fills the field",
       {{"", "", "", "England"}, "dea", 'R', 54321},
       std::string(51, ' ') + PadRight("England", 17) + "dea  R54321\r\n"},
      {"six-digit RIN keeps five digits",
       {{"", "", "", "England"}, "bur", 'R', 123456},
       std::string(51, ' ') + PadRight("England", 17) + "bur  R12345\r\n"},
      {"four empty levels give no line", {{"", "", "", ""}, "bir", 'R', 5}, ""},
      {"a text of blanks counts as used",
       {{"", "   ", "", ""}, "mar", 'M', 65535},
       std::string(68, ' ') + "mar  M65535\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedTempDir dir;
    platform::ScreenModel screen;
    testsupport::RecordingPrinter printer;
    auto disk = platform::HostFileSystem().Create(dir.DosPath() + "skelda.dat", kPlaceLineSize);
    ReportState report(screen, printer);
    // Printer, fast screen and disk together send one event to all three outputs, with no wait and
    // no pause.
    StartReport(report, ReportChoices{'Y', 'F', 'Y'}, disk.get());
    // Holds the header of page 1 alone, as no event has been put yet.
    const std::string page_header = printer.bytes;
    PutEventOf(report, c.event);
    // Checks the case itself: a miscounted blank in an expected line stops the test here.
    ASSERT_TRUE(c.line.empty() || c.line.size() == 81u);
    FinishReport(report);
    disk->Flush();
    EXPECT_EQ(c.line, dir.ReadFile("skelda.dat"));
    std::string shown = c.line.substr(0, c.line.empty() ? 0 : 79);
    EXPECT_EQ(page_header + shown + (c.line.empty() ? "" : "\r\n"), printer.bytes);
    // Row 4 is the first of the window. For an event without a line both sides are empty, so this
    // says nothing about the row.
    EXPECT_EQ(shown, screen.Row(4).substr(0, shown.size()));
    // The count starts at 1, so one listed line makes it 2 and an unlisted event leaves it.
    EXPECT_EQ(c.line.empty() ? 1 : 2, report.screen_line_count);
  }
}

TEST_F(ReportTest, FrameWithoutPrinter) {
  Start('N', ' ', 'N');
  EXPECT_EQ("                        PLACE NAME LEVELS", screen_.TrimmedRow(1));
  EXPECT_EQ(kHeader.substr(0, 80), screen_.Row(2));
  // The rule is 78 signs and three blanks, and the blanks go with the trimming.
  EXPECT_EQ(std::string(78, '='), screen_.TrimmedRow(3));
  EXPECT_EQ(std::string(78, '='), screen_.TrimmedRow(23));
  EXPECT_EQ("    Press any key to continue...", screen_.TrimmedRow(24));
  EXPECT_EQ("", printer_.bytes);
  // The table starts at the top left of its window.
  EXPECT_EQ(1, screen_.grid().cursor_column());
  EXPECT_EQ(4, screen_.grid().cursor_row());
  EXPECT_EQ(4, screen_.grid().window_top());
  EXPECT_EQ(22, screen_.grid().window_bottom());
}

TEST_F(ReportTest, FrameWithPrinterStaysWhileTheTableScrolls) {
  Start('Y', 'S', 'N');
  const std::string hint = "   Press <PAUSE> to stop scrolling,  Press any key to continue...";
  EXPECT_EQ(hint, screen_.TrimmedRow(24));
  // Each line end moves the cursor on, so 30 lines need 31 rows; with 19 in the window, the first
  // 12 scroll away.
  for (uint32_t rin = 1; rin <= 30; ++rin) PutTown(rin);
  EXPECT_EQ("                        PLACE NAME LEVELS", screen_.TrimmedRow(1));
  EXPECT_EQ(kHeader.substr(0, 80), screen_.Row(2));
  EXPECT_EQ(std::string(78, '='), screen_.TrimmedRow(3));
  EXPECT_EQ(std::string(78, '='), screen_.TrimmedRow(23));
  EXPECT_EQ(hint, screen_.TrimmedRow(24));
  // 19 window rows, the last one left empty by the line end of line 30.
  EXPECT_EQ("Town13", screen_.TrimmedRow(4).substr(0, 6));
  EXPECT_EQ("Town30", screen_.TrimmedRow(21).substr(0, 6));
  EXPECT_EQ("", screen_.TrimmedRow(22));
  // Printing never stops for a key, and the slow screen holds each line.
  EXPECT_EQ(0u, screen_.reads());
  EXPECT_EQ(std::vector<int>(30, 300), screen_.waits());
}

TEST_F(ReportTest, FastScreenDoesNotWait) {
  Start('Y', 'F', 'N');
  // 20 lines are more than the 17 that would bring a pause without the printer.
  for (uint32_t rin = 1; rin <= 20; ++rin) PutTown(rin);
  EXPECT_TRUE(screen_.waits().empty());
  EXPECT_EQ(0u, screen_.reads());
}

TEST_F(ReportTest, PausesAfterSeventeenLinesWithoutPrinter) {
  Start('N', ' ', 'N');
  // Two keys are ready, so a second, unwanted pause would show as a key used up and not as a read
  // without input.
  screen_.PushKeys("xy");
  for (uint32_t rin = 1; rin <= 18; ++rin) {
    PutTown(rin);
    // Events without places show nothing and do not count towards the pause.
    Put(Event{{"", "", "", ""}, "chr", 'R', rin});
  }
  // Has to hold before the first saved screen is looked up below.
  ASSERT_EQ(1u, screen_.reads());
  const std::string& at_pause = screen_.screens_at_reads()[0];
  EXPECT_NE(std::string::npos, at_pause.find("Town17 ")) << at_pause;
  EXPECT_EQ(std::string::npos, at_pause.find("Town18 ")) << at_pause;
  EXPECT_EQ("Town18", screen_.TrimmedRow(21).substr(0, 6));
  EXPECT_EQ(1u, screen_.keys_left());
  EXPECT_TRUE(screen_.waits().empty());
  for (uint32_t rin = 19; rin <= 33; ++rin) PutTown(rin);
  EXPECT_EQ(1u, screen_.reads());
  PutTown(34);
  EXPECT_EQ(2u, screen_.reads());
}

TEST_F(ReportTest, PrinterPagesHoldFiftyFiveLines) {
  Start('Y', 'F', 'Y');
  auto page_header = [](int page) {
    return "\r\npage " + std::to_string(page) + "                     PLACE NAME LEVELS\r\n\r\n" +
           kHeader + "\r\n" + kRuleLine + "\r\n";
  };
  std::string expected = page_header(1);
  std::string disk;
  for (uint32_t rin = 1; rin <= 56; ++rin) {
    PutTown(rin);
    // Levels 2 to 4 are empty, so padding the town to 68 characters covers all four level columns.
    std::string line = PadRight("Town" + std::to_string(rin), 68) + "bir" +
                       PadRight("  R" + std::to_string(rin), 8);
    expected += line + "\r\n";
    disk += line + "\r\n";
    if (rin == 55) expected += "\x0C\r\n" + page_header(2);
  }
  EXPECT_EQ(expected, printer_.bytes);
  // skelda.dat has neither headers nor page breaks.
  EXPECT_EQ(disk, DiskBytes());
  EXPECT_EQ(56u * 81, DiskBytes().size());
  // page_number is that of the next header, and pages 1 and 2 are out.
  EXPECT_EQ(3u, report_.page_number);
}

// The form feed and the header of a page come just before its first line,
// so a report that fills its last page exactly ends with that page's last
// line.
TEST_F(ReportTest, PrinterNeverEndsWithAnEmptyPage) {
  auto page_header = [](int page) {
    return "\r\npage " + std::to_string(page) + "                     PLACE NAME LEVELS\r\n\r\n" +
           kHeader + "\r\n" + kRuleLine + "\r\n";
  };
  // No line at all, then one short of a full page, exactly full and one over, and the last two
  // again for page 2.
  for (uint32_t lines : {0u, 1u, 54u, 55u, 56u, 110u, 111u}) {
    SCOPED_TRACE(lines);
    // Cleared before Start, which prints the header of page 1 at once.
    printer_.bytes.clear();
    Start('Y', 'F', 'N');
    std::string expected = page_header(1);
    for (uint32_t rin = 1; rin <= lines; ++rin) {
      if (rin % 55 == 1 && rin > 1) expected += "\x0C\r\n" + page_header(rin / 55 + 1);
      PutTown(rin);
      // An event without a place prints nothing, not even a new page.
      Put(Event{{"", "", "", ""}, "dea", 'R', rin});
      expected += PadRight("Town" + std::to_string(rin), 68) + "bir" +
                  PadRight("  R" + std::to_string(rin), 8) + "\r\n";
    }
    EXPECT_EQ(expected, printer_.bytes);
  }
}

}  // namespace
}  // namespace skelda
