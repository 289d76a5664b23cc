#include "paf/commit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/memory_files.h"

namespace paf {
namespace {

// A marker written by one build is read by the next: the checksum of the
// same bytes never changes, however the file is read.
TEST(ContentChecksumTest, KeepsItsValues) {
  struct Case {
    uint64_t size;
    uint64_t checksum;
  };
  const Case cases[] = {
      {0, 0xaf63bd4c8601b7df},        // nothing
      {5, 0x8947333ce759981d},        // a piece of a word only
      {8, 0x3f02e5f1f93044c3},        // one word
      {63, 0x4c7bcfb5898ec330},       // three name records: words and a piece
      {1048589, 0x5256f1534be046bc},  // more than a read at a time
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size);
    uint32_t x = 1;
    for (uint8_t& byte : bytes) {
      x = x * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(x >> 16);
    }
    platform::MemoryRecordFile file("name2.tmp", 1);
    file.WriteRecords(0, bytes.size(), bytes.data());
    EXPECT_EQ(ContentChecksum(file), c.checksum) << c.size << " bytes";
  }
}

}  // namespace
}  // namespace paf
