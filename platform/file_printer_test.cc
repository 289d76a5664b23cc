/*
 * Checks, against scratch files and /dev/full, what a file printer puts in its file and when it
 * reports failure. Text is sure to be in the file only after Flush or the printer's destruction,
 * so several tests end an inner scope before looking. Errors must come from Write or Flush as a
 * Failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/error.h"
#include "platform/printer.h"
#include "platform/testing.h"

namespace platform {
namespace {

TEST(FilePrinterTest, AppendsEveryByteUnchangedAndInOrder) {
  ScopedTempDir dir;
  dir.WriteFile("lpt1.prn", "earlier\r\n");
  // The explicit length keeps the NUL, which would otherwise end the literal: 6 bytes for the
  // first line, then form feed, CR, LF, NUL and 0xFF make 11.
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
    // The loop writes 378,890 bytes in 5000 calls with no Flush between them.
    for (int i = 0; i < 5000; ++i) {
      std::string line = std::to_string(i) + std::string(70, '.') + "\r\n";
      printer->Write(line);
      expected += line;
    }
  }
  EXPECT_EQ(expected, dir.ReadFile("lpt1.prn"));
}

TEST(FilePrinterTest, AFileThatCannotBeWrittenIsARunTimeErrorNamingIt) {
  ScopedTempDir dir;
  ::mkdir((dir.path() + "lpt1.prn").c_str(), 0755);
  // A directory has this name, so opening it for writing fails, but not before the first Write.
  auto printer = NewFilePrinter(dir.path() + "lpt1.prn");
  try {
    printer->Write("x");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string::npos, std::string(failure.what()).find("lpt1.prn")) << failure.what();
    EXPECT_EQ(0, std::string(failure.what()).find("Runtime error ")) << failure.what();
  }
}

TEST(FilePrinterTest, AFailedWriteIsARunTimeError) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
  auto printer = NewFilePrinter("/dev/full");
  // This byte must be held until Flush: a throw here would escape the try below.
  printer->Write("x");
  try {
    printer->Flush();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.error().number);
    EXPECT_EQ("/dev/full", failure.error().file);
  }
  // A long report fails when its first block goes out.
  auto long_report = NewFilePrinter("/dev/full");
  const std::string line = std::string(79, '.') + "\r\n";
  try {
    // Up to 810,000 bytes go in without a Flush, so Write itself must throw.
    for (int i = 0; i < 10000; ++i) long_report->Write(line);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kDiskFull, failure.error().number);
  }
}

}  // namespace
}  // namespace platform
