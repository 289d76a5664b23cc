// The host file system over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/host_entries.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A name typed at a prompt holds code page 437 bytes, the host's names are
// UTF-8: `part` with each byte above 127 made the UTF-8 of its glyph.
std::string Utf8OfTyped(const std::string& part) {
  std::string utf8;
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      AppendCp437Glyph(byte, true, utf8);
    }
  }
  return utf8;
}

// `dir` + the entry named `part`, exactly when there is one, else the entry
// named by `part` typed in code page 437, else the first entry whose name
// matches either case-insensitively, else `part` as given.
std::string MatchPart(const std::string& dir, const std::string& part) {
  auto join = [&dir](const std::string& name) {
    return dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
  };
  if (part == "." || part == ".." || EntryExists(join(part))) return join(part);
  const std::string typed = Utf8OfTyped(part);
  if (typed != part && EntryExists(join(typed))) return join(typed);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return join(part);
  std::string best;
  while (struct dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if ((SameFileName(name, part) || SameFileName(name, typed)) && (best.empty() || name < best)) {
      best = name;
    }
  }
  ::closedir(d);
  return join(best.empty() ? part : best);
}

// A record file whose every call goes to the file at once: the programs
// read and write their files whole, or a run of records in one call, and
// the records they read are never more than the file holds whole.
class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(std::string name, std::string path, std::size_t record_size, int fd,
                  uint64_t size)
      : name_(std::move(name)),
        path_(std::move(path)),
        record_size_(record_size),
        fd_(fd),
        size_(size) {}
  ~PosixRecordFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::string& name() const override { return name_; }
  std::size_t record_size() const override { return record_size_; }

  uint64_t SizeInBytes() override {
    CheckOpen(Operation::kSize, -1);
    return size_;
  }

  void Read(uint64_t n, uint8_t* record) override {
    CheckOpen(Operation::kRead, static_cast<int64_t>(n));
    CheckWhole(n, 1);
    ReadDisk(n * record_size_, record, record_size_, static_cast<int64_t>(n));
  }

  void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) override {
    CheckOpen(Operation::kRead, static_cast<int64_t>(first));
    if (count == 0) return;
    CheckWhole(first, count);
    ReadDisk(first * record_size_, records, static_cast<std::size_t>(count * record_size_), -1);
  }

  void Write(uint64_t n, const uint8_t* record) override { WriteRecords(n, 1, record); }

  void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) override {
    CheckOpen(Operation::kWrite, static_cast<int64_t>(first));
    if (count == 0) return;
    const uint64_t offset = first * record_size_;
    const auto bytes = static_cast<std::size_t>(count * record_size_);
    WriteDisk(offset, records, bytes);
    size_ = std::max(size_, offset + bytes);
    StartWriteBack(offset, bytes);
  }

  void WillNotFlush() override { flush_coming_ = false; }

  void Flush() override {
    CheckOpen(Operation::kFlush, -1);
    if (::fsync(fd_) != 0) throw Failure(PosixError(Operation::kFlush, name_, -1, errno, path_));
  }

  void Close() override {
    CheckOpen(Operation::kClose, -1);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      throw Failure(PosixError(Operation::kClose, name_, -1, errno, path_));
    }
  }

 private:
  void CheckOpen(Operation op, int64_t record) {
    if (fd_ < 0) Fail(kFileNotOpen, op, name_, record, "the file is not open", path_);
  }

  // A run of 256 KB or more starts on its way to the disk at once, so that
  // the Flush that follows mostly finds it there: the programs write such
  // runs whole just before they flush them (a rebuild's new files, the copy
  // of an undo). Only a hint: Flush still waits for every byte.
  void StartWriteBack(uint64_t offset, std::size_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr std::size_t kLargeWrite = std::size_t{256} << 10;
    if (flush_coming_ && bytes >= kLargeWrite) {
      ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(bytes),
                        SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)offset;
    (void)bytes;
#endif
  }

  // Fails for the first of records `first` to `first` + `count` - 1 that the
  // file does not hold whole.
  void CheckWhole(uint64_t first, uint64_t count) {
    const uint64_t whole = size_ / record_size_;
    if (first + count <= whole) return;
    const uint64_t n = std::max(first, whole);
    Fail(kDiskReadError, Operation::kRead, name_, static_cast<int64_t>(n),
         n * record_size_ < size_ ? "the file ends inside the record"
                                  : "the record lies beyond the end of the file, which holds " +
                                        std::to_string(whole) + " whole records",
         path_);
  }

  // Reads `count` bytes at `offset` of the file; a failure names `record`,
  // or with -1 the record where the read failed.
  void ReadDisk(uint64_t offset, uint8_t* bytes, std::size_t count, int64_t record) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        const int64_t failed =
            record >= 0 ? record : static_cast<int64_t>((offset + done) / record_size_);
        throw Failure(PosixError(Operation::kRead, name_, failed, error, path_));
      }
      if (got == 0) {
        // Shorter on the disk than when it was opened: the rest reads as 0.
        std::memset(bytes + done, 0, count - done);
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }

  // Writes `count` bytes at `offset` of the file.
  void WriteDisk(uint64_t offset, const uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t put = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        throw Failure(PosixError(Operation::kWrite, name_,
                                 static_cast<int64_t>((offset + done) / record_size_), error,
                                 path_));
      }
      done += static_cast<std::size_t>(put);
    }
  }

  std::string name_;
  std::string path_;  // the host path that `name_` resolved to
  std::size_t record_size_;
  int fd_;
  uint64_t size_;             // bytes of the file
  bool flush_coming_ = true;  // as far as the file knows
};

