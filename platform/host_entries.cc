/*
 * Tells what kind of entry a host path or an open descriptor is, and turns whatever is no regular
 * file into an access-denied failure that says so. Lookups by path use lstat, so a link counts as
 * itself. RegularFileSize asks the descriptor instead, so its answer holds for the file actually
 * opened, even if the path has changed since.
 */
#include "platform/host_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  return EntryKind::kOther;
}

}  // namespace

const char* EntryKindWords(EntryKind kind) {
  switch (kind) {
    case EntryKind::kNone:
      return "missing";
    case EntryKind::kFile:
      return "a file";
    case EntryKind::kDirectory:
      return "a directory";
    case EntryKind::kLink:
      return "a symbolic link";
    case EntryKind::kPipe:
      return "a named pipe (FIFO)";
    case EntryKind::kDevice:
      return "a device";
    case EntryKind::kOther:
      break;
  }
  return "a socket or other special file";
}

Entry InspectHostPath(const std::string& path, Operation op, const std::string& name) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    // ENOTDIR means that an earlier part of the path is no directory, so nothing can exist there.
    // Other errors leave the question open and throw.
    if (errno == ENOENT || errno == ENOTDIR) return Entry{};
    throw Failure(PosixError(op, name, -1, errno, path));
  }
  return Entry{KindOfMode(st.st_mode), static_cast<uint64_t>(st.st_dev),
               static_cast<uint64_t>(st.st_ino)};
}

void FailNotAFile(Operation op, const std::string& name, const std::string& path, EntryKind kind) {
  Fail(kAccessDenied, op, name, -1,
       std::string("it is ") + EntryKindWords(kind) +
           (kind == EntryKind::kLink ? ", which is not followed" : ", not a file"),
       path);
}

// The caller's errno comes in as `error` because the lstat here may overwrite it. It is reported
// when the entry is a regular file or can't be examined.
void FailOnEntry(Operation op, const std::string& name, const std::string& path, int error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    FailNotAFile(op, name, path, KindOfMode(st.st_mode));
  }
  throw Failure(PosixError(op, name, -1, error, path));
}

uint64_t RegularFileSize(int fd, Operation op, const std::string& name, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    ::close(fd);
    throw Failure(PosixError(op, name, -1, error, path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    FailNotAFile(op, name, path, KindOfMode(st.st_mode));
  }
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace platform
