// Runs of records read or written in one call, on every kind of record file:
// the same bytes as record by record, and the same failures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "platform/testing.h"

namespace platform {
namespace {

const uint8_t* Of(const std::string& bytes) {
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

class RecordRunsTest : public ::testing::Test {
 protected:
  // A file of 3-byte records that holds `bytes`, of the kind `kind`; nullptr
  // where that kind cannot hold them (a memory file holds whole records).
  std::unique_ptr<RecordFile> Open(const std::string& kind, const std::string& bytes) {
    if (kind == "memory") {
      if (bytes.size() % 3 != 0) return nullptr;
      auto file = std::make_unique<MemoryRecordFile>("C:\\F.DAT", 3);
      file->WriteRecords(0, bytes.size() / 3, Of(bytes));
      return file;
    }
    if (kind == "crash") {
      crash_ = std::make_unique<CrashFileSystem>(DiskFiles{{"F.DAT", bytes}});
      return crash_->Open("C:\\PAF\\F.DAT", 3, OpenMode::kReadWrite);
    }
    dir_ = std::make_unique<ScopedTempDir>();
    dir_->WriteFile("F.DAT", bytes);
    if (kind == "host")
      return HostFileSystem().Open(dir_->DosPath() + "f.dat", 3, OpenMode::kReadWrite);
    faults_ = std::make_unique<FaultFileSystem>(HostFileSystem());
    return faults_->Open(dir_->DosPath() + "f.dat", 3, OpenMode::kReadWrite);
  }

  const std::vector<std::string> kinds_ = {"host", "memory", "crash", "fault"};
  std::unique_ptr<ScopedTempDir> dir_;
  std::unique_ptr<CrashFileSystem> crash_;
  std::unique_ptr<FaultFileSystem> faults_;
};

TEST_F(RecordRunsTest, RunsAndSingleRecordsMeetInTheSameBytes) {
  for (const std::string& kind : kinds_) {
    SCOPED_TRACE(kind);
    auto file = Open(kind, "abcdefghijkl");
    // A write that waits, then a run over it.
    file->Write(1, Of("111"));
    file->WriteRecords(0, 2, Of("xyzuvw"));
    uint8_t record[3];
    file->Read(1, record);
    EXPECT_EQ("uvw", std::string(record, record + 3));
    // A record past the end leaves a gap of zeros; a run goes on after it.
    file->Write(5, Of("pqr"));
    file->WriteRecords(6, 2, Of("stu123"));
    file->WriteRecords(9, 0, Of(""));
    file->ReadRecords(9, 0, record);
    const std::string expected = std::string("xyzuvwghijkl\0\0\0pqrstu123", 24);
    ASSERT_EQ(24u, file->SizeInBytes());
    std::string run(18, '\0');
    file->ReadRecords(2, 6, reinterpret_cast<uint8_t*>(run.data()));
    EXPECT_EQ(expected.substr(6), run);
    file->Flush();
    file->Close();
    if (dir_ != nullptr) {
      EXPECT_EQ(expected, dir_->ReadFile("F.DAT"));
    }
    if (kind == "fault") {
      EXPECT_EQ(5u, faults_->calls(FileCall::kWrite));  // one a call, runs too
      EXPECT_EQ(3u, faults_->calls(FileCall::kRead));
    }
    dir_.reset();
  }
}

TEST_F(RecordRunsTest, ARunThatTheFileDoesNotHoldWholeFailsAsItsFirstSuchRecord) {
  struct Case {
    uint64_t first;
    uint64_t count;
    uint64_t failing;  // the record that Read fails alike
  };
  for (const std::string& kind : kinds_) {
    for (const std::string bytes : {"abcdefghij", "abcdefghi"}) {
      SCOPED_TRACE(kind + " " + bytes);
      auto file = Open(kind, bytes);
      if (file == nullptr) continue;
      for (const Case& c : {Case{1, 3, 3}, Case{2, 5, 3}, Case{4, 2, 4}, Case{0, 9, 3}}) {
        std::string read_failure;
        try {
          uint8_t record[3];
          file->Read(c.failing, record);
        } catch (const Failure& failure) {
          read_failure = failure.what();
        }
        ASSERT_NE("", read_failure);
        std::string run(c.count * 3, '\0');
        try {
          file->ReadRecords(c.first, c.count, reinterpret_cast<uint8_t*>(run.data()));
          ADD_FAILURE() << c.first << "+" << c.count << " read";
        } catch (const Failure& failure) {
          EXPECT_EQ(kDiskReadError, failure.error().number);
          EXPECT_EQ(static_cast<int64_t>(c.failing), failure.error().record);
          EXPECT_EQ(read_failure, failure.what());
        }
      }
      std::string whole(9, '\0');
      file->ReadRecords(0, 3, reinterpret_cast<uint8_t*>(whole.data()));
      EXPECT_EQ("abcdefghi", whole);
    }
  }
}

// Runs of megabytes are read into memory at any alignment, from any record,
// and from a file that is shorter on the disk than when it was opened, whose
// missing end reads as 0.
TEST(LargeRecordRunsTest, AreReadWholeIntoTheSameBytes) {
  constexpr std::size_t kRecord = 92;
  std::string bytes(3 * 1024 * 1024 + 37, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 23);
  }
  const uint64_t whole = bytes.size() / kRecord;
  struct Case {
    uint64_t first;
    uint64_t count;
    std::size_t misalignment;  // of the memory read into, in bytes
  };
  const Case cases[] = {{0, whole, 0},
                        {0, whole, 16},
                        {1, whole - 1, 3},
                        {5000, 6000, 4095},
                        {0, (512 << 10) / kRecord + 1, 1}};
  ScopedTempDir dir;
  dir.WriteFile("F.DAT", bytes);
  auto file = HostFileSystem().Open(dir.DosPath() + "f.dat", kRecord, OpenMode::kRead);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
    std::vector<uint8_t> memory(c.count * kRecord + c.misalignment + 1, 0xEE);
    file->ReadRecords(c.first, c.count, memory.data() + c.misalignment);
    ASSERT_EQ(bytes.substr(c.first * kRecord, c.count * kRecord),
              std::string(memory.begin() + c.misalignment, memory.end() - 1));
    EXPECT_EQ(0xEE, memory.back());
  }
  // Cut short on the disk while open: what is gone reads as 0.
  const std::size_t kept = 2 * 1024 * 1024 + 5;
  dir.WriteFile("F.DAT", bytes.substr(0, kept));
  std::vector<uint8_t> memory(whole * kRecord);
  file->ReadRecords(0, whole, memory.data());
  EXPECT_EQ(bytes.substr(0, kept), std::string(memory.begin(), memory.begin() + kept));
  EXPECT_EQ(std::string(memory.size() - kept, '\0'),
            std::string(memory.begin() + kept, memory.end()));
  file->Close();
}

TEST(CrashRecordRunsTest, APowerLossTearsTheLastPageOfARun) {
  const std::string run(12000, 'r');  // into the third page, past its half
  for (Loss loss : {Loss::kLastPageTorn, Loss::kUnsyncedLost}) {
    CrashFileSystem files(DiskFiles{});
    files.CrashAtCall(3, loss);
    auto file = files.Create("C:\\PAF\\F.DAT", 3);
    file->WriteRecords(0, run.size() / 3, Of(run));
    EXPECT_THROW(files.Exists("C:\\PAF\\F.DAT"), PowerLoss);
    const DiskFiles disk = files.Disk();
    if (loss == Loss::kLastPageTorn) {
      // What the disk held there before: nothing, so the file ends at the tear.
      EXPECT_EQ(DiskFiles({{"F.DAT", run.substr(0, 2 * 4096 + 2048)}}), disk);
    } else {
      EXPECT_TRUE(disk.empty());
    }
  }
}

}  // namespace
}  // namespace platform
