// A FileSystem for tests that fails one chosen call.
//
// FaultFileSystem forwards every call to another FileSystem, and every call
// on the RecordFiles it hands out to the file underneath. All calls share
// one counter, counted from 1 in the order they are made: open, create,
// size, read, write, flush, close, erase, rename, sync-directory, exists,
// copy-owner, lock, make-directory, link, list, remove-directory and
// inspect. The
// call whose number was set with FailCall does not reach the file
// underneath; instead it fails as the host would:
//
//   open, create, size, read, flush, close, sync-directory, copy-owner,
//   lock, inspect         throw a Failure for EIO
//   write, make-directory throw a Failure for ENOSPC (a full disk)
//   erase, rename, link,
//   remove-directory      return false
//   list                  returns no entries
//   exists                returns false, as when the file cannot be seen
//
// A failed close still closes the file underneath, as close(2) releases
// the descriptor whatever it reports. Each call is logged, failed or not,
// as "open C:\x\indiv2.dat", "write C:\x\name2.tmp 5",
// "rename C:\x\name2.tmp C:\x\name2.dat" and so on, so that a test can say
// which call failed: entry N - 1 of log() is call N. A read or write of a
// run of records is one call, logged as "write C:\x\indiv2.tmp 0-64999".
#ifndef PLATFORM_FAULT_FILES_H_
#define PLATFORM_FAULT_FILES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

enum class FileCall {
  kOpen,
  kCreate,
  kSize,
  kRead,
  kWrite,
  kFlush,
  kClose,
  kErase,
  kRename,
  kSyncDirectory,
  kExists,
  kCopyOwnerAndMode,
  kLockDirectory,
  kMakeDirectory,
  kLink,
  kListDirectory,
  kRemoveDirectory,
  kInspect,
};
constexpr std::size_t kFileCallKinds = 18;

// The word a log entry starts with: "open", "sync-directory", ...
const char* FileCallName(FileCall call);

class FaultFileSystem : public FileSystem {
 public:
  // `base` must outlive this object and every file it hands out.
  explicit FaultFileSystem(FileSystem& base) : base_(base) {}
  FaultFileSystem(const FaultFileSystem&) = delete;
  FaultFileSystem& operator=(const FaultFileSystem&) = delete;

  // Makes call `n` (counted from 1 over all kinds) fail; 0 fails none.
  void FailCall(uint64_t n) { fail_at_ = n; }

  // Calls made so far, of all kinds and of one kind.
  uint64_t calls() const { return calls_; }
  uint64_t calls(FileCall call) const { return by_kind_[static_cast<std::size_t>(call)]; }
  // Whether the chosen call has been made (and so has failed).
  bool failed() const { return fail_at_ != 0 && calls_ >= fail_at_; }
  // One entry per call, in order.
  const std::vector<std::string>& log() const { return log_; }
  // The log entry of the failed call, or "" when it has not been made.
  std::string FailedCall() const { return failed() ? log_[fail_at_ - 1] : std::string(); }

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

  // Counts and logs one call; true when it is the one to fail. Used by the
  // files this object hands out.
  bool Count(FileCall call, const std::string& what);

 private:
  FileSystem& base_;
  uint64_t fail_at_ = 0;
  uint64_t calls_ = 0;
  std::array<uint64_t, kFileCallKinds> by_kind_{};
  std::vector<std::string> log_;
};

}  // namespace platform

#endif  // PLATFORM_FAULT_FILES_H_
