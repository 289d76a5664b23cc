#include "skelda/report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "platform/error.h"

namespace skelda {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed = '\x0C';

constexpr std::string_view kFrameTitle = "                        PLACE NAME LEVELS";
constexpr std::string_view kPauseHint = "    Press any key to continue...";
constexpr std::string_view kPrintingHint =
    "   Press <PAUSE> to stop scrolling,  Press any key to continue...";

// For header texts, which hold no line end; a table line carries its own and is written without
// this.
void PrintLine(ReportState& report, std::string_view text) {
  report.printer.Write(text);
  report.printer.Write(kLineEnd);
}

// The five header lines of page `page`.
void PrintPageHeader(ReportState& report, uint32_t page) {
  PrintLine(report, "");
  PrintLine(report, "page " + std::to_string(page) + "                     PLACE NAME LEVELS");
  PrintLine(report, "");
  PrintLine(report, kColumnHeader);
  PrintLine(report, kRule);
}

// Leaves out the CR and LF at bytes 79 and 80, because the console ends the line itself. The view
// points into `line` and is good only as long as those bytes are.
std::string_view Shown(const uint8_t* line) {
  return std::string_view(reinterpret_cast<const char*>(line), kShownLineSize);
}

void PutRecordField(uint8_t* line, char record_letter, uint32_t record_number) {
  // Ten digits hold the largest uint32_t, 4294967295, so to_chars cannot run out of room.
  char digits[10];
  char* end = std::to_chars(std::begin(digits), std::end(digits), record_number).ptr;
  uint8_t* field = line + kRecordFieldOffset;
  // Clears a longer number left in a reused buffer: without this, 7 written over R54321 would read
  // R74321.
  std::fill_n(field, kRecordFieldWidth, ' ');
  field[2] = static_cast<uint8_t>(record_letter);
  // A number of six digits or more loses its last digits to the field's width.
  std::copy(digits, std::min(end, digits + (kRecordFieldWidth - 3)), field + 3);
}

void ShowLine(ReportState& report, const uint8_t* line) {
  report.console.Write(Shown(line));
  report.console.EndLine();
  if (report.choices.printer == 'Y' && report.choices.speed == 'S') {
    report.console.Wait(kSlowScreenWaitMs);
  }
  ++report.screen_line_count;
}

// A new page begins only with the first line that goes on it, so a report
// that fills its last page exactly ends without an empty page.
void PrintTableLine(ReportState& report, const uint8_t* line) {
  // The count includes the header, so 55 table lines take it from 5 to 60, and the 56th finds 60
  // and opens page 2.
  if (report.printed_line_count == kPrintedLinesPerPage) {
    report.printer.Write(std::string_view(&kFormFeed, 1));
    report.printer.Write(kLineEnd);
    PrintPageHeader(report, report.page_number);
    report.printed_line_count = kPageHeaderLines;
    ++report.page_number;
  }
  // The line ends as a printed line does.
  report.printer.Write(std::string_view(reinterpret_cast<const char*>(line), kPlaceLineSize));
  ++report.printed_line_count;
}

}  // namespace

void StartReport(ReportState& report, const ReportChoices& choices,
                 platform::RecordFile* disk_file) {
  report.choices = choices;
  report.disk_file = disk_file;
  report.screen_line_count = 1;
  report.printed_line_count = kPageHeaderLines;
  report.page_number = 1;
  report.disk_record_number = 0;
  report.disk_lines_waiting = 0;
  // KeepForDisk copies into this memory without growing it: 4096 lines of 81 bytes are 331776
  // bytes.
  if (choices.disk == 'Y') report.disk_lines.resize(kDiskLinesPerWrite * kPlaceLineSize);
  if (choices.printer == 'Y') {
    PrintPageHeader(report, 1);
    report.page_number = 2;
    report.printed_line_count = kPageHeaderLines;
  }

  platform::Console& console = report.console;
  console.ClearScreen();
  const std::pair<int, std::string_view> frame[] = {
      {1, kFrameTitle},
      {2, kColumnHeader},
      {3, kRule},
      {23, kRule},
      {24, choices.printer == 'Y' ? kPrintingHint : kPauseHint},
  };
  for (const auto& [row, text] : frame) {
    console.GotoXY(1, row);
    console.Write(text);
    console.EndLine();
  }
  // From here on the table scrolls in rows 4 to 22, so the frame around them has to be drawn
  // before.
  console.SetWindow(1, kWindowTop, platform::kScreenColumns, kWindowBottom);
}

