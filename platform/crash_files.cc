#include "platform/crash_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/error.h"

namespace platform {

struct CrashFileSystem::Inode {
  std::string bytes;    // as the program sees them
  std::string flushed;  // as they are on the disk
};

namespace {

constexpr uint64_t kPageSize = 4096;

std::string LastPart(const std::string& name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

class CrashRecordFile : public RecordFile {
 public:
  CrashRecordFile(CrashFileSystem& owner, std::shared_ptr<CrashFileSystem::Inode> inode,
                  std::string name, std::size_t record_size)
      : owner_(owner),
        inode_(std::move(inode)),
        name_(std::move(name)),
        record_size_(record_size) {}

  const std::string& name() const override { return name_; }
  std::size_t record_size() const override { return record_size_; }

  uint64_t SizeInBytes() override {
    Call(Operation::kSize, -1);
    return inode_->bytes.size();
  }

  void Read(uint64_t n, uint8_t* record) override { ReadRecords(n, 1, record); }

  void Write(uint64_t n, const uint8_t* record) override { WriteRecords(n, 1, record); }

  void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) override {
    Call(Operation::kRead, static_cast<int64_t>(first));
    if (count == 0) return;
    const uint64_t whole = inode_->bytes.size() / record_size_;
    if (first + count > whole) {
      Fail(kDiskReadError, Operation::kRead, name_, static_cast<int64_t>(std::max(first, whole)),
           "the record lies beyond the end of the file");
    }
    std::memcpy(records, inode_->bytes.data() + first * record_size_, count * record_size_);
  }

  // The last page of the run is the last page written.
  void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) override {
    Call(Operation::kWrite, static_cast<int64_t>(first));
    if (count == 0) return;
    const uint64_t end = (first + count) * record_size_;
    if (inode_->bytes.size() < end) inode_->bytes.resize(end, '\0');
    std::memcpy(inode_->bytes.data() + first * record_size_, records, count * record_size_);
    owner_.Wrote(inode_, (end - 1) / kPageSize);
  }

  void Flush() override {
    Call(Operation::kFlush, -1);
    inode_->flushed = inode_->bytes;
    owner_.Flushed(inode_.get());
  }

  void Close() override {
    Call(Operation::kClose, -1);
    closed_ = true;
  }

 private:
  void Call(Operation op, int64_t record) {
    if (!owner_.Count()) throw PowerLoss();
    if (closed_) Fail(kFileNotOpen, op, name_, record, "the file is not open");
  }

  CrashFileSystem& owner_;
  std::shared_ptr<CrashFileSystem::Inode> inode_;
  std::string name_;
  std::size_t record_size_;
  bool closed_ = false;
};

class CrashLock : public DirectoryLock {};

}  // namespace

CrashFileSystem::CrashFileSystem(const DiskFiles& disk) {
  for (const auto& [name, bytes] : disk) {
    auto inode = std::make_shared<Inode>();
    inode->bytes = bytes;
    inode->flushed = bytes;
    seen_[name] = inode;
  }
  on_disk_ = seen_;
}

CrashFileSystem::~CrashFileSystem() = default;

bool CrashFileSystem::Count() {
  if (crashed_) return false;
  ++calls_;
  if (calls_ != crash_at_) return true;
  disk_at_crash_ = DiskAfterLoss();
  crashed_ = true;
  return false;
}

void CrashFileSystem::Wrote(const std::shared_ptr<Inode>& inode, uint64_t page) {
  last_written_ = inode;
  last_page_ = page;
}

void CrashFileSystem::Flushed(const Inode* inode) {
  if (last_written_.get() == inode) last_written_.reset();
}

DiskFiles CrashFileSystem::DiskAfterLoss() const {
  DiskFiles disk;
  if (loss_ == Loss::kUnsyncedLost) {
    for (const auto& [name, inode] : on_disk_) disk[name] = inode->flushed;
    return disk;
  }
  for (const auto& [name, inode] : seen_) {
    std::string bytes = inode->bytes;
    if (inode == last_written_) {
      // The second half of the page keeps what the disk held there; where
      // it held nothing, the file ends at the tear.
      const uint64_t from = last_page_ * kPageSize + kPageSize / 2;
      const uint64_t to = std::min<uint64_t>((last_page_ + 1) * kPageSize, bytes.size());
      for (uint64_t i = from; i < to; ++i) {
        if (i >= inode->flushed.size()) {
          bytes.resize(i);
          break;
        }
        bytes[i] = inode->flushed[i];
      }
    }
    disk[name] = bytes;
  }
  return disk;
}

