// Sound databases stay sound through a rebuild: the demo and generated
// databases of both profiles pass the checks before, and after a plain
// rebuild and rebuilds with every option chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paf/check.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/torvel_runner.h"
#include "tools/paf_builder.h"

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

// The menu's keys: a plain rebuild, and every option chosen one way or the other.
struct Choices {
  const char* name;
  const char* menu_keys;
};
constexpr Choices kAllChoices[] = {{"plain", "7"},
                                   {"options 1, 3, 5",
                                    "1222"
                                    "3333"
                                    "57"},
                                   {"options 2, 4, 6",
                                    "2333"
                                    "4444"
                                    "67"}};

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
    for (const Choices& choices : kAllChoices) {
      SCOPED_TRACE(std::string(database.name) + ", " + choices.name);
      platform::ScopedTempDir dir;
      database.db.Files().WriteTo(dir);
      const paf::DirectoryCheck before =
          paf::CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
      ASSERT_TRUE(before.checked() && before.result.sound()) << Problems(before);

      testsupport::TorvelRunOptions options;
      options.menu_keys = choices.menu_keys;
      options.keep_backup = false;
      ASSERT_EQ("", testsupport::RunTorvel(dir, options).error);

      const paf::DirectoryCheck after =
          paf::CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
      ASSERT_TRUE(after.checked() && after.result.sound()) << Problems(after);
      const paf::DatabaseFacts& facts = after.result.facts;
      EXPECT_EQ(before.result.facts.deleted_individuals, facts.deleted_individuals);
      EXPECT_EQ(0u, facts.blank_padded_texts);
      EXPECT_EQ(0u, facts.unclosed_texts);
      // A plain rebuild keeps only the texts that live records use.
      if (std::string(choices.menu_keys).find_first_of("56") == std::string::npos) {
        EXPECT_EQ(0u, facts.unused_names);
      }
    }
  }
}

}  // namespace
}  // namespace torvel
