/*
 * Drives the printer from NewFilePrinter against real files in a temporary directory and compares
 * what lands there byte for byte. The first non-empty Write creates the file, while Flush or the
 * printer's destruction brings the bytes to it. A refused path therefore throws from Write, but a
 * full disk can stay unnoticed until Flush.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/error.h"
#include "platform/printer.h"
#include "platform/testing.h"

namespace platform {
namespace {

TEST(FilePrinterTest, AppendsEveryByteUnchangedAndInOrder) {
  ScopedTempDir dir;
  dir.WriteFile("lpt1.prn", "earlier\r\n");
  // The explicit length keeps the NUL and the 0xFF after it; without it the string would end after
  // 9 bytes. The split at 6 falls just behind the first "\r\n".
  const std::string bytes("line\r\n\x0C\r\n\0\xFF", 11);
  {
    auto printer = NewFilePrinter(dir.path() + "lpt1.prn");
    printer->Write(bytes.substr(0, 6));
    printer->Flush();
    EXPECT_EQ("earlier\r\nline\r\n", dir.ReadFile("lpt1.prn"));
    printer->Write(bytes.substr(6));
  }  // the rest goes out when the printer goes
  EXPECT_EQ("earlier\r\n" + bytes, dir.ReadFile("lpt1.prn"));
}

TEST(FilePrinterTest, TheFirstByteCreatesTheFile) {
  ScopedTempDir dir;
  {
    auto printer = NewFilePrinter(dir.path() + "lpt1.prn");
    printer->Write("");
    printer->Flush();
  }
  EXPECT_FALSE(dir.Exists("lpt1.prn"));
  auto printer = NewFilePrinter(dir.path() + "lpt1.prn");
  printer->Write("x");
  EXPECT_TRUE(dir.Exists("lpt1.prn"));
}

TEST(FilePrinterTest, ALongStreamArrivesWhole) {
  ScopedTempDir dir;
  std::string expected;
  {
    auto printer = NewFilePrinter(dir.path() + "lpt1.prn");
    for (int i = 0; i < 5000; ++i) {
      // Each line starts with its own number, so a lost, repeated or swapped line shows in the
      // comparison. The 5000 lines come to 378,890 bytes.
      std::string line = std::to_string(i) + std::string(70, '.') + "\r\n";
      printer->Write(line);
      expected += line;
    }
  }
  EXPECT_EQ(expected, dir.ReadFile("lpt1.prn"));
}

// lpt1.prn is appended to only when it is a regular file: a link is not
// followed, and a FIFO or a device is refused at once, without waiting.
TEST(FilePrinterTest, OnlyARegularFileIsAppendedTo) {
  ScopedTempDir dir;
  dir.WriteFile("target", "kept");
  ::mkdir((dir.path() + "directory").c_str(), 0755);
  ASSERT_EQ(0, ::symlink((dir.path() + "target").c_str(), (dir.path() + "link").c_str()));
  // Nothing ever reads this FIFO, so an open for writing that waited for a reader would hang the
  // test.
  ASSERT_EQ(0, ::mkfifo((dir.path() + "fifo").c_str(), 0644));
  const struct {
    std::string path;
    const char* words;
  } cases[] = {
      {dir.path() + "directory", "it is a directory, not a file"},
      {dir.path() + "link", "it is a symbolic link, which is not followed"},
      {dir.path() + "fifo", "it is a named pipe (FIFO), not a file"},
      {"/dev/null", "it is a device, not a file"},
  };
  for (const auto& c : cases) {
    auto printer = NewFilePrinter(c.path);
    try {
      printer->Write("x");
      FAIL() << c.path << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(kAccessDenied, failure.error().number) << c.path;
      EXPECT_EQ("Runtime error 5: opening " + c.path + ": " + c.words, failure.what());
    }
  }
  EXPECT_EQ("kept", dir.ReadFile("target"));
}

// A disk that takes no more bytes: a file size limit of 0.
class NoRoomForFiles {
 public:
  NoRoomForFiles() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error instead.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = saved_;
    // Only the soft limit drops: an unprivileged process may raise it again up to the unchanged
    // hard limit, which the destructor relies on.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomForFiles() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit saved_;
  sighandler_t old_handler_;
};

TEST(FilePrinterTest, AFailedWriteIsARunTimeError) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "lpt1.prn";
  // Declared before the printers, so it is destroyed after them and the limit still holds while
  // they go.
  NoRoomForFiles no_room;
  auto printer = NewFilePrinter(path);
  printer->Write("x");
  try {
    printer->Flush();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.error().number);
    EXPECT_EQ(path, failure.error().file);
  }
  // A long report fails when its first block goes out.
  auto long_report = NewFilePrinter(path);
  // 81 bytes a line make 810,000 bytes in the loop, with no Flush, so the failure has to come out
  // of Write.
  const std::string line = std::string(79, '.') + "\r\n";
  try {
    for (int i = 0; i < 10000; ++i) long_report->Write(line);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.error().number);
  }
}

}  // namespace
}  // namespace platform
