#include "paf/record_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace paf {
namespace {

// Files of marriage records (28 bytes) of these sizes: the walk of the file
// takes every record of which it holds a byte, the walk of its bytes in
// memory only the records it holds whole.
TEST(RecordWalkTest, RecordsOfAFileAndOfItsBytes) {
  struct Case {
    std::size_t bytes;
    std::vector<uint32_t> in_file;
    std::vector<uint32_t> in_memory;
  };
  const Case cases[] = {
      {0, {}, {}},   {27, {}, {}},   {28, {}, {}},  // record 0 is the header
      {29, {1}, {}}, {56, {1}, {1}}, {57, {1, 2}, {1}}, {3 * 28, {1, 2}, {1, 2}},
  };
  platform::ScopedTempDir dir;
  for (const Case& c : cases) {
    const std::string bytes(c.bytes, 'x');
    dir.WriteFile("MARR2.DAT", bytes);
    auto file = platform::HostFileSystem().Open(dir.DosPath() + "marr2.dat", kMarriageRecordSize,
                                                platform::OpenMode::kRead);
    const RecordWalk walk(*file);
    EXPECT_EQ(c.bytes, walk.file_bytes());
    std::vector<uint32_t> walked;
    for (uint32_t number : walk) walked.push_back(number);
    EXPECT_EQ(c.in_file, walked) << c.bytes << " bytes";

    walked.clear();
    ForEachRecord(bytes, kMarriage, [&](uint32_t number, const uint8_t* record) {
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(bytes.data()) + number * kMarriageRecordSize,
                record);
      walked.push_back(number);
    });
    EXPECT_EQ(c.in_memory, walked) << c.bytes << " bytes";
  }
}

// The last record of a file with a torn tail is walked, and its read fails.
TEST(RecordWalkTest, ATornLastRecordFailsToRead) {
  platform::ScopedTempDir dir;
  dir.WriteFile("MARR2.DAT", std::string(2 * kMarriageRecordSize + 5, 'x'));
  auto file = platform::HostFileSystem().Open(dir.DosPath() + "marr2.dat", kMarriageRecordSize,
                                              platform::OpenMode::kRead);
  MarriageRecord record;
  std::vector<uint32_t> read;
  try {
    for (uint32_t number : RecordWalk(*file)) {
      file->Read(number, record.data());
      read.push_back(number);
    }
    ADD_FAILURE() << "the torn record was read";
  } catch (const platform::Failure&) {
  }
  EXPECT_EQ(std::vector<uint32_t>{1}, read);
}

}  // namespace
}  // namespace paf
