// Replacing PAF files by complete new ones, so that a kill or a power loss
// at any moment leaves the old files or the new ones, each set whole.
//
// The new files are written beside the old ones ("name2.dat" gets
// "name2.tmp") and put on the disk. Then a small commit marker, torvel.commit,
// lists the renames to make; once it and the directory are on the disk the
// replacement is committed. The renames follow, then the marker goes. The
// next start that finds a valid marker makes the renames that are still to
// make; one that finds no valid marker removes the new files left behind.
// doc/commit.md draws each step.
//
// torvel.commit, in plain text:
//
//   TORVEL COMMIT\n
//   name2.tmp name2.dat\n          one line per rename, names after the path
//   indiv2.tmp indiv2.dat\n
//   CRC 1a2b3c4d\n                 CRC-32 of every byte before "CRC"
//
// The marker of an undo names the backup set it restores in a line after
// the title, "UNDO 20261224-043012"; a marker without it is a rebuild's.
//
// A marker whose check does not hold was torn before it reached the disk
// and counts as absent.
#ifndef PAF_COMMIT_H_
#define PAF_COMMIT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace paf {

constexpr char kCommitMarkerName[] = "torvel.commit";

// The name of the new file that is to replace `final_name` ("indiv2.dat"):
// the same name with the extension "tmp".
std::string NewFileName(const std::string& final_name);

// The name that file `name` has among `entries`, the entries of its
// directory in byte order, as the file system finds it: the entry of
// exactly that name, else the first that matches it without regard to
// case, else `name` itself.
std::string NameAmong(const std::vector<std::string>& entries, const std::string& name);

// New files on their way to replace old ones in one data directory. Each
// new file is removed when this object goes, unless the replacement has
// been committed by then.
class NewFiles {
 public:
  // `data_path` ends where a file name follows, as "C:\PAF\".
  NewFiles(platform::FileSystem& files, std::string data_path);
  NewFiles(const NewFiles&) = delete;
  NewFiles& operator=(const NewFiles&) = delete;
  ~NewFiles();

  // Creates the new file that is to replace `final_name` (a name after the
  // data path), in records of `record_size` bytes, with the permissions and
  // owner of the old file. The file stays open until Commit.
  platform::RecordFile& Create(const std::string& final_name, std::size_t record_size);

  // Puts every new file, flushed and closed here, in the place of its old
  // one. True when that is done. False when the first rename fails: nothing
  // has been replaced then, and the new files go with this object. A
  // failure before the commit point throws and replaces nothing; a failure
  // after it throws too, and the next RecoverUnfinishedRebuild completes the
  // replacement.
  bool Commit();

  // Marks the replacement as the undo that puts back backup set `set`, so
  // that a recovery after its commit point knows it for one.
  void MarkAsUndoOf(std::string set) { restored_set_ = std::move(set); }

  // Whether the replacement has passed its commit point.
  bool committed() const { return committed_; }

 private:
  struct NewFile {
    std::string final_name;
    std::unique_ptr<platform::RecordFile> file;
  };

  platform::FileSystem& files_;
  std::string data_path_;
  std::vector<NewFile> new_files_;
  std::string restored_set_;  // "" for a rebuild
  bool committed_ = false;
};

// What a data directory holds of a rebuild that did not end.
enum class UnfinishedRebuild {
  kNone,
  kLeftovers,    // new files or a torn marker: the old files are whole
  kCommitBegun,  // a valid marker: some files may be new, some old
};

UnfinishedRebuild FindUnfinishedRebuild(platform::FileSystem& files, const std::string& data_path);

// What RecoverUnfinishedRebuild did.
enum class Recovery {
  kNothing,
  kLeftoversRemoved,  // the old files stand, as they were
  kCompleted,         // the new files stand
  kUndoCompleted,     // the files of the backup set that an undo restored stand
};

// Completes a committed replacement or removes what an uncommitted one left.
// Every step can be cut short and made again by the next call. Must be
// called with the directory locked exclusively. After kUndoCompleted,
// `*restored_set` (when given) names the set that the undo restored.
Recovery RecoverUnfinishedRebuild(platform::FileSystem& files, const std::string& data_path,
                                  std::string* restored_set = nullptr);

}  // namespace paf

#endif  // PAF_COMMIT_H_
