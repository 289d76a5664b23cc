// Backup sets: the PAF files as they were before a TORVEL rebuild, kept in
// the data directory so that the rebuild can be undone.
//
// Each rebuild keeps one set, a folder of torvel-backup/ in the data
// directory named by the date and time of the run in UTC and a number one
// above that of every set there ("20261224-033012Z-4"): sets are ordered by
// that number, whatever the clock and the time zone did between them. Sets
// named by the local time alone ("20261224-043012", "-2" and so on after it
// for a second set in the same second) were kept before there were
// numbers; they are older than every numbered one, and go by their names.
// A set holds INDIV2.DAT, MARR2.DAT and NAME2.DAT under the names they had,
// and rebuild.txt, a few lines on what was run. The old files are kept as
// second names of the old files themselves (hard links): the rebuild puts
// new files in their place and never writes into the old ones. Where the
// system makes no links, they are copied. rebuild.txt is written at the
// commit point of the rebuild (paf/commit.h), under another name that it
// then takes, so a set without it belongs to no rebuild and counts as no
// set.
//
// torvel-backup/ and each set must be real directories, their files regular
// files: no link is followed, and a set that is anything else is foreign,
// left alone and never counted, written or removed.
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
// The copy of the change list that a rebuild with --apply made, in its set.
constexpr char kBackupListName[] = "changes.tsv";
// The sets that a committed rebuild leaves; older ones go.
constexpr std::size_t kBackupSetsKept = 3;

// Whether `name` has the form of a set's name: "20261224-033012Z-4", or
// an older one, "20261224-043012", perhaps with "-2" and so on after it.
bool IsBackupSetName(std::string_view name);

// The name of the next set among `taken`, the entries of the folder of
// sets, for a run started at `utc_date_time`, "2026-12-24 03:30:12" in UTC.
std::string NextBackupSetName(const std::vector<std::string>& taken,
                              const std::string& utc_date_time);

// Whether set `a` was made before set `b`.
bool OlderSet(const std::string& a, const std::string& b);

// The set folder `set` of the data directory `data_path`, ending where a
// file name follows.
std::string BackupSetPath(const std::string& data_path, const std::string& set);

// What a set folder holds, as TORVEL makes it.
enum class SetState {
  kMissing,
  kWhole,       // its files and rebuild.txt: a set of a committed rebuild
  kFilesOnly,   // its three files and no rebuild.txt: a rebuild not yet committed
  kUnfinished,  // less than that: a set cut short in its making or removal
  kForeign,     // a link, or anything else that TORVEL never makes
};

// The state of set `set` of `data_path`; `why`, when given, says what
// makes a foreign set foreign.
SetState FindBackupSet(platform::FileSystem& files, const std::string& data_path,
                       const std::string& set, std::string* why = nullptr);

// Keeps the three PAF files of `data_path` in a new set for a run started at
// `utc_date_time`, all of it on the disk but its rebuild.txt, which
// CompleteBackupSet writes at the commit point. Returns the set's name. On a
// failure what was made of the set goes and the Failure is thrown on; the
// PAF files are never touched. A torvel-backup that is not a real directory
// is a failure.
std::string KeepBackupSet(platform::FileSystem& files, const std::string& data_path,
                          const std::string& utc_date_time);

// Writes `text` as the rebuild.txt of set `set`, which holds its files, and
// puts it on the disk: the set is whole from then on.
void CompleteBackupSet(platform::FileSystem& files, const std::string& data_path,
                       const std::string& set, std::string_view text);

// The names of the whole sets of `data_path`, the oldest first.
std::vector<std::string> BackupSetNames(platform::FileSystem& files, const std::string& data_path);

// What is foreign in the folder of sets of `data_path`, one line for each
// entry: the folder itself when it is no real directory, else each entry
// named as a set that is foreign. Empty when nothing is.
std::vector<std::string> ForeignBackupEntries(platform::FileSystem& files,
                                              const std::string& data_path);

// The rebuild.txt of set `set`.
std::string ReadBackupText(platform::FileSystem& files, const std::string& data_path,
                           const std::string& set);

// Removes set `set` and all it holds, and the folder of sets when it was
// the last; a foreign set stays as it is. False when something of the set
// stays. rebuild.txt goes first, and is off the disk before anything else
// goes: a set that is only partly removed is no set.
bool RemoveBackupSet(platform::FileSystem& files, const std::string& data_path,
                     const std::string& set);

// Keeps set `just_kept` and the kBackupSetsKept - 1 most recent other whole
// sets, and removes every set older than those, unfinished ones included.
// What cannot be removed stays, quietly.
void PruneBackupSets(platform::FileSystem& files, const std::string& data_path,
                     const std::string& just_kept);

// Removes every set that is not whole: a backup, a rebuild or a removal cut
// short. Called under the directory's exclusive lock, when no set is being
// made.
void RemoveUnfinishedSets(platform::FileSystem& files, const std::string& data_path);

// Puts the files of set `set` in the place of the PAF files through the
// commit that a rebuild uses, and removes the set. True when done; false
// when the new files could not replace the old ones, which are then as they
// were. `*set_left` (when given) tells whether the set could not be removed
// whole. The caller holds the directory's exclusive lock.
bool RestoreBackupSet(platform::FileSystem& files, const std::string& data_path,
                      const std::string& set, bool* set_left = nullptr);

}  // namespace paf

#endif  // PAF_BACKUP_SETS_H_
