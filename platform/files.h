// Binary files of fixed-size records, named by DOS paths.
//
// A name such as "C:\PAF\indiv2.dat" is turned into a host path by
// ResolveDosPath; every operation that fails throws a Failure that names the
// file as the program gave it, and the record where there is one.
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class OpenMode { kRead, kReadWrite };

class RecordFile {
 public:
  virtual ~RecordFile() = default;

  // The file's name as the program gave it.
  virtual const std::string& name() const = 0;
  virtual std::size_t record_size() const = 0;
  // The file's size in bytes.
  virtual uint64_t SizeInBytes() = 0;
  // The number of whole records the file holds.
  uint64_t SizeInRecords() { return SizeInBytes() / record_size(); }
  // Reads record `n` whole into `record` (record_size() bytes); a record
  // that the file does not hold whole is a failure.
  virtual void Read(uint64_t n, uint8_t* record) = 0;
  // Writes record `n` (record_size() bytes) at byte n x record_size().
  virtual void Write(uint64_t n, const uint8_t* record) = 0;
  // Reads records `first` to `first` + `count` - 1 whole into `records`
  // (count x record_size() bytes) in one call; where the file does not hold
  // one of them whole, the failure is Read's for the first such record. By
  // default, record by record.
  virtual void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) {
    for (uint64_t i = 0; i < count; ++i) Read(first + i, records + i * record_size());
  }
  // Writes `count` records from `records` at record `first` on, in one call.
  // By default, record by record.
  virtual void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) {
    for (uint64_t i = 0; i < count; ++i) Write(first + i, records + i * record_size());
  }
  // Puts everything written so far on the disk.
  virtual void Flush() = 0;
  // Closes the file; later calls are failures.
  virtual void Close() = 0;
  // Tells that the program will not flush the file: a file that it fills in
  // many large writes gains nothing from having them started on their way
  // to the disk at once. Only a hint; no call of the file.
  virtual void WillNotFlush() {}
};

enum class LockMode { kShared, kExclusive };

// What a directory entry is, as the entry itself says: a symbolic link is
// the link, never what it points to.
enum class EntryKind { kNone, kFile, kDirectory, kLink, kPipe, kDevice, kOther };

struct Entry {
  EntryKind kind = EntryKind::kNone;
  // Two entries with the same device and inode are one file under two names
  // (hard links); both are 0 for no entry.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool SameFileAs(const Entry& other) const {
    return kind != EntryKind::kNone && device == other.device && inode == other.inode;
  }
};

// "a symbolic link", "a directory", "a named pipe (FIFO)", ... for a kind
// that is no regular file; "a file" for one.
const char* EntryKindWords(EntryKind kind);

// A lock on a directory. It is released when the object goes, and by the
// system when the process ends in any way.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file in records of `record_size` bytes. A
  // symbolic link, a directory, a FIFO or a device under that name is a
  // failure at once: no link is followed and the open never waits.
  virtual std::unique_ptr<RecordFile> Open(const std::string& name, std::size_t record_size,
                                           OpenMode mode) = 0;
  // Creates a new, empty file for reading and writing. A regular file of
  // that name is replaced by a new one (never written into: another name it
  // has keeps its bytes); anything else of that name is a failure.
  virtual std::unique_ptr<RecordFile> Create(const std::string& name, std::size_t record_size) = 0;
  // Removes a file; false when that fails.
  virtual bool Erase(const std::string& name) = 0;
  // Renames `from` to `to` in one step, replacing `to` when it exists; false when that fails.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Puts the directory entries of the directory that holds `name` on the disk.
  virtual void SyncDirectory(const std::string& name) = 0;
  // Whether a file of that name exists.
  virtual bool Exists(const std::string& name) = 0;
  // What the entry `name` is, following no link at its end; kind kNone when
  // there is none. A failure to tell throws.
  virtual Entry Inspect(const std::string& name) = 0;
  // Gives file `name` the permissions of file `model` and, where the system
  // allows it, its owner and group.
  virtual void CopyOwnerAndMode(const std::string& model, const std::string& name) = 0;
  // Locks the directory that holds `name`, never waiting: nullptr when
  // another process holds a lock that excludes this one. Shared locks go
  // together; an exclusive lock goes with no other.
  virtual std::unique_ptr<DirectoryLock> LockDirectory(const std::string& name, LockMode mode) = 0;

  // Creates the directory `name` (no separator at its end); a directory of
  // that name that is there already is no failure.
  virtual void MakeDirectory(const std::string& name) = 0;
  // Gives file `from` the second name `to` (a hard link); false when the
  // system cannot, as on a file system without links.
  virtual bool Link(const std::string& from, const std::string& to) = 0;
  // The names of the entries of directory `name`, in byte order; none when
  // there is no such directory.
  virtual std::vector<std::string> ListDirectory(const std::string& name) = 0;
  // Removes the empty directory `name`; false when that fails.
  virtual bool RemoveDirectory(const std::string& name) = 0;
};

// The host file system.
FileSystem& HostFileSystem();

// Reads file `name` whole through `files` into `bytes`; false, with nothing
// read, when it holds more than `most` bytes.
bool ReadSmallFile(FileSystem& files, const std::string& name, std::string& bytes,
                   uint64_t most = UINT64_MAX);

// Creates file `name` through `files` with `bytes` as its whole content (one
// record), replacing a file of that name, and puts it on the disk.
void WriteSmallFile(FileSystem& files, const std::string& name, std::string_view bytes);

// The host path of DOS path `dos_path`: a leading drive is dropped; a
// backslash right after it means the root, none the current directory;
// backslashes become '/'; and each part that no entry has exactly is matched
// case-insensitively (the first such entry in byte order), else kept as given.
std::string ResolveDosPath(const std::string& dos_path);

// Whether `a` and `b` name the same file as ResolveDosPath matches names:
// the letters a to z without regard to case, every other byte as it is.
bool SameFileName(std::string_view a, std::string_view b);

}  // namespace platform

#endif  // PLATFORM_FILES_H_
