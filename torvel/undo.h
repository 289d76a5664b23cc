// torvel --undo and --list: the backup sets of a data directory, and putting
// one back in the place of the PAF files.
#ifndef TORVEL_UNDO_H_
#define TORVEL_UNDO_H_

#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "torvel/driver.h"

namespace torvel {

// What --undo (or --list) names: the data directory, and the set, or "" for
// the most recent one.
struct UndoTarget {
  std::string data_path;
  std::string set;
};

// Reads the value of --undo or --list: none is the current directory; a
// directory as typed at the path prompt; a set's name, alone (a set of the
// current directory) or at the end of its folder,
// "~/paf/torvel-backup/20261224-043012".
UndoTarget ReadUndoTarget(const std::optional<std::string>& value);

// Shows set `set` of run.DataPath ("" for the most recent), asks
// "Restore? [Y/N]" and on Y puts its files back in the place of the PAF
// files and removes it, under the directory's exclusive lock; then the exit
// prompt. Ends with run.exit_status kUnchangedExitStatus when nothing was
// restored for want of a set, of the lock, or of a replace.
void RunUndo(TorvelRun& run, const std::string& set, platform::Console& console,
             platform::FileSystem& files);

// The list of the backup sets of `data_path`, the most recent last, each
// with its text, or a line that there is none; then a line for each entry
// of the folder of sets that is foreign. Every byte that is no printable
// ASCII is shown by its glyph, as the screen shows it (in UTF-8 when
// `utf8`, else as '?'), so that no text of a set acts on the terminal.
std::string ListBackupSets(platform::FileSystem& files, const std::string& data_path,
                           bool utf8 = true);

}  // namespace torvel

#endif  // TORVEL_UNDO_H_