DiskFiles CrashFileSystem::Disk() const {
  if (crashed_) return disk_at_crash_;
  DiskFiles disk;
  for (const auto& [name, inode] : seen_) disk[name] = inode->bytes;
  return disk;
}

std::string CrashFileSystem::Find(const std::string& name) const {
  const std::string part = LastPart(name);
  if (seen_.count(part)) return part;
  for (const auto& entry : seen_) {
    if (SameFileName(entry.first, part)) return entry.first;
  }
  return "";
}

std::unique_ptr<RecordFile> CrashFileSystem::Open(const std::string& name, std::size_t record_size,
                                                  OpenMode) {
  if (!Count()) throw PowerLoss();
  const std::string found = Find(name);
  if (found.empty()) throw Failure(PosixError(Operation::kOpen, name, -1, ENOENT));
  return std::make_unique<CrashRecordFile>(*this, seen_.at(found), name, record_size);
}

std::unique_ptr<RecordFile> CrashFileSystem::Create(const std::string& name,
                                                    std::size_t record_size) {
  if (!Count()) throw PowerLoss();
  std::string found = Find(name);
  if (found.empty()) found = LastPart(name);
  auto inode = std::make_shared<Inode>();
  seen_[found] = inode;
  return std::make_unique<CrashRecordFile>(*this, inode, name, record_size);
}

bool CrashFileSystem::Erase(const std::string& name) {
  if (!Count()) return false;
  const std::string found = Find(name);
  if (found.empty()) return false;
  seen_.erase(found);
  return true;
}

bool CrashFileSystem::Rename(const std::string& from, const std::string& to) {
  if (!Count()) return false;
  const std::string found = Find(from);
  if (found.empty()) return false;
  std::string target = Find(to);
  if (target.empty()) target = LastPart(to);
  std::shared_ptr<Inode> inode = seen_.at(found);
  seen_.erase(found);
  seen_[target] = inode;
  return true;
}

void CrashFileSystem::SyncDirectory(const std::string&) {
  if (!Count()) throw PowerLoss();
  on_disk_ = seen_;
}

bool CrashFileSystem::Exists(const std::string& name) {
  if (!Count()) throw PowerLoss();
  return !Find(name).empty();
}

Entry CrashFileSystem::Inspect(const std::string& name) {
  if (!Count()) throw PowerLoss();
  const std::string found = Find(name);
  if (found.empty()) return Entry{};
  // A file's inode is its place in memory.
  return Entry{EntryKind::kFile, 1, reinterpret_cast<uintptr_t>(seen_.at(found).get())};
}

void CrashFileSystem::CopyOwnerAndMode(const std::string&, const std::string& name) {
  if (!Count()) throw PowerLoss();
  if (Find(name).empty()) throw Failure(PosixError(Operation::kOpen, name, -1, ENOENT));
}

std::unique_ptr<DirectoryLock> CrashFileSystem::LockDirectory(const std::string&, LockMode) {
  if (!Count()) throw PowerLoss();
  return std::make_unique<CrashLock>();
}

void CrashFileSystem::MakeDirectory(const std::string& name) {
  if (!Count()) throw PowerLoss();
  throw Failure(PosixError(Operation::kCreate, name, -1, ENOTSUP));
}

bool CrashFileSystem::Link(const std::string&, const std::string&) {
  if (!Count()) throw PowerLoss();
  return false;
}

std::vector<std::string> CrashFileSystem::ListDirectory(const std::string&) {
  if (!Count()) throw PowerLoss();
  return {};
}

bool CrashFileSystem::RemoveDirectory(const std::string&) {
  Count();
  return false;
}

}  // namespace platform