// Writes nothing after an earlier FinishReport, which leaves no lines waiting, so a file closed
// after that call is not touched here.
ReportState::~ReportState() {
  try {
    FinishReport(*this);
  } catch (const platform::Failure&) {
    // Nothing can report it any more; the run is already ending.
  }
}

void FinishReport(ReportState& report) {
  // Without disk output no line ever waits, so the null disk_file is not reached.
  const std::size_t count = report.disk_lines_waiting;
  if (count == 0) return;
  // Lines that fail to be written are not tried again.
  report.disk_lines_waiting = 0;
  // disk_record_number already counts the waiting lines, so the block begins that many earlier: at
  // 8192 with 4096 waiting, it begins at record 4096.
  report.disk_file->WriteRecords(report.disk_record_number - count, count,
                                 report.disk_lines.data());
}

PlaceColumn PlaceColumnOf(std::string_view text) {
  PlaceColumn column{};
  column.shown.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kLevelTextWidth), column.shown.begin());
  // Three blanks count as a text and an empty string does not, though both columns look alike.
  column.has_text = !text.empty();
  return column;
}

namespace {

// Makes in `line` the line of an event, with its place levels and its event
// code of 3 letters; whether any level has a text, for only then is the
// line listed. A line made for nothing may be left in part.
bool MakePlaceLine(const EventPlaces& levels, std::string_view event_code, char record_letter,
                   uint32_t record_number, uint8_t* line) {
  bool used = false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    uint8_t* column = line + kLevelColumnWidth * i;
    std::memcpy(column, levels[i]->shown.data(), kLevelTextWidth);
    column[kLevelTextWidth] = ' ';
    // The loop goes on after a level with a text, since all four columns have to be written.
    used |= levels[i]->has_text;
  }
  // Without a place the event shows nothing and does not count towards the pause.
  if (!used) return false;
  std::fill_n(line + kEventCodeOffset, 3, ' ');
  std::copy_n(event_code.begin(), std::min<std::size_t>(event_code.size(), 3),
              line + kEventCodeOffset);
  PutRecordField(line, record_letter, record_number);
  line[kLineEndOffset] = '\r';
  line[kLineEndOffset + 1] = '\n';
  return true;
}

void KeepForDisk(ReportState& report, const uint8_t* line) {
  std::memcpy(report.disk_lines.data() + report.disk_lines_waiting * kPlaceLineSize, line,
              kPlaceLineSize);
  ++report.disk_lines_waiting;
  ++report.disk_record_number;
  if (report.disk_lines_waiting == kDiskLinesPerWrite) FinishReport(report);
}

// Sends a listed line to the screen, the printer and skelda.dat as chosen.
void PutPlaceLine(ReportState& report, const uint8_t* line) {
  ShowLine(report, line);
  // Only the screen alone pauses, so the pause and the printer never meet.
  if (report.choices.printer == 'N' && report.screen_line_count == kLinesPerPause + 1) {
    report.console.ReadKey();
    report.screen_line_count = 1;
  }
  if (report.choices.printer == 'Y') PrintTableLine(report, line);
  if (report.choices.disk == 'Y') KeepForDisk(report, line);
}

}  // namespace

void PutEvent(ReportState& report, const EventPlaces& levels, std::string_view event_code,
              char record_letter, uint32_t record_number) {
  if (MakePlaceLine(levels, event_code, record_letter, record_number, report.line.data())) {
    PutPlaceLine(report, report.line.data());
  }
}

}  // namespace skelda
