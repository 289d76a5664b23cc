// Replacing PAF files by complete new ones, so that a kill or a power loss
// at any moment leaves the old files or the new ones, each set whole.
//
// The new files are written beside the old ones ("name2.dat" gets
// "name2.tmp", or "name2.und" for an undo) and put on the disk. Then a small
// commit marker, torvel.commit, lists the renames to make; once it and the
// directory are on the disk the replacement is committed. The renames
// follow, then the marker goes. The next start that finds a valid marker
// makes the renames that are still to make; one that finds no valid marker
// removes the new files left behind. doc/commit.md draws each step.
//
// torvel.commit, in plain text:
//
//   TORVEL COMMIT\n
//   SET 20261224-033012Z-4\n       the backup set this rebuild keeps, or
//   UNDO 20261224-033012Z-4\n      the set this undo puts back; or neither
//   name2.tmp name2.dat 4452 0123456789abcdef\n
//                                  one line per rename, names after the
//                                  path, the new file's size in bytes and
//                                  the checksum of its bytes (ContentChecksum)
//   TEXT 118\n                     with SET: the set's rebuild.txt, so many
//   TORVEL rebuild of ...          bytes, written once the marker is on the
//                                  disk, before the first rename
//   CRC 1a2b3c4d\n                 CRC-32 of every byte before "CRC"
//
// A marker whose check does not hold was torn before it reached the disk
// and counts as absent. A marker whose check holds but that names anything
// but the new files of this directory and their PAF files, names new files
// that are not the ones it was written for, or undoes a set that is not
// whole, is foreign: nothing acts on it.
#ifndef PAF_COMMIT_H_
#define PAF_COMMIT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace paf {

constexpr char kCommitMarkerName[] = "torvel.commit";

// What the new files of a replacement are for: their names differ, so that
// what a cut-short replacement left says whose it was.
enum class Replacement { kRebuild, kUndo };

// The name of the new file that is to replace `final_name` ("indiv2.dat"):
// the same name with the extension "tmp" for a rebuild, "und" for an undo.
std::string NewFileName(const std::string& final_name,
                        Replacement replacement = Replacement::kRebuild);

// Every name that a replacement writes in a data directory, after the data
// path: the new files of both kinds and the marker.
std::vector<std::string> ReplacementFileNames();

// The name that file `name` has among `entries`, the entries of its
// directory in byte order, as the file system finds it: the entry of
// exactly that name, else the first that matches it without regard to
// case, else `name` itself.
std::string NameAmong(const std::vector<std::string>& entries, const std::string& name);

// The checksum that a marker records of a new file: of its bytes, read
// through `file` from the start.
uint64_t ContentChecksum(platform::RecordFile& file);

// New files on their way to replace old ones in one data directory. Each
// new file is removed when this object goes, unless the replacement has
// been committed by then.
class NewFiles {
 public:
  // `data_path` ends where a file name follows, as "C:\PAF\".
  NewFiles(platform::FileSystem& files, std::string data_path,
           Replacement replacement = Replacement::kRebuild);
  NewFiles(const NewFiles&) = delete;
  NewFiles& operator=(const NewFiles&) = delete;
  ~NewFiles();

  // Creates the new file that is to replace `final_name` (a name after the
  // data path), in records of `record_size` bytes, with the permissions and
  // owner of the old file. The file stays open until Commit.
  platform::RecordFile& Create(const std::string& final_name, std::size_t record_size);

  // A rebuild: backup set `set`, made with its files but without its
  // rebuild.txt, becomes whole with `text` at the commit point, before any
  // file is replaced. A set is whole only for a rebuild that was committed.
  void CompleteSetAtCommit(std::string set, std::string text) {
    kept_set_ = std::move(set);
    kept_text_ = std::move(text);
  }

  // An undo: the replacement puts back the files of backup set `set`, which
  // goes once they are in place.
  void MarkAsUndoOf(std::string set) { restored_set_ = std::move(set); }

  // Puts every new file, flushed and closed here, in the place of its old
  // one. True when that is done. False when the first rename fails: nothing
  // has been replaced then, and the new files go with this object. A
  // failure before the commit point throws and replaces nothing; a failure
  // after it throws too, and the next RecoverUnfinishedRebuild completes the
  // replacement.
  bool Commit();

  // Whether the replacement has passed its commit point.
  bool committed() const { return committed_; }
  // After an undo's Commit: whether its set could not be removed whole.
  bool set_left() const { return set_left_; }

 private:
  struct NewFile {
    std::string final_name;
    std::unique_ptr<platform::RecordFile> file;
  };

  platform::FileSystem& files_;
  std::string data_path_;
  Replacement replacement_;
  std::vector<NewFile> new_files_;
  std::string kept_set_;  // "" for none
  std::string kept_text_;
  std::string restored_set_;  // "" for a rebuild
  bool committed_ = false;
  bool set_left_ = false;
};

// What a data directory holds of a replacement that did not end.
enum class UnfinishedRebuild {
  kNone,
  kLeftovers,    // new files or a torn marker: the old files are whole
  kCommitBegun,  // a valid marker: some files may be new, some old
  kForeign,      // a marker or a new file that is not what it claims to be
};

struct UnfinishedState {
  UnfinishedRebuild kind = UnfinishedRebuild::kNone;
  // Whether it is an undo's (for kLeftovers and kCommitBegun).
  bool undo = false;
  // For kForeign: the entry, by its name after the data path
  // ("torvel.commit"), and what is wrong with it, in plain words.
  std::string foreign_entry;
  std::string foreign_reason;
};

// Tells what `data_path` holds of an unfinished replacement, changing
// nothing. A marker or a new file that cannot be read is foreign; a failure
// to look at an entry at all throws.
UnfinishedState FindUnfinishedRebuild(platform::FileSystem& files, const std::string& data_path);

// For a foreign state of `data_path`: what was found, and what to do, in
// two sentences.
std::string ForeignStateWords(const UnfinishedState& state, const std::string& data_path);

// What RecoverUnfinishedRebuild did.
enum class Recovery {
  kNothing,
  kLeftoversRemoved,  // the old files stand, as they were
  kUndoCalledOff,     // an undo's new files were removed: the files stand as they were
  kCompleted,         // the new files stand
  kUndoCompleted,     // the files of the backup set that an undo restored stand
  kForeign,           // nothing was changed: see the state
};

struct RecoveryResult {
  Recovery recovery = Recovery::kNothing;
  UnfinishedState state;  // as found
  // kUndoCompleted: whether the set put back could not be removed whole.
  bool set_left = false;
};

// Completes a committed replacement or removes what an uncommitted one left;
// changes nothing in a foreign state. Every step can be cut short and made
// again by the next call. Must be called with the directory locked
// exclusively.
RecoveryResult RecoverUnfinishedRebuild(platform::FileSystem& files, const std::string& data_path);

}  // namespace paf

#endif  // PAF_COMMIT_H_
