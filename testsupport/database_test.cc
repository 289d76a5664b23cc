// The test databases are what the readers of paf/ take them for.
#include "testsupport/database.h"

#include <gtest/gtest.h>

#include <string>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/testing.h"

namespace testsupport {
namespace {

// The texts cover a short one, one of exactly 16 characters, one that fills all 17, and an empty
// one.
TEST(NameRecordTest, BothPaddingsReadAsTheSameText) {
  for (const std::string text : {"Ohio", "District of Colu", "ABCDEFGHIJKLMNOPQ", ""}) {
    const paf::NameRecord blanks = NameRecordOf(text, Padding::kBlanks);
    const paf::NameRecord zeros = NameRecordOf(text, Padding::kZeros);
    EXPECT_EQ(ZeroPadded(text), paf::PlaceTextOf(blanks)) << text;
    EXPECT_EQ(ZeroPadded(text), paf::PlaceTextOf(zeros)) << text;
  }
  EXPECT_EQ("Ohio" + std::string(12, ' ') + '\0', TextArea("Ohio", Padding::kBlanks));
  EXPECT_EQ("Ohio" + std::string(13, '\0'), TextArea("Ohio", Padding::kZeros));
  EXPECT_EQ("Ohio   " + std::string(10, '\0'), ZeroPadded("Ohio   "));  // its own blanks stay
  // Twenty characters are more than the area holds, and TextArea hands them back uncut.
  EXPECT_EQ("District of Columbia", ZeroPadded("District of Columbia"));
  const paf::NameRecord linked = NameRecordOf("Ohio", Padding::kZeros, 3, 9);
  // The 21 blanks take the place of the header, so that the linked record becomes record 1;
  // DescribeName does not look at record 0.
  EXPECT_EQ("3|Ohio|9",
            DescribeName(std::string(21, ' ') + std::string(linked.begin(), linked.end()), 1));
}

TEST(DatabaseBuilderTest, RecordsAndNamesGetTheirNumbersAndMarks) {
  DatabaseBuilder db(Padding::kBlanks);
  EXPECT_EQ(1, db.AddName("Ohio"));
  EXPECT_EQ(2, db.AddName("USA"));
  EXPECT_EQ(1u, db.AddIndividual({{paf::IndividualPlaceSlot(paf::kBirth, 3), 1}}));
  EXPECT_EQ(2u, db.AddIndividual({{24, 2}}, /*deleted=*/true));
  EXPECT_EQ(1u, db.AddMarriage({{4, 2}, {5, 1}}, /*deleted=*/true));
  const Database& files = db.files();

  // Record 0 counts too: two individuals make three records, one marriage makes two.
  EXPECT_EQ(3u * paf::kIndividualRecordSize, files.individuals.size());
  EXPECT_EQ(2u * paf::kMarriageRecordSize, files.marriages.size());
  const paf::NameRecord header = paf::NameFileHeader(3);
  EXPECT_EQ(std::string(header.begin(), header.end()), files.names.substr(0, 21));
  EXPECT_EQ("0|Ohio            |0", DescribeName(files.names, 1));
  // The two names are records 1 and 2, so record 3 would begin right at the end of the file.
  EXPECT_EQ("(none)", DescribeName(files.names, 3));

  // Birth level 3, set above through IndividualPlaceSlot, is slot 8. Slot 9 was not given and must
  // read 0, not the pattern around it.
  EXPECT_EQ(1, SlotPointerOf(files.individuals, paf::kIndividual, 1, 8));
  EXPECT_EQ(0, SlotPointerOf(files.individuals, paf::kIndividual, 1, 9));
  EXPECT_EQ(2, SlotPointerOf(files.individuals, paf::kIndividual, 2, 24));
  EXPECT_EQ(1, SlotPointerOf(files.marriages, paf::kMarriage, 1, 5));
  const auto* individuals = reinterpret_cast<const uint8_t*>(files.individuals.data());
  // The live record carries a lower-case 'd', so this also checks that the deleted mark is told
  // apart by case.
  EXPECT_FALSE(paf::IsDeletedRecord(paf::kIndividual, individuals + paf::kIndividualRecordSize));
  EXPECT_TRUE(paf::IsDeletedRecord(paf::kIndividual, individuals + 2 * paf::kIndividualRecordSize));
  EXPECT_TRUE(paf::IsDeletedRecord(
      paf::kMarriage,
      reinterpret_cast<const uint8_t*>(files.marriages.data()) + paf::kMarriageRecordSize));
  // A bare record without record 0 in front, so its data starts at offset 0. The temporary string
  // lives until the whole expression has been evaluated.
  EXPECT_FALSE(
      paf::IsDeletedRecord(paf::kMarriage, reinterpret_cast<const uint8_t*>(Marriage({}).data())));
}

TEST(DatabaseTest, WrittenAndReadBackWhole) {
  // The tail of 5 bytes makes the file's length no multiple of the record size, which shows that
  // reading and writing do not round to whole records.
  const Database db{IndividualFile({Individual({{1, 1}})}) + TornTail(5), MarriageFile({}),
                    NameFile({"Smith"}, Padding::kBlanks)};
  platform::ScopedTempDir dir;
  db.WriteTo(dir);
  EXPECT_EQ(db, Database::ReadFrom(dir));
  // This has to come before the subdirectory is made below, because ReadDirectory would find that
  // entry as well.
  EXPECT_EQ(db.Files(), ReadDirectory(dir.path()));
  EXPECT_EQ(2u * paf::kIndividualRecordSize + 5, db.individuals.size());

  // A missing file reads as empty; a directory is created when missing.
  const std::string inner = dir.path() + "new/";
  WriteFiles(inner, {{"NAME2.DAT", db.names}});
  // The extra parentheses keep the macro from taking the commas inside the braces as separators of
  // its own arguments.
  EXPECT_EQ((Database{"", "", db.names}), Database::ReadFrom(inner));
}

}  // namespace
}  // namespace testsupport
