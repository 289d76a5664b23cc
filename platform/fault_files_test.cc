/*
 * Checks the fault-injecting file system by running one fixed script of sixteen calls against the
 * host's files. The fixture's Run plays the script with a chosen call set to fail and returns how
 * far it came and what was thrown; the directory and the file system stay in members, so a test
 * can then look at the log and at the files left behind. The tests cover a run with no fault, a
 * fault at each call in turn, and what chosen faults leave on disk.
 */
#include "platform/fault_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/testing.h"

namespace platform {
namespace {

// A run over every kind of call; each step is exactly one call.
class FaultFilesTest : public ::testing::Test {
 protected:
  struct Outcome {
    std::size_t steps_done = 0;  // steps that went through before one failed
    bool thrown = false;
    RunError error;
  };

  // Starts with a new directory and a new FaultFileSystem, so numbering begins at 1 and nothing
  // carries over from an earlier run. `file` is local: when a fault stops the script early, the
  // file object is destroyed on return, before the test reads the directory.
  Outcome Run(uint64_t fail_at) {
    dir_ = std::make_unique<ScopedTempDir>();
    fs_ = std::make_unique<FaultFileSystem>(HostFileSystem());
    fs_->FailCall(fail_at);
    const std::string f = dir_->DosPath() + "f.dat";
    const std::string g = dir_->DosPath() + "g.dat";
    std::unique_ptr<RecordFile> file;
    uint8_t record[4] = {'a', 'b', 'c', 'd'};
    const uint8_t run[8] = {'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
    // The order matters: the step at index k makes call k + 1, and the tests refer to calls by
    // these numbers. The comma operator turns calls that return nothing into a step that yields
    // true, so such a step can fail only by throwing.
    const std::vector<std::function<bool()>> steps = {
        [&] { return (file = fs_->Create(f, 4)) != nullptr; },
        [&] { return file->Write(0, record), true; },
        [&] { return file->Write(1, record), true; },
        [&] { return file->WriteRecords(2, 2, run), true; },
        [&] { return file->Flush(), true; },
        [&] { return file->SizeInBytes() == 16; },
        [&] { return file->Read(1, record), true; },
        [&] { return file->Close(), true; },
        [&] { return fs_->Exists(f); },
        [&] { return (file = fs_->Open(f, 4, OpenMode::kRead)) != nullptr; },
        [&] { return file->Read(0, record), true; },
        [&] { return file->ReadRecords(1, 3, read_run_), true; },
        [&] { return file->Close(), true; },
        [&] { return fs_->Rename(f, g); },
        [&] { return fs_->SyncDirectory(g), true; },
        [&] { return fs_->Erase(g); },
    };
    Outcome outcome;
    try {
      for (const auto& step : steps) {
        // Both ways of failing stop the script before the increment, so a fault at call n leaves
        // steps_done at n - 1.
        if (!step()) break;
        ++outcome.steps_done;
      }
    } catch (const Failure& failure) {
      outcome.thrown = true;
      outcome.error = failure.error();
    }
    return outcome;
  }

  std::unique_ptr<ScopedTempDir> dir_;
  std::unique_ptr<FaultFileSystem> fs_;
  // Three records of 4 bytes, kept in the fixture so that the test can check them after Run
  // returns.
  uint8_t read_run_[12] = {};
};

TEST_F(FaultFilesTest, PassesEveryCallThroughAndLogsIt) {
  Outcome outcome = Run(0);
  EXPECT_EQ(16u, outcome.steps_done);
  EXPECT_FALSE(outcome.thrown);
  EXPECT_FALSE(fs_->failed());
  EXPECT_EQ("", fs_->FailedCall());
  const std::string d = dir_->DosPath();
  const std::vector<std::string> expected = {
      "create " + d + "f.dat",         "write " + d + "f.dat 0",
      "write " + d + "f.dat 1",        "write " + d + "f.dat 2-3",
      "flush " + d + "f.dat",          "size " + d + "f.dat",
      "read " + d + "f.dat 1",         "close " + d + "f.dat",
      "exists " + d + "f.dat",         "open " + d + "f.dat",
      "read " + d + "f.dat 0",         "read " + d + "f.dat 1-3",
      "close " + d + "f.dat",          "rename " + d + "f.dat " + d + "g.dat",
      "sync-directory " + d + "g.dat", "erase " + d + "g.dat",
  };
  EXPECT_EQ(expected, fs_->log());
  EXPECT_EQ(16u, fs_->calls());
  EXPECT_EQ(3u, fs_->calls(FileCall::kWrite));
  // Records 1 to 3: "abcd" from the second single write, then "efgh" and "ijkl" from the run.
  EXPECT_EQ("abcdefghijkl", std::string(read_run_, read_run_ + 12));
  EXPECT_EQ(1u, fs_->calls(FileCall::kSyncDirectory));
  EXPECT_FALSE(dir_->Exists("f.dat"));
  EXPECT_FALSE(dir_->Exists("g.dat"));
}

TEST_F(FaultFilesTest, FailsExactlyTheChosenCall) {
  // The limit is the number of steps in the script and must change with it.
  for (uint64_t n = 1; n <= 16; ++n) {
    Outcome outcome = Run(n);
    const std::string failed = fs_->FailedCall();
    SCOPED_TRACE("call " + std::to_string(n) + ": " + failed);
    EXPECT_EQ(n - 1, outcome.steps_done);
    EXPECT_EQ(n, fs_->calls()) << "the run went on past the failure";
    EXPECT_EQ(fs_->log()[n - 1], failed);
    const std::string kind = failed.substr(0, failed.find(' '));
    // These calls report by returning false, so there is no RunError to check.
    if (kind == "erase" || kind == "rename" || kind == "exists") {
      EXPECT_FALSE(outcome.thrown) << "returns false instead";
      continue;
    }
    ASSERT_TRUE(outcome.thrown);
    EXPECT_NE(std::string::npos, failed.find(outcome.error.file));
    // Takes the first digit after the last space, so "f.dat 2-3" gives 2. This works only while
    // the script's record numbers have one digit.
    if (kind == "read" || kind == "write") {
      // A run of records names its first.
      EXPECT_EQ(failed[failed.find_last_of(' ') + 1] - '0', outcome.error.record);
    } else {
      EXPECT_EQ(-1, outcome.error.record);
    }
    if (kind == "write") {
      EXPECT_EQ(kDiskFull, outcome.error.number);
    } else if (kind == "read" || kind == "size") {
      EXPECT_EQ(kDiskReadError, outcome.error.number);
    } else {
      // Create, open, flush, close and sync-directory end here, since EIO has no case of its own
      // in PosixError.
      EXPECT_EQ(kDiskWriteError, outcome.error.number);
    }
  }
}

TEST_F(FaultFilesTest, FailedCallsLeaveTheFilesUntouched) {
  // Call 3 writes record 1: only record 0 reaches the disk.
  Run(3);
  EXPECT_EQ("abcd", dir_->ReadFile("f.dat"));
  // Call 4 writes records 2 and 3 at once: neither reaches it.
  Run(4);
  // Records 0 and 1 are written from the same buffer, hence the repeated "abcd".
  EXPECT_EQ("abcdabcd", dir_->ReadFile("f.dat"));
  // Call 14 renames: f.dat stays where it was.
  Run(14);
  EXPECT_TRUE(dir_->Exists("f.dat"));
  EXPECT_FALSE(dir_->Exists("g.dat"));
  // Call 8 closes: the failure is reported, and the file is closed all the same.
  Run(8);
  // All 16 bytes are there because the writes came before the close that failed.
  EXPECT_EQ("abcdabcdefghijkl", dir_->ReadFile("f.dat"));
}

}  // namespace
}  // namespace platform
