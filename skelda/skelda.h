// SKELDA's main line: title, data path, output questions, the walks of
// INDIV2.DAT and MARR2.DAT that hand every place level to the report, and
// the exit prompt.
#ifndef SKELDA_SKELDA_H_
#define SKELDA_SKELDA_H_

#include <cstdint>
#include <memory>
#include <string>

#include "paf/records.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "skelda/report.h"

namespace skelda {

// Everything a run holds, from the title screen to the exit prompt.
struct SkeldaRun {
  SkeldaRun(platform::Console& console, platform::FileSystem& files, platform::Printer& printer)
      : console(console), files(files), report(console, printer) {}

  platform::Console& console;
  platform::FileSystem& files;
  std::string data_path;
  ReportChoices choices;

  std::unique_ptr<platform::RecordFile> individuals;
  std::unique_ptr<platform::RecordFile> marriages;
  std::unique_ptr<platform::RecordFile> names;
  std::unique_ptr<platform::RecordFile> disk_file;  // skelda.dat when asked for

  uint32_t rin = 1;
  uint32_t mrin = 1;
  char record_letter = 'R';
  paf::RecordsInHand records;

  ReportState report;
};

// The typed path with '\' appended when it is longer than 2 characters and
// does not end in one; "C:" and "" stay as typed so file names follow
// directly. A host path gets a '/' instead (platform/data_path.h).
std::string NormaliseDataPath(const std::string& typed);

// Runs SKELDA once, from the title screen to the cleared screen at the end.
// Failures other than a missing INDIV2.DAT propagate as platform::Failure.
void RunSkelda(platform::Console& console, platform::FileSystem& files, platform::Printer& printer);

// The steps of a run, in order.
void ShowTitle(SkeldaRun& run);
// Asks until INDIV2.DAT opens (true) or the user aborts (false).
bool AskDataPath(SkeldaRun& run);
void AskOutputChoices(SkeldaRun& run);
void OpenReportFiles(SkeldaRun& run);
void WalkIndividuals(SkeldaRun& run);
void WalkMarriages(SkeldaRun& run);
void CloseReportFiles(SkeldaRun& run);
void ShowExitPrompt(SkeldaRun& run);

}  // namespace skelda

#endif  // SKELDA_SKELDA_H_
