#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"

namespace platform {

void WriteTextFile(const std::string& host_path, std::string_view text) {
  int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Failure(PosixError(Operation::kCreate, host_path, -1, errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      throw Failure(PosixError(Operation::kWrite, host_path, -1, error));
    }
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    throw Failure(PosixError(Operation::kFlush, host_path, -1, error));
  }
  if (::close(fd) != 0 && errno != EINTR) {
    throw Failure(PosixError(Operation::kClose, host_path, -1, errno));
  }
}

std::string ReadTextFile(const std::string& host_path, std::size_t most) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(PosixError(Operation::kOpen, host_path, -1, errno));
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

bool SameHostFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace platform