// The directory that holds host path `path`.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// An flock on the directory itself, which no rename of the files in it
// replaces.
class PosixDirectoryLock : public DirectoryLock {
 public:
  explicit PosixDirectoryLock(int fd) : fd_(fd) {}
  ~PosixDirectoryLock() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& name, std::size_t record_size,
                                   OpenMode mode) override {
    std::string path = ResolveDosPath(name);
    // No link is followed, and a FIFO or a device makes no open wait.
    const int flags =
        (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) FailOnEntry(Operation::kOpen, name, path, errno);
    const uint64_t size = RegularFileSize(fd, Operation::kOpen, name, path);
    return std::make_unique<PosixRecordFile>(name, path, record_size, fd, size);
  }

  std::unique_ptr<RecordFile> Create(const std::string& name, std::size_t record_size) override {
    std::string path = ResolveDosPath(name);
    // A file of that name goes first: truncating it would write into every
    // other name it has. Anything but a regular file is left alone.
    const Entry found = InspectHostPath(path, Operation::kCreate, name);
    if (found.kind != EntryKind::kNone && found.kind != EntryKind::kFile) {
      FailNotAFile(Operation::kCreate, name, path, found.kind);
    }
    if (found.kind == EntryKind::kFile && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
      throw Failure(PosixError(Operation::kCreate, name, -1, errno, path));
    }
    int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) FailOnEntry(Operation::kCreate, name, path, errno);
    RegularFileSize(fd, Operation::kCreate, name, path);
    return std::make_unique<PosixRecordFile>(name, path, record_size, fd, 0);
  }

  bool Erase(const std::string& name) override {
    return ::unlink(ResolveDosPath(name).c_str()) == 0;
  }

  bool Rename(const std::string& from, const std::string& to) override {
    std::string from_path = ResolveDosPath(from);
    std::string to_path = ResolveDosPath(to);
    return ::rename(from_path.c_str(), to_path.c_str()) == 0;
  }

  void SyncDirectory(const std::string& name) override {
    std::string path = ResolveDosPath(name);
    std::string dir = DirectoryOf(path);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure(PosixError(Operation::kFlush, name, -1, errno, path));
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL)
      throw Failure(PosixError(Operation::kFlush, name, -1, error, path));
  }

  bool Exists(const std::string& name) override { return EntryExists(ResolveDosPath(name)); }

  Entry Inspect(const std::string& name) override {
    return InspectHostPath(ResolveDosPath(name), Operation::kOpen, name);
  }

  void CopyOwnerAndMode(const std::string& model, const std::string& name) override {
    struct stat st;
    if (::stat(ResolveDosPath(model).c_str(), &st) != 0) {
      throw Failure(PosixError(Operation::kOpen, model, -1, errno));
    }
    const std::string path = ResolveDosPath(name);
    // Only the owner's own group, or root, may give a file away: elsewhere
    // the new file keeps the user who runs the program.
    if (::chown(path.c_str(), st.st_uid, st.st_gid) != 0) {
      (void)!::chown(path.c_str(), static_cast<uid_t>(-1), st.st_gid);
    }
    if (::chmod(path.c_str(), st.st_mode & 07777) != 0) {
      throw Failure(PosixError(Operation::kCreate, name, -1, errno));
    }
  }

  std::unique_ptr<DirectoryLock> LockDirectory(const std::string& name, LockMode mode) override {
    const std::string dir = DirectoryOf(ResolveDosPath(name));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure(PosixError(Operation::kOpen, name, -1, errno));
    const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return nullptr;
      throw Failure(PosixError(Operation::kOpen, name, -1, error));
    }
    return std::make_unique<PosixDirectoryLock>(fd);
  }

  void MakeDirectory(const std::string& name) override {
    const std::string path = ResolveDosPath(name);
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      throw Failure(PosixError(Operation::kCreate, name, -1, errno, path));
    }
  }

  bool Link(const std::string& from, const std::string& to) override {
    return ::link(ResolveDosPath(from).c_str(), ResolveDosPath(to).c_str()) == 0;
  }

  std::vector<std::string> ListDirectory(const std::string& name) override {
    std::vector<std::string> entries;
    DIR* d = ::opendir(ResolveDosPath(name).c_str());
    if (d == nullptr) return entries;
    while (struct dirent* entry = ::readdir(d)) {
      const std::string entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") entries.push_back(entry_name);
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  bool RemoveDirectory(const std::string& name) override {
    return ::rmdir(ResolveDosPath(name).c_str()) == 0;
  }
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

bool ReadSmallFile(FileSystem& files, const std::string& name, std::string& bytes, uint64_t most) {
  std::unique_ptr<RecordFile> file = files.Open(name, 1, OpenMode::kRead);
  const uint64_t size = file->SizeInBytes();
  if (size > most) return false;
  bytes.assign(static_cast<std::size_t>(size), '\0');
  file->ReadRecords(0, size, reinterpret_cast<uint8_t*>(bytes.data()));
  file->Close();
  return true;
}

void WriteSmallFile(FileSystem& files, const std::string& name, std::string_view bytes) {
  std::unique_ptr<RecordFile> file = files.Create(name, bytes.empty() ? 1 : bytes.size());
  if (!bytes.empty()) file->Write(0, reinterpret_cast<const uint8_t*>(bytes.data()));
  file->Flush();
  file->Close();
}

bool SameFileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::string ResolveDosPath(const std::string& dos_path) {
  // A name that holds '/' is a host path: it has no drive, and a backslash
  // in it is an ordinary character.
  const bool host = dos_path.find('/') != std::string::npos;
  auto is_separator = [host](char c) { return host ? c == '/' : IsSeparator(c); };
  std::string rest = dos_path;
  if (!host && rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest = rest.substr(2);
  }
  std::string path;
  std::size_t i = 0;
  if (!rest.empty() && is_separator(rest[0])) {
    path = "/";
    i = 1;
  }
  std::vector<std::string> parts;
  std::string part;
  for (; i <= rest.size(); ++i) {
    if (i == rest.size() || is_separator(rest[i])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(rest[i]);
    }
  }
  for (const std::string& p : parts) path = MatchPart(path, p);
  return path.empty() ? std::string(".") : path;
}

}  // namespace platform
