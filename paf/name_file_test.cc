#include "paf/name_file.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace paf {
namespace {

TEST(PlaceTextTest, TrailingBlanksBecomeZerosAndVisibleTextStopsAtTheFirstZero) {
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
  platform::ScopedTempDir dir;
  NameRecord one = testsupport::NameRecordOf("Ohio", testsupport::Padding::kZeros);
  dir.WriteFile("NAME2.DAT", std::string(21, ' ') + std::string(one.begin(), one.end()));
  auto file = platform::HostFileSystem().Open(dir.DosPath() + "name2.dat", kNameRecordSize,
                                              platform::OpenMode::kRead);
  NameFile names(*file);
  EXPECT_EQ("", names.ReadPlaceText(0));
  EXPECT_EQ("", names.ReadVisiblePlaceText(0));
  EXPECT_EQ("Ohio" + std::string(13, '\0'), names.ReadPlaceText(1));
  EXPECT_EQ("Ohio", names.ReadVisiblePlaceText(1));
  EXPECT_THROW(names.ReadPlaceText(2), platform::Failure);
}

TEST(NameFileHeaderTest, LastRecordNumberInDecimal) {
  // blank, digits from byte 1, blanks, '0' at byte 11, blanks
  NameRecord small = NameFileHeader(5);
  EXPECT_EQ(" 4         0         ", std::string(small.begin(), small.end()));
  NameRecord big = NameFileHeader(65536);
  EXPECT_EQ(" 65535     0         ", std::string(big.begin(), big.end()));
}

}  // namespace
}  // namespace paf
