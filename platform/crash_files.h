// A FileSystem in memory for tests of a power loss at any file call.
//
// CrashFileSystem holds one directory of files, addressed by the last part
// of the names the program gives ("C:\X\indiv2.dat" is "indiv2.dat"), an
// entry of exactly that name first, else the first one that matches without
// regard to case, as on the host. It keeps apart what the program sees and
// what is on the disk: a file's bytes reach the disk at its Flush, and the
// directory's entries (created, erased, renamed) at SyncDirectory.
//
// All calls share one counter from 1, as FaultFileSystem counts them. At
// the call set with CrashAtCall the power goes: the call is not made, the
// disk is taken as it stands then (Disk()), and that call and every later
// one throws PowerLoss, except Erase and Rename, which return false so that
// the destructors that call them unwind quietly (a caller may then take
// that for a failure and throw one). The two losses:
//
//   kUnsyncedLost    every write since a file's last flush and every change
//                    of the directory since its last sync are gone
//   kLastPageTorn    everything reached the disk except the second half of
//                    the last 4096-byte page written, which holds what the
//                    disk held there before
//
// It holds no directories: a directory cannot be made in it, and the one
// it holds has no others to list or remove.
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

// File names and their bytes.
using DiskFiles = std::map<std::string, std::string>;

class CrashFileSystem : public FileSystem {
 public:
  // Starts with `disk`, all of it on the disk.
  explicit CrashFileSystem(const DiskFiles& disk);
  CrashFileSystem(const CrashFileSystem&) = delete;
  CrashFileSystem& operator=(const CrashFileSystem&) = delete;
  ~CrashFileSystem() override;

  // The power goes at call `n` (from 1); 0 never.
  void CrashAtCall(uint64_t n, Loss loss) {
    crash_at_ = n;
    loss_ = loss;
  }
  uint64_t calls() const { return calls_; }
  bool crashed() const { return crashed_; }
  // After a crash, what the disk held when the power went; before it, the
  // files as the program sees them.
  DiskFiles Disk() const;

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
  // The entry `name` stands for, or "" when none does.
  std::string Find(const std::string& name) const;
  DiskFiles DiskAfterLoss() const;

  std::map<std::string, std::shared_ptr<Inode>> seen_;     // the entries the program sees
  std::map<std::string, std::shared_ptr<Inode>> on_disk_;  // the entries on the disk
  std::shared_ptr<Inode> last_written_;
  uint64_t last_page_ = 0;
  uint64_t crash_at_ = 0;
  uint64_t calls_ = 0;
  Loss loss_ = Loss::kUnsyncedLost;
  bool crashed_ = false;
  DiskFiles disk_at_crash_;
};

}  // namespace platform

#endif  // PLATFORM_CRASH_FILES_H_
