// The place table: one line per event with a place, sent in step to the
// screen window, the printer and skelda.dat.
//
// PlaceLine, 81 bytes (offsets from 0):
//
//   0         17        34        51        68  71        79 80
//   +---------+---------+---------+---------+---+---------+--+--+
//   | level 1 | level 2 | level 3 | level 4 |evt| "  R123"|CR|LF|
//   +---------+---------+---------+---------+---+---------+--+--+
//
// Each level column is 17 bytes, its text (at most 16 characters) left-aligned
// and blank-padded; the record field is two blanks, 'R' or 'M' and the number,
// blank-padded and cut to 8 bytes. skelda.dat holds used lines whole, one per
// 81-byte record, so it reads as a text file of 79-character lines.
#ifndef SKELDA_REPORT_H_
#define SKELDA_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace skelda {

constexpr std::size_t kPlaceLineSize = 81;
constexpr std::size_t kLevelColumnWidth = 17;
constexpr std::size_t kLevelTextWidth = 16;  // a column's blank follows
constexpr std::size_t kEventCodeOffset = 68;
constexpr std::size_t kRecordFieldOffset = 71;
constexpr std::size_t kRecordFieldWidth = 8;
constexpr std::size_t kLineEndOffset = 79;
constexpr std::size_t kShownLineSize = 79;  // what the screen and the printer get
static_assert(4 * kLevelColumnWidth == kEventCodeOffset);
static_assert(kLevelTextWidth < kLevelColumnWidth);
static_assert(kRecordFieldOffset + kRecordFieldWidth == kLineEndOffset);
static_assert(kLineEndOffset + 2 == kPlaceLineSize);

using PlaceLine = std::array<uint8_t, kPlaceLineSize>;

// Both 81 characters.
constexpr std::string_view kColumnHeader =
    "level1           level2           level3           level4         event rmrin    ";
constexpr std::string_view kRule =
    "=============================================================================="
    "   ";
static_assert(kColumnHeader.size() == kPlaceLineSize);
static_assert(kRule.size() == kPlaceLineSize);

// The window the table scrolls in, between the frame's rows 1-3 and 23-24.
constexpr int kWindowTop = 4;
constexpr int kWindowBottom = 22;

// Without the printer the table stops for a key after this many lines.
constexpr int kLinesPerPause = 17;
// A printed page: 5 header lines and 55 table lines.
constexpr int kPrintedLinesPerPage = 60;
constexpr int kPageHeaderLines = 5;
// How long each screen line stays with the slow screen while printing.
constexpr int kSlowScreenWaitMs = 300;

// The user's output answers, upper-cased.
struct ReportChoices {
  char printer = 'N';  // 'Y' or 'N'
  char speed = ' ';    // 'S' or 'F' when printing, else neither
  char disk = 'N';     // 'Y' or 'N'
};

constexpr PlaceLine BlankPlaceLine() {
  PlaceLine blank{};
  blank.fill(' ');
  return blank;
}

// A place level as its column shows it: the text, blank-padded (the name
// file holds at most 16 characters), and whether the level has a text at
// all; a text of blanks is one.
struct PlaceColumn {
  std::array<uint8_t, kLevelTextWidth> shown;
  bool has_text;
};

// The column of the place level with text `text`; more than 16 characters
// are cut.
PlaceColumn PlaceColumnOf(std::string_view text);

// skelda.dat takes its lines in blocks of this many: 81 pages of 4 KB, for
// the system writes whole pages fastest.
constexpr std::size_t kDiskLinesPerWrite = 4096;

// The report's state from StartReport to the end of the run.
struct ReportState {
  ReportState(platform::Console& console, platform::Printer& printer)
      : console(console), printer(printer) {}
  ReportState(const ReportState&) = delete;
  ReportState& operator=(const ReportState&) = delete;
  // A run that stops with a failure still leaves in skelda.dat the lines it
  // made; the file must outlive this.
  ~ReportState();

  platform::Console& console;
  platform::Printer& printer;
  ReportChoices choices;
  platform::RecordFile* disk_file = nullptr;  // skelda.dat when the user asked for it

  int screen_line_count = 1;        // lines since the last pause, plus 1
  int printed_line_count = 5;       // lines on the current page, header included
  uint32_t page_number = 1;         // of the next page header
  uint64_t disk_record_number = 0;  // of the next line for skelda.dat
  // The last lines for skelda.dat, not yet written.
  std::vector<uint8_t> disk_lines;
  std::size_t disk_lines_waiting = 0;

  PlaceLine line = BlankPlaceLine();
};

// Sets the counters, prints the first page header when printing, draws the
// screen frame and confines the screen to the table's window. `disk_file` is
// the open, empty skelda.dat when choices.disk is 'Y', else null.
void StartReport(ReportState& report, const ReportChoices& choices,
                 platform::RecordFile* disk_file);

// Writes to skelda.dat the lines that wait for it, before it is closed.
void FinishReport(ReportState& report);

// The place levels 1 to 4 of an event.
using EventPlaces = std::array<const PlaceColumn*, 4>;

// Makes the line of an event and sends it, when any level has a text, to the
// screen, the printer and skelda.dat as chosen.
void PutEvent(ReportState& report, const EventPlaces& levels, std::string_view event_code,
              char record_letter, uint32_t record_number);

}  // namespace skelda

#endif  // SKELDA_REPORT_H_
