// SKELDA on a database that TORVEL has rebuilt: deleted records keep their
// old pointers, which now lie beyond the end of the smaller name file.
#include <gtest/gtest.h>

#include "platform/screen_model.h"
#include "skelda/skelda.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "torvel/driver.h"

namespace skelda {
namespace {

using testsupport::Padding;

TEST(RebuiltDatabaseTest, DeletedRecordsListWithEmptyLevelsWhereTheirTextsWent) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db(Padding::kBlanks);
  for (int i = 0; i < 6; ++i) db.AddName("Gone" + std::to_string(i));  // 1 to 6
  paf::NamePointer ohio = db.AddName("Ohio");                          // 7
  paf::NamePointer usa = db.AddName("USA");                            // 8
  paf::NamePointer leeds = db.AddName("Leeds");                        // 9
  db.AddIndividual({{8, ohio}, {9, usa}});
  db.AddIndividual({{6, leeds}, {8, ohio}}, /*deleted=*/true);
  db.AddMarriage({{3, ohio}});
  db.WriteTo(dir);

  platform::ScreenModel torvel_screen;
  testsupport::PushTorvelOpening(torvel_screen, dir.DosPath());
  torvel_screen.PushKeys("7");
  torvel_screen.PushLine("");
  torvel::TorvelRun run;
  torvel::RunTorvel(run, torvel_screen, platform::HostFileSystem());
  ASSERT_EQ(4u * 21, dir.ReadFile("NAME2.DAT").size());  // header, NAME, Ohio, USA

  platform::ScreenModel screen;
  screen.PushLine(dir.DosPath());
  screen.PushKeys("NY");
  testsupport::RecordingPrinter printer;
  RunSkelda(screen, platform::HostFileSystem(), printer);

  // The deleted record's Leeds (9) and Ohio (7) lie beyond the new file's
  // three text records: both list as empty, so its line has no level at all
  // and is not listed; the live records read their new texts.
  std::string expected = std::string(34, ' ') + "Ohio" + std::string(13, ' ') + "USA" +
                         std::string(14, ' ') + "bir  R1    \r\n" + std::string(34, ' ') + "Ohio" +
                         std::string(30, ' ') + "mar  M1    \r\n";
  EXPECT_EQ(expected, dir.ReadFile("skelda.dat"));
}

}  // namespace
}  // namespace skelda
