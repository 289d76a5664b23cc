/*
 * Keeps a tree of shared inodes in memory, each with a live state for the program and a disk state
 * for what would survive a power loss. A file system call first counts itself with Count, then
 * resolves its names with Find, and changes only the live side, while NoteChange queues each
 * change of a folder's entries. Flush and SyncDirectory carry live state over to the disk side,
 * and Disk combines both sides with the queue into the files a test examines. Open files share the
 * counter and report their writes back, so that Disk knows which page to tear.
 */
#include "platform/crash_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/error.h"

namespace platform {

// Inodes are shared by folder entries, open files and queued changes, so an erased or replaced
// file lives on as long as an old disk state or an open handle still needs it.
struct CrashFileSystem::Inode {
  bool folder = false;
  std::string bytes;    // a file's bytes as the program sees them
  std::string flushed;  // and as they are on the disk
  Entries entries;      // a folder's entries as the program sees them
  Entries synced;       // and as its last sync left them on the disk
};

namespace {

constexpr uint64_t kPageSize = 4096;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of `name` after its drive. A separator or "." at the end gives
// an empty last part: the name is the folder itself.
std::vector<std::string> PartsOf(const std::string& name) {
  // After the drive, "C:\PAF\a.dat" begins with a separator; the empty part it makes is dropped
  // below, leaving "PAF" and "a.dat".
  std::size_t at = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  std::vector<std::string> parts;
  std::string part;
  bool folder_itself = false;
  // Runs one step past the last character, so that the end of the name closes the last part just
  // as a separator would.
  for (; at <= name.size(); ++at) {
    if (at < name.size() && !IsSeparator(name[at])) {
      part += name[at];
      continue;
    }
    // Empty and "." parts are dropped wherever they stand, but only the last one decides the flag:
    // "C:\PAF" gives {"PAF"}, "C:\PAF\" gives {"PAF", ""}.
    folder_itself = part.empty() || part == ".";
    if (!folder_itself) parts.push_back(part);
    part.clear();
  }
  if (folder_itself) parts.push_back("");
  return parts;
}

// Holds the inode, not the name, so an open file keeps reading and writing the same bytes after
// its name is renamed, erased or given to a new file. The owner is held by reference and must
// outlive it.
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
    // A partial record at the end does not count: with 130 bytes and records of 128, only record 0
    // can be read. The failure names the first record that is missing, so reading records 0 to 2
    // there reports record 1.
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
    // A write beyond the end fills the gap with zeros: record 3 of 100 bytes in an empty file
    // makes it 400 bytes long, the first 300 of them zero.
    if (inode_->bytes.size() < end) inode_->bytes.resize(end, '\0');
    std::memcpy(inode_->bytes.data() + first * record_size_, records, count * record_size_);
    // The page comes from the last byte written, not from the end: a run ending at 4096 lies in
    // page 0, one ending at 4097 in page 1.
    owner_.Wrote(inode_, (end - 1) / kPageSize);
  }

  void Flush() override {
    Call(Operation::kFlush, -1);
    // Only the bytes reach the disk here. The name of a newly created file still waits for the
    // sync of its folder.
    inode_->flushed = inode_->bytes;
    owner_.Flushed(inode_.get());
  }

  void Close() override {
    // Closing does not flush: bytes written since the last Flush stay off the disk side.
    Call(Operation::kClose, -1);
    closed_ = true;
  }

