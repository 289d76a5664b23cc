/*
 * Writes a text file by way of a temporary one in the same folder, and reads one back under a size
 * limit. The writer checks what the name stands for, fills and flushes the temporary file, checks
 * the name again and only then renames, so a reader of the final name sees the old text or the
 * new, not a part. The check ahead of writing goes through the same first steps and removes its
 * trial file.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/host_entries.h"

namespace platform {

namespace {

// The folder of host path `path`, "." when it names none.
std::string FolderOf(const std::string& path) {
  // "out/a.txt" gives "out", "/a.txt" gives "/" and "a.txt" gives ".".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Fails unless `host_path` is a regular file or nothing.
void FailUnlessFileOrNothing(const std::string& host_path) {
  const Entry entry = InspectHostPath(host_path, Operation::kCreate, host_path);
  if (entry.kind != EntryKind::kNone && entry.kind != EntryKind::kFile) {
    FailNotAFile(Operation::kCreate, host_path, host_path, entry.kind);
  }
}

// A new file beside `host_path`, open for writing; its name in `name`.
int CreateBeside(const std::string& host_path, std::string& name) {
  const std::size_t slash = host_path.find_last_of('/');
  // For "out/a.txt" the pattern is "out/.a.txt.XXXXXX". The same folder matters because rename
  // cannot move a file across file systems.
  name = FolderOf(host_path) + "/." +
         (slash == std::string::npos ? host_path : host_path.substr(slash + 1)) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      Fail(kPathNotFound, Operation::kCreate, host_path, -1,
           "its folder " + FolderOf(host_path) + " does not exist");
    }
    throw Failure(PosixError(Operation::kCreate, host_path, -1, error));
  }
  // As a file that open(2) creates: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

}  // namespace

void CheckTextFileCanBeWritten(const std::string& host_path) {
  FailUnlessFileOrNothing(host_path);
  std::string name;
  ::close(CreateBeside(host_path, name));
  ::unlink(name.c_str());
}

void WriteTextFile(const std::string& host_path, std::string_view text) {
  FailUnlessFileOrNothing(host_path);
  std::string name;
  const int fd = CreateBeside(host_path, name);
  // Does not return: it throws, so the steps after a failed write or flush are not reached. The
  // caller passes errno by value before close and unlink can change it.
  auto fail = [&](Operation op, int error) {
    ::close(fd);
    ::unlink(name.c_str());
    throw Failure(PosixError(op, host_path, -1, error));
  };
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(Operation::kWrite, errno);
    }
    // write may take fewer bytes than asked, so the next round goes on from `done`; empty text
    // skips the loop and leaves an empty file.
    done += static_cast<std::size_t>(put);
  }
  // The flush comes before the rename, so that the name does not pass to a file whose text has not
  // reached the disk.
  if (::fsync(fd) != 0) fail(Operation::kFlush, errno);
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    ::unlink(name.c_str());
    throw Failure(PosixError(Operation::kClose, host_path, -1, error));
  }
  // A link, FIFO or directory that took the name meanwhile is not replaced.
  FailUnlessFileOrNothing(host_path);
  if (::rename(name.c_str(), host_path.c_str()) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    throw Failure(PosixError(Operation::kRename, host_path, -1, error));
  }
}

std::string ReadTextFile(const std::string& host_path, std::size_t most) {
  // A link the user gave is followed; a FIFO makes no open wait.
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Failure(PosixError(Operation::kOpen, host_path, -1, errno));
  RegularFileSize(fd, Operation::kOpen, host_path, host_path);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      throw Failure(PosixError(Operation::kRead, host_path, -1, error));
    }
    if (got == 0) break;
    // Tested before appending, so `text` never grows past `most`. With `most` 100, a file of 100
    // bytes passes and one of 101 fails.
    if (text.size() + static_cast<std::size_t>(got) > most) {
      ::close(fd);
      Fail(kDiskReadError, Operation::kRead, host_path, -1,
           "it is larger than " + std::to_string(most / (1024 * 1024)) + " MB");
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace platform
