// The rebuild remembers what editing a slot gave by its old pointer and what
// it was judged by in the level above (the class of the state there, found
// once for each old pointer). Against the plain walk, which edits every slot
// anew, it must leave the same bytes in every file, and the same list of
// changes in a preview, for every option set on random databases.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

// Every option set the menu can give: each of the three options left out or
// chosen either way, and a chosen county or state option with each answer
// to its three level questions.
std::vector<EditChoices> EveryOptionSet() {
  std::vector<std::array<char, 4>> counties = {{' ', ' ', ' ', ' '}};
  std::vector<std::array<char, 4>> states = {{' ', ' ', ' ', ' '}};
  for (char choice : {'1', '2'}) {
    for (int levels = 0; levels < 8; ++levels) {
      counties.push_back({choice, static_cast<char>('2' + (levels & 1)),
                          static_cast<char>('2' + (levels >> 1 & 1)),
                          static_cast<char>('2' + (levels >> 2 & 1))});
    }
  }
  for (char choice : {'3', '4'}) {
    for (int levels = 0; levels < 8; ++levels) {
      states.push_back({choice, static_cast<char>('3' + (levels & 1)),
                        static_cast<char>('3' + (levels >> 1 & 1)),
                        static_cast<char>('3' + (levels >> 2 & 1))});
    }
  }
  std::vector<EditChoices> sets;
  for (const auto& county : counties) {
    for (const auto& state : states) {
      for (char usa : {' ', '5', '6'}) {
        EditChoices choices;
        choices.CountyTermChoice = county[0];
        choices.CountyLevelBirthDeath = county[1];
        choices.CountyLevelChristening = county[2];
        choices.CountyLevelBurial = county[3];
        choices.StateFormChoice = state[0];
        choices.StateLevelBirthDeath = state[1];
        choices.StateLevelChristening = state[2];
        choices.StateLevelBurial = state[3];
        choices.UsaLevelFourChoice = usa;
        sets.push_back(choices);
      }
    }
  }
  return sets;
}

// A database whose slots draw at random on a few texts, so that the same old
// pointers meet again and again: in every slot, and beside each other.
testsupport::Database PooledDatabase(uint32_t seed) {
  const std::vector<std::string> texts = {
      "Salem",     "Essex",  "Essex Co.", "Massachusetts", "MA",      "Orleans",     "Orleans Par.",
      "Louisiana", "LA",     "USA",       "Ohio",          "OH",      "Cook County", "Illinois",
      "England",   "Quebec", "QC",        "Kent",          "Kent Co."};
  return testsupport::PooledDatabase(
      texts, seed % 2 == 0 ? testsupport::Padding::kBlanks : testsupport::Padding::kZeros, seed);
}

struct Outcome {
  platform::DiskFiles files;
  std::string changes;  // the list of a preview
  std::string screen;
};

// Rebuilds (or, with `preview`, previews) `db` under `choices`, in memory.
Outcome Rebuild(const testsupport::Database& db, const EditChoices& choices, bool remember,
                bool preview) {
  platform::CrashFileSystem files(db.Files());
  platform::ScopedTempDir list_dir;
  TorvelRun run;
  run.DataPath = "C:\\PAF\\";
  run.choices = choices;
  run.remember_edits = remember;
  if (preview) run.preview_file = list_dir.path() + "changes.txt";
  platform::ScreenModel screen;
  RebuildNameFile(run, screen, files);
  // The final screen of a preview names the list, in a directory of its own.
  std::string text = screen.Text();
  if (std::size_t at = text.find(list_dir.path()); at != std::string::npos) {
    text.replace(at, list_dir.path().size(), "DIR/");
  }
  return {files.Disk(), preview ? list_dir.ReadFile("changes.txt") : "", text};
}

TEST(RememberedEditsTest, RebuildsAsThePlainWalkForEveryOptionSet) {
  const std::vector<EditChoices> sets = EveryOptionSet();
  ASSERT_EQ(17u * 17u * 3u, sets.size());
  // Databases taken in turn: generated ones, whose texts and where they
  // stand vary, and pooled ones.
  std::vector<testsupport::Database> databases;
  for (uint32_t seed = 1; seed <= 10; ++seed) databases.push_back(PooledDatabase(seed));
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    tools::LargeOptions options;
    options.individuals = 200;
    options.marriages = 60;
    options.names = 300;
    options.used = 150;
    options.seed = seed;
    options.order = seed % 2 == 0 ? tools::TextOrder::kRandom : tools::TextOrder::kSorted;
    databases.push_back(tools::MakeLargeDatabase(options).Files());
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const testsupport::Database& db = databases[i % databases.size()];
    const EditChoices& choices = sets[i];
    SCOPED_TRACE("set " + std::to_string(i) + ": " + choices.CountyTermChoice +
                 choices.CountyLevelBirthDeath + choices.CountyLevelChristening +
                 choices.CountyLevelBurial + " " + choices.StateFormChoice +
                 choices.StateLevelBirthDeath + choices.StateLevelChristening +
                 choices.StateLevelBurial + " " + choices.UsaLevelFourChoice);
    // Every seventh set as a preview, whose list shows each record's change.
    const bool preview = i % 7 == 0;
    const Outcome plain = Rebuild(db, choices, false, preview);
    const Outcome remembered = Rebuild(db, choices, true, preview);
    ASSERT_TRUE(plain.files == remembered.files);
    ASSERT_TRUE(plain.changes == remembered.changes);
    ASSERT_EQ(plain.screen, remembered.screen);
  }
}

}  // namespace
}  // namespace torvel