 private:
  // The power is checked before the closed state, so a call on a closed file is counted too and
  // can be the one at which the power goes.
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

// Looks the entry up in the live folder, and `at` throws once that entry is gone, so callers take
// the inode before they erase the entry.
std::shared_ptr<CrashFileSystem::Inode> CrashFileSystem::Place::inode() const {
  if (!folder) return nullptr;
  if (part.empty()) return folder;
  return entry.empty() ? nullptr : folder->entries.at(entry);
}

// A separator at the end of `directory` would leave an empty last part here, which Find would then
// demand of the names it is given.
CrashFileSystem::CrashFileSystem(const DiskFiles& disk, const std::string& directory)
    : directory_(PartsOf(directory)), root_(std::make_shared<Inode>()) {
  root_->folder = true;
  for (const auto& [path, bytes] : disk) {
    std::shared_ptr<Inode> folder = root_;
    std::size_t at = 0;
    for (std::size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
      // A missing folder gets a null slot from operator[], filled at once, so "a/b/X.DAT" needs no
      // "a/" or "a/b/" of its own in `disk`.
      std::shared_ptr<Inode>& sub = folder->entries[path.substr(at, slash - at)];
      if (!sub) {
        sub = std::make_shared<Inode>();
        sub->folder = true;
      }
      folder = sub;
    }
    if (at == path.size()) continue;  // a folder
    auto file = std::make_shared<Inode>();
    file->bytes = file->flushed = bytes;
    folder->entries[path.substr(at)] = file;
  }
  // All of it is on the disk.
  std::vector<Inode*> folders = {root_.get()};
  while (!folders.empty()) {
    Inode* folder = folders.back();
    folders.pop_back();
    // Copied only once the whole tree is built, since entries added afterwards would count as
    // never synced.
    folder->synced = folder->entries;
    for (const auto& entry : folder->entries) {
      if (entry.second->folder) folders.push_back(entry.second.get());
    }
  }
}

CrashFileSystem::~CrashFileSystem() = default;

bool CrashFileSystem::Count() {
  if (crashed_) return false;
  ++calls_;
  // The count is at least 1 here, so a `crash_at_` of 0 never matches. The failing call is counted
  // and later ones are not: after a crash at call 3, calls() stays 3.
  if (calls_ != crash_at_) return true;
  crashed_ = true;
  return false;
}

void CrashFileSystem::Wrote(const std::shared_ptr<Inode>& inode, uint64_t page) {
  // One page is remembered for the whole file system, so a write to another file replaces it.
  // Sharing the inode keeps its address from being reused while Disk compares against it.
  last_written_ = inode;
  last_page_ = page;
}

void CrashFileSystem::Flushed(const Inode* inode) {
  // Flushing another file leaves the remembered page open to tearing.
  if (last_written_.get() == inode) last_written_.reset();
}

std::vector<std::string> CrashFileSystem::UnsyncedChanges() const {
  std::vector<std::string> changes;
  // The position in this list is the bit number in `reached`. A SyncDirectory removes changes and
  // so renumbers those after them.
  for (const Change& change : unsynced_) changes.push_back(change.what);
  return changes;
}

CrashFileSystem::Entries CrashFileSystem::EntriesOnDisk(const Inode& folder,
                                                        uint64_t reached) const {
  Entries entries = folder.synced;
  // Changes are replayed in the order made, over the last synced entries. `reached` has 64 bits,
  // and a longer shift would be undefined, so changes from index 64 on count as lost.
  for (std::size_t i = 0; i < unsynced_.size() && i < 64; ++i) {
    if (unsynced_[i].folder.get() != &folder || ((reached >> i) & 1) == 0) continue;
    for (const auto& [name, inode] : unsynced_[i].entries) {
      if (inode) {
        entries[name] = inode;
      } else {
        entries.erase(name);
      }
    }
  }
  return entries;
}

DiskFiles CrashFileSystem::Disk(uint64_t reached) const {
  const bool lost = crashed_ && loss_ == Loss::kUnsyncedLost;
  const bool torn = crashed_ && loss_ == Loss::kLastPageTorn;
  DiskFiles disk;
  std::vector<std::pair<const Inode*, std::string>> folders = {{root_.get(), ""}};
  while (!folders.empty()) {
    // Copied, not referenced, because the element is popped next and pushes in the loop may move
    // the vector.
    const auto [folder, prefix] = folders.back();
    folders.pop_back();
    for (const auto& [name, inode] : lost ? EntriesOnDisk(*folder, reached) : folder->entries) {
      if (inode->folder) {
        disk[prefix + name + "/"] = "";
        folders.push_back({inode.get(), prefix + name + "/"});
        continue;
      }
      std::string bytes = lost ? inode->flushed : inode->bytes;
      if (torn && inode == last_written_) {
        // The second half of the page keeps what the disk held there; where
        // it held nothing, the file ends at the tear.
        const uint64_t from = last_page_ * kPageSize + kPageSize / 2;
        // With 3000 live bytes and 2500 flushed in page 0, bytes 2048 to 2499 come from the disk
        // side and the file ends at 2500. When the live bytes end before the half page, the range
        // is empty and nothing is torn.
        const uint64_t to = std::min<uint64_t>((last_page_ + 1) * kPageSize, bytes.size());
        for (uint64_t i = from; i < to; ++i) {
          if (i >= inode->flushed.size()) {
            bytes.resize(i);
            break;
          }
          bytes[i] = inode->flushed[i];
        }
      }
      disk[prefix + name] = bytes;
    }
  }
  return disk;
}

// Counts no call itself, so one operation may resolve several names. An early return leaves
// `folder` null, which callers take as a path that does not exist.
CrashFileSystem::Place CrashFileSystem::Find(const std::string& name) const {
  const std::vector<std::string> parts = PartsOf(name);
  Place place;
  if (parts.size() < directory_.size()) return place;
  for (std::size_t i = 0; i < directory_.size(); ++i) {
    if (!SameFileName(parts[i], directory_[i])) return place;
  }
  // The exact name is tried first, so two entries differing only in case can both be reached. An
  // empty result means no match.
  auto entry_of = [](const Entries& entries, const std::string& part) -> std::string {
    if (entries.count(part)) return part;
    for (const auto& entry : entries) {
      if (SameFileName(entry.first, part)) return entry.first;
    }
    return "";
  };
  std::shared_ptr<Inode> folder = root_;
  std::string path;
  // Stops before the last part, which may be missing, as Create and MakeDirectory need. Those
  // before it must be existing folders.
  for (std::size_t i = directory_.size(); i + 1 < parts.size(); ++i) {
    const std::string entry = entry_of(folder->entries, parts[i]);
    if (entry.empty() || !folder->entries.at(entry)->folder) return place;
    folder = folder->entries.at(entry);
    path += entry + "/";
  }
  place.folder = folder;
  // For the data directory's own name the part stays empty, and inode() then answers with the
  // folder itself.
  if (parts.size() > directory_.size()) place.part = parts.back();
  if (!place.part.empty()) place.entry = entry_of(folder->entries, place.part);
  place.path = path + (place.entry.empty() ? place.part : place.entry);
  return place;
}

void CrashFileSystem::NoteChange(
    std::shared_ptr<Inode> folder,
    std::vector<std::pair<std::string, std::shared_ptr<Inode>>> entries, std::string what) {
  // One element is the unit that survives or is lost as a whole, so entries that must reach the
  // disk together belong in one call.
  unsynced_.push_back({std::move(folder), std::move(entries), std::move(what)});
}

std::unique_ptr<RecordFile> CrashFileSystem::Open(const std::string& name, std::size_t record_size,
                                                  OpenMode) {
  if (!Count()) throw PowerLoss();
  const std::shared_ptr<Inode> inode = Find(name).inode();
  if (!inode) throw Failure(PosixError(Operation::kOpen, name, -1, ENOENT));
  if (inode->folder) throw Failure(PosixError(Operation::kOpen, name, -1, EISDIR));
  return std::make_unique<CrashRecordFile>(*this, inode, name, record_size);
}

std::unique_ptr<RecordFile> CrashFileSystem::Create(const std::string& name,
                                                    std::size_t record_size) {
  if (!Count()) throw PowerLoss();
  const Place place = Find(name);
  if (!place.folder || place.part.empty()) {
    throw Failure(PosixError(Operation::kCreate, name, -1, ENOENT));
  }
  const std::shared_ptr<Inode> replaced = place.inode();
  if (replaced && replaced->folder) {
    throw Failure(PosixError(Operation::kCreate, name, -1, EISDIR));
  }
  // A file of that name is replaced by a new one.
  const std::string entry = replaced ? place.entry : place.part;
  // A fresh inode, not the old one emptied: if this change is lost, the synced entry still leads
  // to the old file and its flushed bytes. If it reaches the disk without a Flush, the new file is
  // empty there.
  auto inode = std::make_shared<Inode>();
  place.folder->entries[entry] = inode;
  NoteChange(place.folder, {{entry, inode}}, "create " + place.path);
  return std::make_unique<CrashRecordFile>(*this, inode, name, record_size);
}

bool CrashFileSystem::Erase(const std::string& name) {
  if (!Count()) return false;
  const Place place = Find(name);
  const std::shared_ptr<Inode> inode = place.inode();
  if (!inode || inode->folder) return false;
  // The bytes stay reachable through the folder's synced entries until the erasure is synced.
  place.folder->entries.erase(place.entry);
  NoteChange(place.folder, {{place.entry, nullptr}}, "erase " + place.path);
  return true;
}

bool CrashFileSystem::Rename(const std::string& from, const std::string& to) {
  if (!Count()) return false;
  const Place source = Find(from);
  const Place target = Find(to);
  const std::shared_ptr<Inode> inode = source.inode();
  if (!inode || source.part.empty() || !target.folder || target.part.empty()) return false;
  const std::shared_ptr<Inode> replaced = target.inode();
  if (replaced && replaced->folder) return false;
  // Both names lead to the same file, as after a Link, so nothing changes and both stay, as POSIX
  // rename does. A rename that alters only the case also ends here and keeps the old spelling.
  if (replaced == inode) return true;
  const std::string name = target.entry.empty() ? target.part : target.entry;
  const std::string what = "rename " + source.path + " " + target.path;
  source.folder->entries.erase(source.entry);
  target.folder->entries[name] = inode;
  if (source.folder == target.folder) {
    NoteChange(source.folder, {{source.entry, nullptr}, {name, inode}}, what);
  } else {
    // Between folders, the two entries reach the disk each on its own.
    NoteChange(target.folder, {{name, inode}}, what + " (the new name)");
    // Either change can survive alone: with only the new name on the disk the file is in both
    // folders, with only this one it is in neither.
    NoteChange(source.folder, {{source.entry, nullptr}}, what + " (the old name goes)");
  }
  return true;
}

void CrashFileSystem::SyncDirectory(const std::string& name) {
  if (!Count()) throw PowerLoss();
  const Place place = Find(name);
  if (!place.folder) throw Failure(PosixError(Operation::kFlush, name, -1, ENOENT));
  // The folder synced is the one holding the name's last part: "C:\PAF\sub\" syncs sub,
  // "C:\PAF\sub" the data directory. File bytes are not flushed by this.
  place.folder->synced = place.folder->entries;
  // These changes are now part of `synced`; left queued, they would be offered to the test as
  // still losable.
  unsynced_.erase(
      std::remove_if(unsynced_.begin(), unsynced_.end(),
                     [&](const Change& change) { return change.folder == place.folder; }),
      unsynced_.end());
}

bool CrashFileSystem::Exists(const std::string& name) {
  if (!Count()) throw PowerLoss();
  return Find(name).inode() != nullptr;
}

Entry CrashFileSystem::Inspect(const std::string& name) {
  if (!Count()) throw PowerLoss();
  const std::shared_ptr<Inode> inode = Find(name).inode();
  // A missing name is an answer here, not an error. The address below is the same for two linked
  // names, and identifies a file only while its inode lives.
  if (!inode) return Entry{};
  // An entry's inode is its place in memory.
  return Entry{inode->folder ? EntryKind::kDirectory : EntryKind::kFile, 1,
               reinterpret_cast<uintptr_t>(inode.get())};
}

void CrashFileSystem::CopyOwnerAndMode(const std::string& model, const std::string& name) {
  if (!Count()) throw PowerLoss();
  // Inodes carry no owner or mode, so nothing is copied; the call only requires that both names
  // exist.
  if (!Find(model).inode()) throw Failure(PosixError(Operation::kOpen, model, -1, ENOENT));
  if (!Find(name).inode()) throw Failure(PosixError(Operation::kCreate, name, -1, ENOENT));
}

std::unique_ptr<DirectoryLock> CrashFileSystem::LockDirectory(const std::string&, LockMode) {
  if (!Count()) throw PowerLoss();
  // Name and mode are ignored, and each call gets a lock, even while another is held.
  return std::make_unique<CrashLock>();
}

void CrashFileSystem::MakeDirectory(const std::string& name) {
  if (!Count()) throw PowerLoss();
  const Place place = Find(name);
  if (!place.folder || place.part.empty()) {
    throw Failure(PosixError(Operation::kCreate, name, -1, ENOENT));
  }
  if (const std::shared_ptr<Inode> inode = place.inode()) {
    // An existing folder counts as success and queues no change. Missing parents are not made;
    // they fail above.
    if (inode->folder) return;
    throw Failure(PosixError(Operation::kCreate, name, -1, EEXIST));
  }
  auto folder = std::make_shared<Inode>();
  folder->folder = true;
  place.folder->entries[place.part] = folder;
  NoteChange(place.folder, {{place.part, folder}}, "make " + place.path + "/");
}

bool CrashFileSystem::Link(const std::string& from, const std::string& to) {
  if (!Count()) throw PowerLoss();
  // Checked after the count, so turning links off does not shift the number of any later call.
  if (!links_) return false;
  const std::shared_ptr<Inode> inode = Find(from).inode();
  const Place target = Find(to);
  if (!inode || inode->folder || !target.folder || target.part.empty() || target.inode()) {
    return false;
  }
  // Both names now share one inode, so a write or Flush through either holds for both. Only the
  // new name waits for a folder sync.
  target.folder->entries[target.part] = inode;
  NoteChange(target.folder, {{target.part, inode}}, "link " + target.path);
  return true;
}

std::vector<std::string> CrashFileSystem::ListDirectory(const std::string& name) {
  if (!Count()) throw PowerLoss();
  const std::shared_ptr<Inode> folder = Find(name).inode();
  std::vector<std::string> names;
  // A missing name and a file both give an empty list, the same as an empty folder.
  if (!folder || !folder->folder) return names;
  for (const auto& entry : folder->entries) names.push_back(entry.first);
  return names;
}

bool CrashFileSystem::RemoveDirectory(const std::string& name) {
  if (!Count()) return false;
  const Place place = Find(name);
  const std::shared_ptr<Inode> folder = place.inode();
  // Emptiness is judged by the live entries. If the removal is lost, the folder returns on the
  // disk with whatever its own synced entries still hold.
  if (!folder || !folder->folder || place.part.empty() || !folder->entries.empty()) return false;
  place.folder->entries.erase(place.entry);
  NoteChange(place.folder, {{place.entry, nullptr}}, "remove " + place.path + "/");
  return true;
}

}  // namespace platform
