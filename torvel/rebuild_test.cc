// The rebuild against the literal walk of the reference (test support),
// which reads every slot's text when it meets it, edits it anew, stores it by
// a walk from the root of the tree on the file and writes each record back
// in place: the same INDIV2.DAT, MARR2.DAT and NAME2.DAT for every option
// set the menu gives, and on damaged databases a failure at the same record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/reference_rebuild.h"
#include "testsupport/torvel_runner.h"
#include "tools/paf_builder.h"
#include "torvel/menu.h"

namespace torvel {
namespace {

// The menu's keys of every option set: each of the three options left out
// or chosen either way, a chosen county or state option with each answer to
// its three level questions (birth and death, christening, burial), and 7.
std::vector<std::string> EveryOptionSet() {
  auto with_levels = [](std::vector<char> choices, char low) {
    std::vector<std::string> keys = {""};
    for (const char choice : choices) {
      for (int levels = 0; levels < 8; ++levels) {
        keys.push_back(std::string{choice, static_cast<char>(low + (levels & 1)),
                                   static_cast<char>(low + (levels >> 1 & 1)),
                                   static_cast<char>(low + (levels >> 2 & 1))});
      }
    }
    return keys;
  };
  std::vector<std::string> sets;
  for (const std::string& county : with_levels({'1', '2'}, '2')) {
    for (const std::string& state : with_levels({'3', '4'}, '3')) {
      for (const char* usa : {"", "5", "6"}) sets.push_back(county + state + usa + "7");
    }
  }
  return sets;
}

// The choices the menu makes of `keys`.
EditChoices ChoicesOf(const std::string& keys) {
  platform::ScreenModel screen;
  screen.PushKeys(keys);
  EditChoices choices;
  char quit = ' ';
  AskEditChoices(screen, choices, quit);
  return choices;
}

// The number on the progress line that starts with `label`; 0 for none.
uint32_t ShownNumber(const std::string& screen, const std::string& label) {
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return 0;
  const std::size_t digits = at + label.size();
  return static_cast<uint32_t>(std::strtoul(screen.c_str() + digits, nullptr, 10));
}

// Rebuilds `db` with the keys of `menu_keys` and checks it against the
// reference; returns whether the rebuild failed.
bool ExpectAsTheReference(const testsupport::Database& db, const std::string& menu_keys) {
  SCOPED_TRACE("menu keys " + menu_keys);
  const testsupport::ReferenceRebuilt reference =
      testsupport::ReferenceRebuild(db, ChoicesOf(menu_keys));
  platform::CrashFileSystem disk(db.Files());
  testsupport::TorvelRunOptions options;
  options.menu_keys = menu_keys;
  options.keep_backup = false;  // the files in memory hold no folder
  const testsupport::TorvelOutcome rebuilt = testsupport::RunTorvel(disk, "C:\\PAF\\", options);
  EXPECT_EQ(reference.failed, !rebuilt.error.empty()) << rebuilt.error;
  EXPECT_EQ(reference.rin, ShownNumber(rebuilt.screen, "RIN # "));
  EXPECT_EQ(reference.mrin, ShownNumber(rebuilt.screen, "MRIN # "));
  const platform::DiskFiles files = disk.Disk();
  const testsupport::Database after = {files.at("INDIV2.DAT"), files.at("MARR2.DAT"),
                                       files.at("NAME2.DAT")};
  // A rebuild that fails changes nothing.
  EXPECT_TRUE(after == (reference.failed ? db : reference.files));
  return !rebuilt.error.empty();
}

// Texts that meet again in the same and other slots, and that are the same
// text to the tree although their bytes differ: in case, and in the padding
// of the text area.
testsupport::Database Pooled(uint32_t seed, int individuals = 150, int marriages = 60) {
  const std::vector<std::string> texts = {
      "Salem",         "SALEM",    "salem",   "Essex",        "Essex Co.",   "ESSEX CO.",
      "Massachusetts", "MA",       "Orleans", "Orleans Par.", "Louisiana",   "LA",
      "USA",           "usa",      "Ohio",    "OH",           "Cook County", "Illinois",
      "Kent",          "Kent Co.", "England", "Ontario",      "U.S.A."};
  std::vector<std::string> areas;
  for (const std::string& text : texts) {
    areas.push_back(testsupport::TextArea(text, testsupport::Padding::kBlanks));
    areas.push_back(testsupport::TextArea(text, testsupport::Padding::kZeros));
  }
  testsupport::Pool pool;
  pool.individuals = individuals;
  pool.marriages = marriages;
  pool.zeros = 8;
  pool.deleted_one_in = 15;
  return testsupport::PooledDatabase(areas, testsupport::Padding::kZeros, seed, pool);
}

TEST(RebuildTest, EveryOptionSetRebuildsAsTheReference) {
  // Databases taken in turn: pooled ones, and generated ones whose texts
  // are met in sorted and in random order.
  std::vector<testsupport::Database> databases;
  for (uint32_t seed = 1; seed <= 6; ++seed) databases.push_back(Pooled(seed));
  databases.push_back(Pooled(7, 1, 1));  // one record of each kind
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const auto order = seed % 2 == 0 ? tools::TextOrder::kRandom : tools::TextOrder::kSorted;
    databases.push_back(tools::MakeLargeDatabase({200, 60, 300, 150, seed, order}).Files());
  }
  const std::vector<std::string> sets = EveryOptionSet();
  ASSERT_EQ(17u * 17u * 3u, sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE("database " + std::to_string(i % databases.size()));
    EXPECT_FALSE(ExpectAsTheReference(databases[i % databases.size()], sets[i]));
    if (HasFailure()) return;
  }
}

// A name file of `texts` distinct texts, every one used by the records, so
// that the new file needs a record for each; with `twins`, every other text
// is the one before in lower case, which the tree takes for the same.
testsupport::Database FullDatabase(int texts, bool twins) {
  std::vector<std::string> names;
  for (int i = 0; i < texts; ++i) {
    // Appended, not "P" + ...: g++ 12 warns of an overlap that is not there.
    std::string text(1, twins && i % 2 == 1 ? 'p' : 'P');
    text += std::to_string(twins ? i / 2 : i);
    names.push_back(text);
  }
  std::vector<std::string> individuals;
  testsupport::Slots slots;
  for (int i = 0; i < texts; ++i) {
    slots.push_back({static_cast<int>(slots.size()) + 1, static_cast<paf::NamePointer>(i + 1)});
    if (slots.size() == paf::kIndividualSlots || i + 1 == texts) {
      individuals.push_back(testsupport::Individual(slots));
      slots.clear();
    }
  }
  return {testsupport::IndividualFile(individuals), testsupport::MarriageFile({}),
          testsupport::NameFile(names, testsupport::Padding::kBlanks)};
}

TEST(RebuildTest, FailsWhereTheReferenceFails) {
  struct Case {
    const char* what;
    testsupport::Database db;
    const char* menu_keys;
    bool fails;
  };
  const testsupport::Database db = Pooled(8, 120, 40);
  std::vector<Case> cases;
  // A slot that names a record beyond the name file: in individuals, as the
  // level above a county that takes the term too, and in marriages.
  testsupport::Database beyond = db;
  const std::size_t level_four =
      paf::kIndividualSlotOffsets[paf::IndividualPlaceSlot(paf::kBirth, 4) - 1];
  for (std::size_t n = 70; n < 80; ++n) {
    beyond.individuals[n * paf::kIndividualRecordSize + level_four] = static_cast<char>(0xF0);
  }
  cases.push_back({"pointer beyond the names, individuals", beyond, "7", true});
  cases.push_back({"pointer beyond the names, judged with", beyond, "13337", true});
  beyond = db;
  for (std::size_t n = 20; n < 30; ++n) {
    beyond.marriages[n * paf::kMarriageRecordSize + paf::kMarriageSlotOffsets[0] + 1] = 0x7F;
  }
  cases.push_back({"pointer beyond the names, marriages", beyond, "333357", true});
  testsupport::Database torn = db;
  torn.individuals += testsupport::TornTail(30);
  cases.push_back({"torn individual record", torn, "7", true});
  torn = db;
  torn.marriages += testsupport::TornTail(7);
  cases.push_back({"torn marriage record", torn, "1233333357", true});
  // Files without a whole record beyond record 0, or without any: a
  // rebuild that cannot read a record file whole stops before it walks.
  testsupport::Database short_files = db;
  short_files.individuals.resize(paf::kIndividualRecordSize + 40);
  short_files.marriages.resize(10);
  cases.push_back({"no whole record", short_files, "7", true});
  short_files.individuals.resize(40);
  cases.push_back({"no record 0", short_files, "7", true});
  short_files.individuals.clear();
  short_files.marriages.clear();
  cases.push_back({"empty files", short_files, "7", true});
  // No room: the texts and "USA" need record 65536. With twins the same
  // count fits, as the tree stores half of them.
  cases.push_back({"no room for the texts", FullDatabase(65534, false), "57", true});
  cases.push_back({"room for the texts that differ", FullDatabase(65534, true), "57", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.fails, ExpectAsTheReference(c.db, c.menu_keys));
  }
}

}  // namespace
}  // namespace torvel
