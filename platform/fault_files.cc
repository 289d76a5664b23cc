/*
 * Wraps a file system so that one call, chosen by its number, fails while the others pass through.
 * Each operation first reports to FaultFileSystem::Count, which numbers and logs it and says
 * whether it is the one to fail; only then is the underlying object called. Open and Create wrap
 * the files they return, so calls on those files draw from the same counter as the file system's
 * own.
 */
#include "platform/fault_files.h"

#include <cerrno>
#include <utility>

#include "platform/error.h"

namespace platform {
namespace {

// PosixError turns the errno into the program's number: ENOSPC gives 105, EIO gives 100 for a read
// or a size and 101 for the other operations used here.
[[noreturn]] void Throw(Operation op, const std::string& file, int64_t record, int error) {
  throw Failure(PosixError(op, file, record, error));
}

// Records `first` to `first` + `count` - 1 in a log entry: "5-9", "5", or
// "5-" for none.
std::string Run(uint64_t first, uint64_t count) {
  // A count of 0 is kept away from the subtraction, which would wrap around for `first` 0.
  if (count == 1) return std::to_string(first);
  return std::to_string(first) + "-" + (count == 0 ? "" : std::to_string(first + count - 1));
}

// Keeps a reference to the file system that made it and reports its calls there, so it must not be
// used after that object is gone. name() and record_size() are not counted, nor is destroying the
// file without a Close.
class FaultRecordFile : public RecordFile {
 public:
  FaultRecordFile(FaultFileSystem& owner, std::unique_ptr<RecordFile> base)
      : owner_(owner), base_(std::move(base)) {}

  const std::string& name() const override { return base_->name(); }
  std::size_t record_size() const override { return base_->record_size(); }

  uint64_t SizeInBytes() override {
    if (owner_.Count(FileCall::kSize, name())) Throw(Operation::kSize, name(), -1, EIO);
    return base_->SizeInBytes();
  }

  void Read(uint64_t n, uint8_t* record) override {
    if (owner_.Count(FileCall::kRead, name() + " " + std::to_string(n))) {
      Throw(Operation::kRead, name(), static_cast<int64_t>(n), EIO);
    }
    base_->Read(n, record);
  }

  void Write(uint64_t n, const uint8_t* record) override {
    if (owner_.Count(FileCall::kWrite, name() + " " + std::to_string(n))) {
      Throw(Operation::kWrite, name(), static_cast<int64_t>(n), ENOSPC);
    }
    base_->Write(n, record);
  }

  void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) override {
    // A run fails as a whole and the failure names its first record: records 5 to 9 are logged as
    // "5-9" and reported as record 5, with `records` left untouched.
    if (owner_.Count(FileCall::kRead, name() + " " + Run(first, count))) {
      Throw(Operation::kRead, name(), static_cast<int64_t>(first), EIO);
    }
    base_->ReadRecords(first, count, records);
  }

  void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) override {
    // No part of the run reaches the file underneath when this call is the one to fail.
    if (owner_.Count(FileCall::kWrite, name() + " " + Run(first, count))) {
      Throw(Operation::kWrite, name(), static_cast<int64_t>(first), ENOSPC);
    }
    base_->WriteRecords(first, count, records);
  }

  void Flush() override {
    if (owner_.Count(FileCall::kFlush, name())) Throw(Operation::kFlush, name(), -1, EIO);
    base_->Flush();
  }

  void Close() override {
    // The file underneath is closed before the throw, so a failed close does not leave it open.
    if (owner_.Count(FileCall::kClose, name())) {
      try {
        base_->Close();
      } catch (const Failure&) {
        // The injected failure is the one reported.
      }
      Throw(Operation::kClose, name(), -1, EIO);
    }
    base_->Close();
  }

 private:
  FaultFileSystem& owner_;
  std::unique_ptr<RecordFile> base_;
};

}  // namespace

const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::kOpen:
      return "open";
    case FileCall::kCreate:
      return "create";
    case FileCall::kSize:
      return "size";
    case FileCall::kRead:
      return "read";
    case FileCall::kWrite:
      return "write";
    case FileCall::kFlush:
      return "flush";
    case FileCall::kClose:
      return "close";
    case FileCall::kErase:
      return "erase";
    case FileCall::kRename:
      return "rename";
    case FileCall::kSyncDirectory:
      return "sync-directory";
    case FileCall::kExists:
      return "exists";
    case FileCall::kCopyOwnerAndMode:
      return "copy-owner";
    case FileCall::kLockDirectory:
      return "lock";
    case FileCall::kMakeDirectory:
      return "make-directory";
    case FileCall::kLink:
      return "link";
    case FileCall::kListDirectory:
      return "list";
    case FileCall::kRemoveDirectory:
      return "remove-directory";
    case FileCall::kInspect:
      return "inspect";
  }
  return "call";
}

