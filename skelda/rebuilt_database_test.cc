// SKELDA on a database that TORVEL has rebuilt: deleted records keep their
// old pointers, which now name texts of the new name file that belong to
// other records, or lie beyond its end.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen_model.h"
#include "skelda/skelda.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"

namespace skelda {
namespace {

using paf::IndividualPlaceSlot;
using paf::kBirth;
using paf::kChristening;
using paf::kDeath;

TEST(RebuiltDatabaseTest, DeletedRecordsAreNotListed) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db{testsupport::Padding::kBlanks};
  paf::NamePointer jane = db.AddName("Jane");
  paf::NamePointer michael = db.AddName("Michael");
  paf::NamePointer senior = db.AddName("Sr.");
  paf::NamePointer pa = db.AddName("PA");
  paf::NamePointer leeds = db.AddName("Leeds");
  paf::NamePointer yorkshire = db.AddName("Yorkshire");
  paf::NamePointer england = db.AddName("England");
  paf::NamePointer ohio = db.AddName("Ohio");
  paf::NamePointer usa = db.AddName("USA");
  db.AddIndividual({{1, jane},
                    {2, michael},
                    {3, senior},
                    {IndividualPlaceSlot(kBirth, 3), pa},
                    {IndividualPlaceSlot(kBirth, 4), usa}});
  // After the rebuild Leeds, Yorkshire and England are gone: the birth's old
  // numbers 5 to 7 are then PA, USA and Ohio, the death's 1 to 4 NAME, Jane,
  // Michael and Sr., and the christening's 9 lies beyond the new file.
  db.AddIndividual({{IndividualPlaceSlot(kBirth, 1), leeds},
                    {IndividualPlaceSlot(kBirth, 2), yorkshire},
                    {IndividualPlaceSlot(kBirth, 3), england},
                    {IndividualPlaceSlot(kDeath, 1), jane},
                    {IndividualPlaceSlot(kDeath, 2), michael},
                    {IndividualPlaceSlot(kDeath, 3), senior},
                    {IndividualPlaceSlot(kDeath, 4), pa},
                    {IndividualPlaceSlot(kChristening, 1), usa}},
                   /*deleted=*/true);
  db.AddIndividual(
      {{IndividualPlaceSlot(kChristening, 3), ohio}, {IndividualPlaceSlot(kChristening, 4), usa}});
  db.AddMarriage({{1, jane}, {2, michael}, {3, senior}, {4, pa}}, /*deleted=*/true);
  db.AddMarriage({{3, ohio}});
  db.WriteTo(dir);
  const std::string deleted_record = db.files().individuals.substr(2 * 92, 92);

  ASSERT_EQ("", testsupport::RunTorvel(dir).error);
  // Header, NAME, Jane, Michael, Sr., PA, USA, Ohio.
  ASSERT_EQ(8u * 21, dir.ReadFile("NAME2.DAT").size());
  ASSERT_EQ(deleted_record, dir.ReadFile("INDIV2.DAT").substr(2 * 92, 92));

  platform::ScreenModel screen;
  screen.PushLine(dir.DosPath());
  screen.PushKeys("YFY");
  testsupport::RecordingPrinter printer;
  RunSkelda(screen, platform::HostFileSystem(), printer);

  const std::string lines = std::string(34, ' ') + "PA" + std::string(15, ' ') + "USA" +
                            std::string(14, ' ') + "bir  R1    \r\n" + std::string(34, ' ') +
                            "Ohio" + std::string(13, ' ') + "USA" + std::string(14, ' ') +
                            "chr  R3    \r\n" + std::string(34, ' ') + "Ohio" +
                            std::string(30, ' ') + "mar  M2    \r\n";
  EXPECT_EQ(lines, dir.ReadFile("skelda.dat"));
  const std::string page_header =
      "\r\npage 1                     PLACE NAME LEVELS\r\n\r\n"
      "level1           level2           level3           level4         event rmrin    \r\n" +
      std::string(78, '=') + "   \r\n";
  // The printer gets the 79 characters of each line and a line end, and
  // nothing after the last line.
  std::string printed = page_header;
  for (std::size_t at = 0; at < lines.size(); at += 81) printed += lines.substr(at, 79) + "\r\n";
  EXPECT_EQ(printed, printer.bytes);
}

}  // namespace
}  // namespace skelda
