// TORVEL's main line: the opening, the menu, the rebuild of the name file
// and the ending.
//
// The rebuild never leaves a half-rewritten database: the rewritten records
// are held in memory while the new name tree is built; then INDIV2.DAT and
// MARR2.DAT are written whole next to the old ones, as indiv2.tmp and
// marr2.tmp, and name2.tmp after them, and the three new files replace the
// old ones in one commit (paf/commit.h), which a kill or a power loss at any
// moment leaves either undone or to be completed at the next start. The data
// directory is locked from the data path on, so that no other program works
// on the files meanwhile.
#ifndef TORVEL_DRIVER_H_
#define TORVEL_DRIVER_H_

#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "torvel/choices.h"

namespace torvel {

struct AppliedList;  // torvel/apply.h

// What the user chose for one run: on the command line, at the path prompt
// and in the menu; and how the run ended. What a rebuild works out stays
// with the rebuild.
struct TorvelRun {
  std::string DataPath;
  char QuitAnswer = ' ';  // 'Q' from the opening, 'Q' or 'q' from the menu
  EditChoices choices;
  int exit_status = 0;
  // With --preview: the host path of the list of changes; the rebuild then
  // builds the new name tree in memory and changes no file. Empty for a
  // real rebuild.
  std::string preview_file;
  // With --apply: the change list whose changes the rebuild makes; null for
  // none.
  const AppliedList* applied_list = nullptr;
  // Whether a rebuild keeps a backup set of the files it replaces
  // (paf/backup_sets.h); the program sets it unless --no-backup is given.
  bool keep_backup = false;
  // The local date and time the run began, "2026-12-24 04:30:12", as the
  // backup set's text gives it, and the same in UTC, which names the set.
  std::string started;
  std::string started_utc;

  // Whether the user chose to quit, at the opening or in the menu.
  bool Quit() const { return QuitAnswer == 'Q' || QuitAnswer == 'q'; }
};

// The exit status of a run that ended with the files unchanged although the
// user asked for a rebuild: the new files could not replace the old ones, or
// another program was using the directory.
constexpr int kUnchangedExitStatus = 3;

// Runs TORVEL from its first screen to its exit prompt. `clock` paces the
// progress lines of the rebuild.
void RunTorvel(TorvelRun& run, platform::Console& console, platform::FileSystem& files,
               platform::Clock& clock = platform::SteadyClock());

// The rebuild itself, from opening the PAF files to replacing them, with the
// progress screen and the report; `run` holds the path and choices. The
// caller holds the directory's lock.
void RebuildNameFile(TorvelRun& run, platform::Console& console, platform::FileSystem& files,
                     platform::Clock& clock = platform::SteadyClock());

// What the recovery at the start found and did.
struct StartRecovery {
  // The line that tells what was done; "" for nothing.
  std::string line;
  // A marker or a new file that is not what it claims to be: nothing was
  // changed, `line` says what was found and what to do, and the run stops.
  bool foreign = false;
};

// Completes or undoes an unfinished rebuild or undo in `data_path` and
// removes the sets that are not whole; in a foreign state, changes nothing.
// The caller holds the directory's exclusive lock.
StartRecovery RecoverAtStart(platform::FileSystem& files, const std::string& data_path);

// Refuses `list`, a host path that `writer` ("a preview") is to write a list
// of changes to, when it names a file of the data directory `data_path`
// that TORVEL reads or writes, or one in its backup sets.
void CheckListFile(const std::string& list, const std::string& data_path,
                   const std::string& writer);

// The ending of every run: a line end, "Press <ENTER> to exit to DOS" and
// one line read, whose text is ignored.
void ExitPrompt(platform::Console& console);

}  // namespace torvel

#endif  // TORVEL_DRIVER_H_