// The counter goes up before the comparison, so the first call is 1 and a `fail_at_` of 0 matches
// nothing. Equality makes the fault a single one: with FailCall(3) the third call fails and the
// fourth goes through, which lets a test watch how a program recovers.
bool FaultFileSystem::Count(FileCall call, const std::string& what) {
  ++calls_;
  // Indexing by the enumerator needs `kFileCallKinds` to match the number of FileCall values; a
  // new kind must raise it too.
  ++by_kind_[static_cast<std::size_t>(call)];
  log_.push_back(std::string(FileCallName(call)) + " " + what);
  return calls_ == fail_at_;
}

std::unique_ptr<RecordFile> FaultFileSystem::Open(const std::string& name, std::size_t record_size,
                                                  OpenMode mode) {
  // The call is counted before the file underneath is opened, so an open that fails there by
  // itself still uses up a number and has a log entry.
  if (Count(FileCall::kOpen, name)) Throw(Operation::kOpen, name, -1, EIO);
  return std::make_unique<FaultRecordFile>(*this, base_.Open(name, record_size, mode));
}

std::unique_ptr<RecordFile> FaultFileSystem::Create(const std::string& name,
                                                    std::size_t record_size) {
  if (Count(FileCall::kCreate, name)) Throw(Operation::kCreate, name, -1, EIO);
  return std::make_unique<FaultRecordFile>(*this, base_.Create(name, record_size));
}

bool FaultFileSystem::Erase(const std::string& name) {
  // The file stays in place, and the caller learns of the failure from the result alone, with no
  // exception.
  if (Count(FileCall::kErase, name)) return false;
  return base_.Erase(name);
}

bool FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Count(FileCall::kRename, from + " " + to)) return false;
  return base_.Rename(from, to);
}

void FaultFileSystem::SyncDirectory(const std::string& name) {
  // Logged as "sync-directory" but thrown as a flush, since Operation has no value for a
  // directory.
  if (Count(FileCall::kSyncDirectory, name)) Throw(Operation::kFlush, name, -1, EIO);
  base_.SyncDirectory(name);
}

bool FaultFileSystem::Exists(const std::string& name) {
  if (Count(FileCall::kExists, name)) return false;
  return base_.Exists(name);
}

Entry FaultFileSystem::Inspect(const std::string& name) {
  if (Count(FileCall::kInspect, name)) Throw(Operation::kOpen, name, -1, EIO);
  return base_.Inspect(name);
}

void FaultFileSystem::CopyOwnerAndMode(const std::string& model, const std::string& name) {
  // The log entry holds both names, the failure only the file that was to receive the owner and
  // mode.
  if (Count(FileCall::kCopyOwnerAndMode, model + " " + name)) {
    Throw(Operation::kCreate, name, -1, EIO);
  }
  base_.CopyOwnerAndMode(model, name);
}

std::unique_ptr<DirectoryLock> FaultFileSystem::LockDirectory(const std::string& name,
                                                              LockMode mode) {
  if (Count(FileCall::kLockDirectory, name)) Throw(Operation::kOpen, name, -1, EIO);
  // The lock is handed out unwrapped, so letting it go is not a counted call.
  return base_.LockDirectory(name, mode);
}

void FaultFileSystem::MakeDirectory(const std::string& name) {
  if (Count(FileCall::kMakeDirectory, name)) Throw(Operation::kCreate, name, -1, ENOSPC);
  base_.MakeDirectory(name);
}

bool FaultFileSystem::Link(const std::string& from, const std::string& to) {
  if (Count(FileCall::kLink, from + " " + to)) return false;
  return base_.Link(from, to);
}

std::vector<std::string> FaultFileSystem::ListDirectory(const std::string& name) {
  // The result looks like that of an empty directory; failed() and the log tell the two apart.
  if (Count(FileCall::kListDirectory, name)) return {};
  return base_.ListDirectory(name);
}

bool FaultFileSystem::RemoveDirectory(const std::string& name) {
  if (Count(FileCall::kRemoveDirectory, name)) return false;
  return base_.RemoveDirectory(name);
}

}  // namespace platform
