// LPT1 as a file: the printer's bytes are appended to a host file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/host_entries.h"
#include "platform/printer.h"

namespace platform {
namespace {

// A long report is tens of thousands of lines; they go out in blocks of
// whole pages, which the system writes fastest.
constexpr std::size_t kBufferSize = 256 * 1024;

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    // A run that stops with a failure still leaves on paper what it sent.
    try {
      Flush();
    } catch (const Failure&) {
    }
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    if (bytes.empty()) return;
    // The file appears with the first byte, even before a block is full.
    if (fd_ < 0) Open();
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) WriteOut(buffer_.size() - buffer_.size() % kBufferSize);
  }

  void Flush() override { WriteOut(buffer_.size()); }
  std::string HostPath() const override { return path_; }

 private:
  // Writes the first `count` bytes of the buffer.
  void WriteOut(std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t put = ::write(fd_, buffer_.data() + done, count - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        int error = errno;
        buffer_.erase(0, done);
        throw Failure(PosixError(Operation::kWrite, path_, -1, error));
      }
      done += static_cast<std::size_t>(put);
    }
    buffer_.erase(0, count);
  }

  void Open() {
    // Appended to only as a regular file, no link followed; a FIFO or a
    // device makes no open wait.
    const int fd = ::open(
        path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) FailOnEntry(Operation::kOpen, path_, path_, errno);
    RegularFileSize(fd, Operation::kOpen, path_, path_);
    fd_ = fd;
    // Room for a block and a line more, taken once.
    buffer_.reserve(kBufferSize + 4096);
  }

  std::string path_;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<Printer> NewFilePrinter(const std::string& path) {
  return std::make_unique<FilePrinter>(path);
}

}  // namespace platform
