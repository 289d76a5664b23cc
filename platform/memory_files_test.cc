/*
 * Takes one file of 3-byte records from empty through a write past its end, reads and Close,
 * checking sizes, contents and failure numbers on the way. Each step relies on the state the
 * earlier ones left.
 */
#include "platform/memory_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/error.h"

namespace platform {
namespace {

// Gives 0 when nothing is thrown; an exception other than Failure passes through.
int FailureNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.error().number;
  }
  return 0;
}

TEST(MemoryRecordFileTest, BehavesAsAFileOnTheDisk) {
  MemoryRecordFile file("C:\\PAF\\name2.tmp", 3);
  EXPECT_EQ(0u, file.SizeInRecords());
  const uint8_t abc[3] = {'a', 'b', 'c'};
  file.Write(2, abc);  // the gap before it reads as zero bytes
  EXPECT_EQ(9u, file.SizeInBytes());
  uint8_t record[3] = {1, 1, 1};
  file.Read(1, record);
  EXPECT_EQ(std::vector<uint8_t>({0, 0, 0}), std::vector<uint8_t>(record, record + 3));
  file.Read(2, record);
  EXPECT_EQ('c', record[2]);
  // The 9 bytes hold records 0 to 2, so record 3 is the first one beyond the end.
  EXPECT_EQ(kDiskReadError, FailureNumber([&] { file.Read(3, record); }));
  file.Flush();
  file.Close();
  EXPECT_EQ(kFileNotOpen, FailureNumber([&] { file.Read(0, record); }));
  EXPECT_EQ(kFileNotOpen, FailureNumber([&] { file.Write(0, abc); }));
  EXPECT_EQ(9u, file.bytes().size());
}

}  // namespace
}  // namespace platform
