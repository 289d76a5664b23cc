// TORVEL's main line: the opening, the menu, the rebuild of the name file
// and the ending.
//
// The rebuild never leaves a half-rewritten database: the rewritten records
// are held in memory until name2.tmp holds the whole new name file and is on
// the disk; only then are they written back, and name2.tmp then replaces
// NAME2.DAT in one rename. A failure before the rename, the write-back
// included (whose records are then put back as they were read), leaves the
// three PAF files as they were and removes name2.tmp.
#ifndef TORVEL_DRIVER_H_
#define TORVEL_DRIVER_H_

#include <cstdint>
#include <string>

#include "paf/record_walk.h"
#include "paf/records.h"
#include "platform/console.h"
#include "platform/files.h"
#include "torvel/choices.h"

namespace torvel {

// The state of one run.
struct TorvelRun {
  std::string DataPath;
  char QuitAnswer = ' ';
  EditChoices choices;
  paf::RecordsInHand records;
  UsaMarks marks = kNoUsaMarks;
  uint32_t RIN = 0;
  uint32_t MRIN = 0;
  uint32_t next_free = 0;  // the next record number of the new name file
  // With --preview: the host path of the list of changes; the rebuild then
  // builds the new name tree in memory and changes no file. Empty for a
  // real rebuild.
  std::string preview_file;
};

// Runs TORVEL from its first screen to its exit prompt.
void RunTorvel(TorvelRun& run, platform::Console& console, platform::FileSystem& files);

// The rebuild itself, from opening the PAF files to replacing NAME2.DAT,
// with the progress screen and the report; `run` holds the path and choices.
void RebuildNameFile(TorvelRun& run, platform::Console& console, platform::FileSystem& files);

}  // namespace torvel

#endif  // TORVEL_DRIVER_H_
