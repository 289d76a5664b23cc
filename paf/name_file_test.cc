/*
 * Checks the two text forms on records built in memory, then the same forms read through NameFile,
 * and last the header record. The NameFile test runs four times, with the records held in memory
 * or not and with a whole or a torn end of file, and counts file system calls to show where the
 * texts came from.
 */
#include "paf/name_file.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace paf {
namespace {

TEST(PlaceTextTest, TrailingBlanksBecomeZerosAndVisibleTextStopsAtTheFirstZero) {
  // In the first case the scan passes over the final 0 and clears the 12 blanks before it, giving
  // 13 zeros; the visible text keeps those blanks, 16 characters in all.
  struct Case {
    std::string area;  // bytes 2 to 18
    std::string place_text;
    std::string visible;
  } cases[] = {
      {"Ohio" + std::string(12, ' ') + '\0', "Ohio" + std::string(13, '\0'),
       "Ohio" + std::string(12, ' ')},
      {std::string(17, ' '), std::string(17, '\0'), ""},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", ""},
      // A trailing control character stays; the blanks before it still go.
      {"Salem  " + std::string(8, ' ') + '\n' + ' ', "Salem" + std::string(10, '\0') + '\n' + '\0',
       ""},
      {"Smith" + std::string(11, ' ') + '\0', "Smith" + std::string(12, '\0'),
       "Smith" + std::string(11, ' ')},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(17u, c.area.size());
    NameRecord record = testsupport::NameRecordOf(c.area, testsupport::Padding::kZeros);
    EXPECT_EQ(c.place_text, PlaceTextOf(record)) << c.area;
    EXPECT_EQ(c.visible, VisiblePlaceTextOf(record)) << c.area;
  }
}

TEST(NameFileTest, PointerZeroReadsNothingAndAPointerBeyondTheEndFails) {
  // Read from the file text by text, and held in memory: the same texts and
  // the same failures, a torn last record's among them.
  for (const bool in_memory : {false, true}) {
    for (const bool torn : {false, true}) {
      SCOPED_TRACE(std::string(in_memory ? "in memory" : "from the file") + (torn ? ", torn" : ""));
      platform::ScopedTempDir dir;
      NameRecord one = testsupport::NameRecordOf("Ohio", testsupport::Padding::kZeros);
      // A header of blanks, then record 1, make 42 bytes. The torn file has 4 more, the start of a
      // record 2 that is not whole.
      dir.WriteFile("NAME2.DAT", std::string(21, ' ') + std::string(one.begin(), one.end()) +
                                     (torn ? "Iowa" : ""));
      platform::FaultFileSystem files(platform::HostFileSystem());
      auto file =
          files.Open(dir.DosPath() + "name2.dat", kNameRecordSize, platform::OpenMode::kRead);
      NameFile names(*file);
      if (in_memory) names.ReadIntoMemory();
      const uint64_t calls = files.calls();
      EXPECT_EQ("", names.ReadPlaceText(0));
      EXPECT_EQ("", names.ReadVisiblePlaceText(0));
      EXPECT_EQ("Ohio" + std::string(13, '\0'), names.ReadPlaceText(1));
      EXPECT_EQ("Ohio", names.ReadVisiblePlaceText(1));
      PlaceTextArea area;
      names.ReadPlaceText(1, area);
      EXPECT_EQ("Ohio" + std::string(13, '\0'), std::string(area.begin(), area.end()));
      // Pointer 0 costs no call, and the three reads of record 1 cost one each, unless the record
      // is held in memory.
      EXPECT_EQ(in_memory ? calls : calls + 3, files.calls()) << "reads of the file";
      try {
        names.ReadPlaceText(2);
        ADD_FAILURE() << "read record 2";
      } catch (const platform::Failure& failure) {
        EXPECT_EQ(2, failure.error().record);
        // Record 2 would start at byte 42: the end of the whole file, but inside the 46 bytes of
        // the torn one, hence the two messages. Holding records in memory must not change either.
        EXPECT_NE(std::string::npos, std::string(failure.what())
                                         .find(torn ? "the file ends inside the record"
                                                    : "beyond the end of the file"));
      }
    }
  }
}

TEST(NameFileHeaderTest, LastRecordNumberInDecimal) {
  // blank, digits from byte 1, blanks, '0' at byte 11, blanks
  NameRecord small = NameFileHeader(5);
  EXPECT_EQ(" 4         0         ", std::string(small.begin(), small.end()));
  // The count includes the header, so 65536 records end with number 65535, whose five digits fill
  // bytes 1 to 5.
  NameRecord big = NameFileHeader(65536);
  EXPECT_EQ(" 65535     0         ", std::string(big.begin(), big.end()));
}

}  // namespace
}  // namespace paf
