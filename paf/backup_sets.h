// Backup sets: the PAF files as they were before a TORVEL rebuild, kept in
// the data directory so that the rebuild can be undone.
//
// Each rebuild keeps one set, a folder of torvel-backup/ in the data
// directory named by the date and time of the run ("20261224-043012", with
// "-2" and so on after it when the name is taken). It holds INDIV2.DAT,
// MARR2.DAT and NAME2.DAT under the names they had, and rebuild.txt, a few
// lines on what was run. The old files are kept as second names of the old
// files themselves (hard links): the rebuild puts new files in their place
// and never writes into the old ones. Where the system makes no links, they
// are copied. rebuild.txt is written last, under another name, and takes
// its own once it and the files are on the disk, so a set without it is not
// whole and counts as no set.
#ifndef PAF_BACKUP_SETS_H_
#define PAF_BACKUP_SETS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace paf {

constexpr char kBackupFolderName[] = "torvel-backup";
constexpr char kBackupTextName[] = "rebuild.txt";
// The sets that a committed rebuild leaves; older ones go.
constexpr std::size_t kBackupSetsKept = 3;

// Whether `name` has the form of a set's name: "20261224-043012", perhaps
// with "-2" and so on after it.
bool IsBackupSetName(std::string_view name);

// The set name for a run started at `date_time`, "2026-12-24 04:30:12".
std::string BackupSetNameOf(const std::string& date_time);

// The set folder `set` of the data directory `data_path`, ending where a
// file name follows.
std::string BackupSetPath(const std::string& data_path, const std::string& set);

// Keeps the three PAF files of `data_path` in a new set for a run started at
// `date_time`, with `text` as its rebuild.txt, all of it on the disk.
// Returns the set's name. On a failure what was made of the set goes and
// the Failure is thrown on; the PAF files are never touched.
std::string KeepBackupSet(platform::FileSystem& files, const std::string& data_path,
                          const std::string& date_time, std::string_view text);

// The names of the whole sets of `data_path`, the oldest first.
std::vector<std::string> BackupSetNames(platform::FileSystem& files, const std::string& data_path);

// The rebuild.txt of set `set`.
std::string ReadBackupText(platform::FileSystem& files, const std::string& data_path,
                           const std::string& set);

// Removes set `set` and all it holds, and the folder of sets when it was
// the last; false when something of the set stays.
bool RemoveBackupSet(platform::FileSystem& files, const std::string& data_path,
                     const std::string& set);

// Keeps set `just_kept` and the kBackupSetsKept - 1 most recent other whole
// sets, and removes every set older than those, unfinished ones included;
// `just_kept` stays whatever its name (a clock put back gives a set a name
// that sorts early). What cannot be removed stays, quietly.
void PruneBackupSets(platform::FileSystem& files, const std::string& data_path,
                     const std::string& just_kept);

// Removes every set that is not whole: a backup or a removal cut short.
// Called under the directory's exclusive lock, when no set is being made.
void RemoveUnfinishedSets(platform::FileSystem& files, const std::string& data_path);

// Removes the most recent set when its files are still the database's own:
// the rebuild that kept it was cut short before its commit and has been
// undone, so it replaced nothing. Called after that undo.
void RemoveSetOfUndoneRebuild(platform::FileSystem& files, const std::string& data_path);

// Puts the files of set `set` in the place of the PAF files through the
// commit that a rebuild uses. True when done; false when the new files
// could not replace the old ones, which are then as they were. The caller
// holds the directory's exclusive lock.
bool RestoreBackupSet(platform::FileSystem& files, const std::string& data_path,
                      const std::string& set);

}  // namespace paf

#endif  // PAF_BACKUP_SETS_H_
