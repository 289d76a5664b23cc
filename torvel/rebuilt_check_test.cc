// Sound databases stay sound through a rebuild: the demo and generated
// databases of both profiles pass the checks before, and after a plain
// rebuild and rebuilds with every option chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paf/check.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

struct Database {
  const char* name;
  tools::PafDatabase db;
};

// Gives three databases, which with the three sets of AllChoices make nine rebuilds. The two large
// ones differ only in their text order and name.
std::vector<Database> Databases() {
  std::vector<Database> databases;
  databases.push_back({"demo", tools::MakeDemoDatabase()});
  for (const tools::TextOrder order : {tools::TextOrder::kRandom, tools::TextOrder::kSorted}) {
    tools::LargeOptions options;
    options.individuals = 3000;
    options.marriages = 1200;
    options.names = 5000;
    options.order = order;
    databases.push_back({order == tools::TextOrder::kRandom ? "random" : "sorted",
                         tools::MakeLargeDatabase(options)});
  }
  return databases;
}

struct Choices {
  const char* name;
  EditChoices choices;
};

// The two edit sets take opposite sides of each option and also differ in every level answer: '2'
// against '3' for counties, '3' against '4' for states. Within a set, all events get the same
// answer.
std::vector<Choices> AllChoices() {
  EditChoices add;
  add.CountyTermChoice = '1';
  add.CountyLevelBirthDeath = add.CountyLevelBurial = add.CountyLevelChristening = '2';
  add.StateFormChoice = '3';
  add.StateLevelBirthDeath = add.StateLevelBurial = add.StateLevelChristening = '3';
  add.UsaLevelFourChoice = '5';
  EditChoices remove;
  remove.CountyTermChoice = '2';
  remove.CountyLevelBirthDeath = remove.CountyLevelBurial = remove.CountyLevelChristening = '3';
  remove.StateFormChoice = '4';
  remove.StateLevelBirthDeath = remove.StateLevelBurial = remove.StateLevelChristening = '4';
  remove.UsaLevelFourChoice = '6';
  return {{"plain", EditChoices()}, {"options 1, 3, 5", add}, {"options 2, 4, 6", remove}};
}

// Failure text for the assertions, one line for each entry: unreadable reports first, then the
// problems found. It is empty when there are neither.
std::string Problems(const paf::DirectoryCheck& check) {
  std::string text;
  for (const std::string& report : check.unreadable) text += report + "\n";
  for (const paf::Problem& problem : check.result.problems) {
    text += paf::DescribeProblem(problem) + "\n";
  }
  return text;
}

TEST(RebuiltCheckTest, SoundDatabasesAreSoundAfterEveryRebuild) {
  for (const Database& database : Databases()) {
    for (const Choices& choices : AllChoices()) {
      SCOPED_TRACE(std::string(database.name) + ", " + choices.name);
      // Each combination starts from a fresh copy, so no rebuild works on the output of an earlier
      // one.
      platform::ScopedTempDir dir;
      database.db.Files().WriteTo(dir);
      const paf::DirectoryCheck before =
          paf::CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
      // Checked first so that a problem found after the rebuild cannot have come from the input. A
      // failed ASSERT ends the whole test, leaving the remaining combinations unrun.
      ASSERT_TRUE(before.checked() && before.result.sound()) << Problems(before);

      TorvelRun run;
      run.DataPath = dir.DosPath();
      run.choices = choices.choices;
      platform::ScreenModel screen;
      // Called directly with the path and choices already in the run, so the screen needs no menu
      // keys pushed.
      RebuildNameFile(run, screen, platform::HostFileSystem());

      const paf::DirectoryCheck after =
          paf::CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
      ASSERT_TRUE(after.checked() && after.result.sound()) << Problems(after);
      const paf::DatabaseFacts& facts = after.result.facts;
      // Deleted individuals must survive as deleted records: the rebuild may neither drop nor
      // revive them.
      EXPECT_EQ(before.result.facts.deleted_individuals, facts.deleted_individuals);
      EXPECT_EQ(0u, facts.blank_padded_texts);
      EXPECT_EQ(0u, facts.unclosed_texts);
      // A plain rebuild keeps only the texts that live records use.
      if (choices.choices.UsaLevelFourChoice == ' ') {
        EXPECT_EQ(0u, facts.unused_names);
      }
    }
  }
}

}  // namespace
}  // namespace torvel
