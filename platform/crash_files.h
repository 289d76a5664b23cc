// A FileSystem in memory for tests of a power loss at any file call.
//
// CrashFileSystem holds one data directory, "C:\PAF" unless another is
// given, and the folders in it. A name the program gives is taken part by
// part below that directory ("C:\PAF\torvel-backup\x\indiv2.dat"), each part
// the entry of exactly that name, else the first that matches without regard
// to case, as on the host; a name outside the directory names nothing.
//
// It keeps apart what the program sees and what is on the disk, as a POSIX
// file system promises no more:
//
//   - a file's bytes reach the disk at its Flush;
//   - a change of a folder's entries (a file created, erased, renamed or
//     linked, a folder made or removed) reaches the disk at the
//     SyncDirectory of that folder, with every earlier change of it. Until
//     then each change may reach the disk or not, on its own and in any
//     order: a test chooses which did (Disk). A rename inside one folder is
//     one change; a folder whose own entry never reached the disk takes
//     what is in it along.
//
// All calls share one counter from 1, as FaultFileSystem counts them. At
// the call set with CrashAtCall the power goes: the call is not made, the
// file system stays as it stood, and that call and every later one throws
// PowerLoss, except Erase, Rename and RemoveDirectory, which return false so
// that the destructors that call them unwind quietly (a caller may then take
// that for a failure and throw one). The two losses:
//
//   kUnsyncedLost    every write since a file's last flush is gone, and the
//                    folder changes since their folder's last sync are gone
//                    but for those the test lets through
//   kLastPageTorn    everything reached the disk except the second half of
//                    the last 4096-byte page written, which holds what the
//                    disk held there before
#ifndef PLATFORM_CRASH_FILES_H_
#define PLATFORM_CRASH_FILES_H_

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class PowerLoss : public std::exception {
 public:
  const char* what() const noexcept override { return "the power went"; }
};

enum class Loss { kUnsyncedLost, kLastPageTorn };

// Files by their path below the data directory ("NAME2.DAT",
// "torvel-backup/20261224-043012/NAME2.DAT") and their bytes; a folder is
// its path and '/', with no bytes ("torvel-backup/").
using DiskFiles = std::map<std::string, std::string>;

class CrashFileSystem : public FileSystem {
 public:
  // Starts with `disk`, all of it on the disk, as the data directory
  // `directory` (a DOS path without a separator at its end).
  explicit CrashFileSystem(const DiskFiles& disk, const std::string& directory = "C:\\PAF");
  CrashFileSystem(const CrashFileSystem&) = delete;
  CrashFileSystem& operator=(const CrashFileSystem&) = delete;
  ~CrashFileSystem() override;

  // The power goes at call `n` (from 1); 0 never.
  void CrashAtCall(uint64_t n, Loss loss) {
    crash_at_ = n;
    loss_ = loss;
  }
  // Whether Link gives a file a second name (the default) or fails, as on a
  // file system without hard links; it is counted either way.
  void set_links(bool links) { links_ = links; }
  uint64_t calls() const { return calls_; }
  bool crashed() const { return crashed_; }

  // The folder changes not synced yet, in the order made, each in a few
  // words ("rename name2.tmp NAME2.DAT"); after a crash, those the power
  // may have cut off.
  std::vector<std::string> UnsyncedChanges() const;

  // After a crash, what the disk held when the power went: with kUnsyncedLost
  // the unsynced changes whose bit is set in `reached` (bit i for change i of
  // UnsyncedChanges) reached it, the others did not. Before a crash, the
  // files as the program sees them.
  DiskFiles Disk(uint64_t reached = 0) const;

  std::unique_ptr<RecordFile> Open(const std::string& name, std::size_t record_size,
                                   OpenMode mode) override;
  std::unique_ptr<RecordFile> Create(const std::string& name, std::size_t record_size) override;
  bool Erase(const std::string& name) override;
  bool Rename(const std::string& from, const std::string& to) override;
  void SyncDirectory(const std::string& name) override;
  bool Exists(const std::string& name) override;
  Entry Inspect(const std::string& name) override;
  void CopyOwnerAndMode(const std::string& model, const std::string& name) override;
  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& name, LockMode mode) override;
  void MakeDirectory(const std::string& name) override;
  bool Link(const std::string& from, const std::string& to) override;
  std::vector<std::string> ListDirectory(const std::string& name) override;
  bool RemoveDirectory(const std::string& name) override;

  struct Inode;
  // Counts one call; false when the power has gone (at this call or before).
  bool Count();
  // Notes the last page written, for the torn loss.
  void Wrote(const std::shared_ptr<Inode>& inode, uint64_t page);
  void Flushed(const Inode* inode);

 private:
  using Entries = std::map<std::string, std::shared_ptr<Inode>>;
  // Where a name leads: the folder that holds its last part, that part, and
  // the entry it stands for ("" when none does). No folder when a part
  // before the last is no folder, or the name lies outside the directory.
  struct Place {
    std::shared_ptr<Inode> folder;
    std::string part;
    std::string entry;
    std::string path;  // below the data directory, as the entry has it when there is one
    std::shared_ptr<Inode> inode() const;
  };
  // One change of a folder's entries: each name gets the inode, or goes
  // when it is null.
  struct Change {
    std::shared_ptr<Inode> folder;
    std::vector<std::pair<std::string, std::shared_ptr<Inode>>> entries;
    std::string what;
  };

  Place Find(const std::string& name) const;
  void NoteChange(std::shared_ptr<Inode> folder,
                  std::vector<std::pair<std::string, std::shared_ptr<Inode>>> entries,
                  std::string what);
  // The entries of `folder` on the disk after the loss, with the changes of
  // `reached` applied.
  Entries EntriesOnDisk(const Inode& folder, uint64_t reached) const;
  void AddToDisk(const Inode& folder, const std::string& prefix, uint64_t reached,
                 DiskFiles& disk) const;

  std::vector<std::string> directory_;  // the parts of the data directory's name
  std::shared_ptr<Inode> root_;
  std::vector<Change> unsynced_;
  std::shared_ptr<Inode> last_written_;
  uint64_t last_page_ = 0;
  uint64_t crash_at_ = 0;
  uint64_t calls_ = 0;
  Loss loss_ = Loss::kUnsyncedLost;
  bool crashed_ = false;
  bool links_ = true;
};

}  // namespace platform

#endif  // PLATFORM_CRASH_FILES_H_
