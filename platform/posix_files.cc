// The host file system over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// `dir` + the entry named `part`, exactly when there is one, else the first
// entry whose name matches case-insensitively, else `part` as given.
std::string MatchPart(const std::string& dir, const std::string& part) {
  std::string joined = dir.empty() ? part : (dir.back() == '/' ? dir + part : dir + "/" + part);
  if (part == "." || part == ".." || EntryExists(joined)) return joined;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return joined;
  std::string best;
  while (struct dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (SameFolded(name, part) && (best.empty() || name < best)) best = name;
  }
  ::closedir(d);
  if (best.empty()) return joined;
  return dir.empty() ? best : (dir.back() == '/' ? dir + best : dir + "/" + best);
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(std::string name, std::size_t record_size, int fd)
      : name_(std::move(name)), record_size_(record_size), fd_(fd) {}
  ~PosixRecordFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  const std::string& name() const override { return name_; }
  std::size_t record_size() const override { return record_size_; }

  uint64_t SizeInBytes() override {
    CheckOpen(Operation::kSize, -1);
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw Failure(PosixError(Operation::kSize, name_, -1, errno));
    return static_cast<uint64_t>(st.st_size);
  }

  void Read(uint64_t n, uint8_t* record) override {
    CheckOpen(Operation::kRead, static_cast<int64_t>(n));
    std::size_t done = 0;
    while (done < record_size_) {
      ssize_t got = ::pread(fd_, record + done, record_size_ - done,
                            static_cast<off_t>(n * record_size_ + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw Failure(PosixError(Operation::kRead, name_, static_cast<int64_t>(n), errno));
      }
      if (got == 0) {
        uint64_t whole = SizeInRecords();
        Fail(kDiskReadError, Operation::kRead, name_, static_cast<int64_t>(n),
             done > 0 || n < whole
                 ? "the file ends inside the record"
                 : "the record lies beyond the end of the file, which holds " +
                       std::to_string(whole) + " whole records");
      }
      done += static_cast<std::size_t>(got);
    }
  }

  void Write(uint64_t n, const uint8_t* record) override {
    CheckOpen(Operation::kWrite, static_cast<int64_t>(n));
    std::size_t done = 0;
    while (done < record_size_) {
      ssize_t put = ::pwrite(fd_, record + done, record_size_ - done,
                             static_cast<off_t>(n * record_size_ + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        throw Failure(PosixError(Operation::kWrite, name_, static_cast<int64_t>(n), errno));
      }
      done += static_cast<std::size_t>(put);
    }
  }

  void Flush() override {
    CheckOpen(Operation::kFlush, -1);
    if (::fsync(fd_) != 0) throw Failure(PosixError(Operation::kFlush, name_, -1, errno));
  }

  void Close() override {
    CheckOpen(Operation::kClose, -1);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      throw Failure(PosixError(Operation::kClose, name_, -1, errno));
    }
  }

 private:
  void CheckOpen(Operation op, int64_t record) {
    if (fd_ < 0) Fail(kFileNotOpen, op, name_, record, "the file is not open");
  }

  std::string name_;
  std::size_t record_size_;
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<RecordFile> Open(const std::string& name, std::size_t record_size,
                                   OpenMode mode) override {
    std::string path = ResolveDosPath(name);
    int fd = ::open(path.c_str(), (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) throw Failure(PosixError(Operation::kOpen, name, -1, errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      throw Failure(PosixError(Operation::kOpen, name, -1, error == 0 ? EINVAL : error));
    }
    return std::make_unique<PosixRecordFile>(name, record_size, fd);
  }

  std::unique_ptr<RecordFile> Create(const std::string& name, std::size_t record_size) override {
    std::string path = ResolveDosPath(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Failure(PosixError(Operation::kCreate, name, -1, errno));
    return std::make_unique<PosixRecordFile>(name, record_size, fd);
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
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure(PosixError(Operation::kFlush, name, -1, errno));
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL) throw Failure(PosixError(Operation::kFlush, name, -1, error));
  }

  bool Exists(const std::string& name) override { return EntryExists(ResolveDosPath(name)); }
};

}  // namespace

FileSystem& HostFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

std::string ResolveDosPath(const std::string& dos_path) {
  std::string rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest = rest.substr(2);
  }
  std::string path;
  std::size_t i = 0;
  if (!rest.empty() && IsSeparator(rest[0])) {
    path = "/";
    i = 1;
  }
  std::vector<std::string> parts;
  std::string part;
  for (; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(rest[i]);
    }
  }
  for (const std::string& p : parts) path = MatchPart(path, p);
  if (path.empty()) path = ".";
  return path;
}

}  // namespace platform
