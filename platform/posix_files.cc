// The host file system over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/host_entries.h"
#include "platform/workers.h"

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

// A record file that reads from a picture of the file: of all of it, taken
// at the first read, when it is small (a name file), else of the stretch
// around the record read (the walks read record after record). It gathers
// writes in pages that go to the file in order of position, many at a time:
// at Flush, at Close, when many are waiting, and when the object goes.
// Records written one after the other at the end of a file whose writes are
// all on the disk (a new file written whole) gather in one tail instead,
// which goes out after the pages. The bytes that reach the file are the bytes
// written, and a failed write is still reported (at the latest by Flush or
// Close). Runs of records read or written in one call go straight between
// the caller's bytes and the file, after the waiting pages.
class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(std::string name, std::string path, std::size_t record_size, int fd,
                  uint64_t size)
      : name_(std::move(name)),
        path_(std::move(path)),
        record_size_(record_size),
        fd_(fd),
        size_(size),
        disk_size_(size) {}
  ~PosixRecordFile() override {
    if (fd_ < 0) return;
    try {
      WritePages();
    } catch (const Failure&) {
      // Nothing can report it any more; the program is already ending.
    }
    ::close(fd_);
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
    const uint64_t offset = n * record_size_;
    if (!picture_taken_ || offset < picture_start_ ||
        offset + record_size_ > picture_start_ + picture_.size()) {
      TakePicture(offset, static_cast<int64_t>(n));
    }
    std::memcpy(record, picture_.data() + (offset - picture_start_), record_size_);
  }

  // Straight from the disk, once the waiting writes are there.
  void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) override {
    CheckOpen(Operation::kRead, static_cast<int64_t>(first));
    if (count == 0) return;
    CheckWhole(first, count);
    WritePages();
    ReadLarge(first * record_size_, records, static_cast<std::size_t>(count * record_size_));
  }

  // Straight to the disk, after the waiting writes, which it may overwrite.
  void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) override {
    CheckOpen(Operation::kWrite, static_cast<int64_t>(first));
    if (count == 0) return;
    WritePages();
    const uint64_t offset = first * record_size_;
    const uint64_t end = offset + count * record_size_;
    WriteDisk(offset, records, static_cast<std::size_t>(end - offset));
    StartWriteBack(offset, end);
    UpdatePicture(offset, end, records);
    size_ = std::max(size_, end);
  }

  void Write(uint64_t n, const uint8_t* record) override {
    CheckOpen(Operation::kWrite, static_cast<int64_t>(n));
    const uint64_t offset = n * record_size_;
    const uint64_t end = offset + record_size_;
    const uint64_t tail_end = tail_start_ + tail_.size();
    if (!tail_.empty() && offset == tail_end) {
      tail_.insert(tail_.end(), record, record + record_size_);
    } else if (!tail_.empty() && offset >= tail_start_ && offset < tail_end) {
      if (end > tail_end) tail_.resize(static_cast<std::size_t>(end - tail_start_));
      std::memcpy(tail_.data() + (offset - tail_start_), record, record_size_);
    } else if (tail_.empty() && pages_.empty() && offset == size_ && offset == disk_size_) {
      tail_start_ = offset;
      tail_.assign(record, record + record_size_);
    } else {
      // A record across the start of the tail: everything goes out first.
      if (!tail_.empty() && end > tail_start_) WritePages();
      WriteIntoPages(n, offset, end, record);
    }
    UpdatePicture(offset, end, record);
    size_ = std::max(size_, end);
    if (pages_.size() >= kMaxWaitingPages || tail_.size() >= kMaxTailSize) WritePages();
  }

  // A run of 256 KB or more starts on its way to the disk at once, so that
  // the Flush that will follow mostly finds it there: the programs write such
  // runs whole just before they flush them (a rebuild's new files, the copy
  // of an undo); not in a file that the program will not flush. Only a
  // hint: the Flush still waits for every byte.
  void StartWriteBack(uint64_t offset, uint64_t end) {
#ifdef SYNC_FILE_RANGE_WRITE
    constexpr uint64_t kLargeWrite = uint64_t{256} << 10;
    if (flush_coming_ && end - offset >= kLargeWrite) {
      ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(end - offset),
                        SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)offset;
    (void)end;
#endif
  }

  void WillNotFlush() override { flush_coming_ = false; }

  void Flush() override {
    CheckOpen(Operation::kFlush, -1);
    WritePages();
    if (::fsync(fd_) != 0) throw Failure(PosixError(Operation::kFlush, name_, -1, errno, path_));
  }

  void Close() override {
    CheckOpen(Operation::kClose, -1);
    WritePages();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      throw Failure(PosixError(Operation::kClose, name_, -1, errno, path_));
    }
  }

 private:
  static constexpr uint64_t kPageSize = 4096;
  static constexpr std::size_t kMaxWaitingPages = 512;  // 2 MB: a whole name file
  static constexpr uint64_t kWholePictureLimit = 2 << 20;
  static constexpr uint64_t kStretchSize = 256 << 10;
  static constexpr std::size_t kMaxTailSize = 1 << 20;
  static constexpr std::size_t kLargeRead = std::size_t{512} << 10;
  static constexpr uintptr_t kMemoryPage = 4096;

  void CheckOpen(Operation op, int64_t record) {
    if (fd_ < 0) Fail(kFileNotOpen, op, name_, record, "the file is not open", path_);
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

  // Puts the record `n`, at bytes `offset` to `end`, into the waiting pages.
  void WriteIntoPages(uint64_t n, uint64_t offset, uint64_t end, const uint8_t* record) {
    for (uint64_t at = offset; at < end;) {
      const uint64_t page_number = at / kPageSize;
      const uint64_t in_page = at % kPageSize;
      const std::size_t count =
          static_cast<std::size_t>(std::min<uint64_t>(kPageSize - in_page, end - at));
      std::vector<uint8_t>& page = PageFor(page_number, static_cast<int64_t>(n));
      std::memcpy(page.data() + in_page, record + (at - offset), count);
      at += count;
    }
  }

  // Keeps the picture equal to the file after a write of `bytes` at `offset`
  // to `end`.
  void UpdatePicture(uint64_t offset, uint64_t end, const uint8_t* bytes) {
    if (picture_taken_ && whole_picture_ && end > 2 * kWholePictureLimit) {
      // A file that has grown large is pictured by stretches from now on.
      picture_taken_ = false;
      std::vector<uint8_t>().swap(picture_);
    } else if (picture_taken_ && whole_picture_) {
      if (picture_.size() < end) picture_.resize(end, 0);
      std::memcpy(picture_.data() + offset, bytes, static_cast<std::size_t>(end - offset));
    } else if (picture_taken_) {
      // Keep the stretch equal to the file where the record overlaps it.
      const uint64_t from = std::max(offset, picture_start_);
      const uint64_t to = std::min(end, picture_start_ + picture_.size());
      if (from < to) {
        std::memcpy(picture_.data() + (from - picture_start_), bytes + (from - offset),
                    static_cast<std::size_t>(to - from));
      }
    }
  }

  // Reads `count` bytes at `offset` into `bytes`. Memory that a large read
  // fills, fresh from the system, is given its pages in one call rather than
  // one fault at a time while the read copies; the pages are cleared and
  // filled by the machine's threads side by side, a stretch each, where
  // the program has started them. A failure
  // names the record where the first failing stretch failed, as a read from
  // the start would.
  void ReadLarge(uint64_t offset, uint8_t* bytes, std::size_t count) {
    if (count < kLargeRead) return ReadDisk(offset, bytes, count, -1);
    // A program that has not started the threads would pay more for them
    // than the read gains.
    Workers& workers = MachineWorkersStarted() ? MachineWorkers() : SequentialWorkers();
    // Stretches of whole pages of memory, none of less than kLargeRead / 2.
    const uintptr_t start = reinterpret_cast<uintptr_t>(bytes);
    const std::size_t pages = (start + count - 1) / kMemoryPage - start / kMemoryPage + 1;
    const std::size_t most = std::max<std::size_t>(1, count / (kLargeRead / 2));
    const int parts = static_cast<int>(std::min<std::size_t>(most, workers.width()));
    RunInParts(workers, pages, parts, [&](int, std::size_t first_page, std::size_t end_page) {
      const uintptr_t page_base = start / kMemoryPage * kMemoryPage;
      const uintptr_t from = std::max(start, page_base + first_page * kMemoryPage);
      const uintptr_t to = std::min(start + count, page_base + end_page * kMemoryPage);
      PrepareMemory(reinterpret_cast<uint8_t*>(from), to - from);
      ReadDisk(offset + (from - start), reinterpret_cast<uint8_t*>(from), to - from, -1);
    });
  }

  // Populates the whole pages of memory in `bytes` to `bytes` + `count`.
  static void PrepareMemory(uint8_t* bytes, std::size_t count) {
    const uintptr_t begin =
        (reinterpret_cast<uintptr_t>(bytes) + kMemoryPage - 1) & ~(kMemoryPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + count) & ~(kMemoryPage - 1);
#ifdef MADV_POPULATE_WRITE
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
  }

  // Reads `count` bytes at `offset` of the file on the disk; a failure names
  // `record`, or with -1 the record where the read failed.
  void ReadDisk(uint64_t offset, uint8_t* bytes, std::size_t count, int64_t record) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t got = ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        const int64_t failed =
            record >= 0 ? record : static_cast<int64_t>((offset + done) / record_size_);
        throw Failure(PosixError(Operation::kRead, name_, failed, errno, path_));
      }
      if (got == 0) {
        // Shorter on the disk than we knew: the rest reads as 0.
        std::memset(bytes + done, 0, count - done);
        break;
      }
      done += static_cast<std::size_t>(got);
    }
  }

  void TakePicture(uint64_t offset, int64_t record) {
    WritePages();
    whole_picture_ = size_ <= kWholePictureLimit;
    picture_start_ = whole_picture_ ? 0 : offset - offset % kPageSize;
    const uint64_t length =
        whole_picture_ ? size_ : std::min<uint64_t>(kStretchSize, size_ - picture_start_);
    // Every byte is read over: a stretch of the same length needs no clearing.
    picture_.resize(static_cast<std::size_t>(length));
    ReadDisk(picture_start_, picture_.data(), picture_.size(), record);
    picture_taken_ = true;
  }

  // The waiting page `page_number`, made from what the file holds there.
  std::vector<uint8_t>& PageFor(uint64_t page_number, int64_t record) {
    // Records written one after the other mostly fall into the page before.
    if (last_page_ != nullptr && last_page_number_ == page_number) return *last_page_;
    auto found = pages_.find(page_number);
    if (found != pages_.end()) return Remember(page_number, found->second);
    std::vector<uint8_t> page(kPageSize, 0);
    const uint64_t start = page_number * kPageSize;
    const bool pictured = picture_taken_ && start >= picture_start_ &&
                          start + kPageSize <= picture_start_ + picture_.size();
    if (!pictured && start + kPageSize <= disk_size_) {
      // A stretch read at once serves the pages of the records that follow.
      TakePicture(start, record);
    }
    if (picture_taken_ && start >= picture_start_ && start < picture_start_ + picture_.size()) {
      std::memcpy(page.data(), picture_.data() + (start - picture_start_),
                  static_cast<std::size_t>(
                      std::min<uint64_t>(kPageSize, picture_start_ + picture_.size() - start)));
    } else if (start < disk_size_) {
      ReadDisk(start, page.data(),
               static_cast<std::size_t>(std::min<uint64_t>(kPageSize, disk_size_ - start)), record);
    }
    return Remember(page_number, pages_.emplace(page_number, std::move(page)).first->second);
  }

  std::vector<uint8_t>& Remember(uint64_t page_number, std::vector<uint8_t>& page) {
    last_page_number_ = page_number;
    last_page_ = &page;
    return page;
  }

  // Writes `count` bytes at `offset` of the file on the disk.
  void WriteDisk(uint64_t offset, const uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t put = ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        int error = errno;
        pages_.clear();
        last_page_ = nullptr;
        tail_.clear();
        throw Failure(PosixError(Operation::kWrite, name_,
                                 static_cast<int64_t>((offset + done) / record_size_), error,
                                 path_));
      }
      done += static_cast<std::size_t>(put);
    }
    disk_size_ = std::max(disk_size_, offset + count);
  }

  // Writes the waiting pages in order of position, runs of neighbours in one
  // call, and then the tail, which a page may reach into with bytes it does
  // not hold.
  void WritePages() {
    std::vector<uint8_t> run;
    run.reserve(pages_.size() * kPageSize);
    uint64_t run_start = 0;
    auto write_run = [&] {
      uint64_t end = std::min<uint64_t>(run_start + run.size(), size_);
      WriteDisk(run_start, run.data(), static_cast<std::size_t>(end - run_start));
      run.clear();
    };
    for (auto& [page_number, page] : pages_) {
      const uint64_t start = page_number * kPageSize;
      if (!run.empty() && run_start + run.size() != start) write_run();
      if (run.empty()) run_start = start;
      run.insert(run.end(), page.begin(), page.end());
    }
    if (!run.empty()) write_run();
    pages_.clear();
    last_page_ = nullptr;
    if (!tail_.empty()) {
      WriteDisk(tail_start_, tail_.data(), tail_.size());
      tail_.clear();
    }
  }

  std::string name_;
  std::string path_;  // the host path that `name_` resolved to
  std::size_t record_size_;
  int fd_;
  uint64_t size_;       // bytes of the file, the waiting writes included
  uint64_t disk_size_;  // bytes of the file on the disk
  bool picture_taken_ = false;
  bool whole_picture_ = false;
  bool flush_coming_ = true;  // as far as the file knows
  uint64_t picture_start_ = 0;
  std::vector<uint8_t> picture_;
  std::map<uint64_t, std::vector<uint8_t>> pages_;
  // The page that PageFor gave last, while it waits.
  uint64_t last_page_number_ = 0;
  std::vector<uint8_t>* last_page_ = nullptr;
  // Records written at the end, from byte tail_start_ on; while there are
  // any, no page lies beyond the tail's start.
  uint64_t tail_start_ = 0;
  std::vector<uint8_t> tail_;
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
