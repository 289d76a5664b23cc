// The walk in parts against the walk one record after the other: the same
// bytes in every file, the same calls to the console and as many file calls,
// and on a failure the same error at the same record, whether the parts run
// one after the other or on the machine's threads.
#include "torvel/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "platform/workers.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

// The screen model, with a log of every call that puts something on it.
class LoggedScreen : public platform::ScreenModel {
 public:
  void ClearScreen() override {
    log_ += "C|";
    ScreenModel::ClearScreen();
  }
  void GotoXY(int column, int row) override {
    log_ += "G" + std::to_string(column) + "," + std::to_string(row) + "|";
    ScreenModel::GotoXY(column, row);
  }
  void Write(std::string_view text) override {
    log_ += "W";
    log_ += text;
    log_ += "|";
    ScreenModel::Write(text);
  }
  void EndLine() override {
    log_ += "E|";
    ScreenModel::EndLine();
  }
  const std::string& log() const { return log_; }

 private:
  std::string log_;
};

struct Outcome {
  platform::DiskFiles files;
  std::string console;  // every call
  std::string error;    // the report of a failure; empty when none
  std::vector<std::string> file_calls;
  uint32_t rin = 0;
  uint32_t mrin = 0;
};

// The ways to walk: one by one, and in parts on either Workers.
enum class Walk { kOneByOne, kPartsInTurn, kPartsOnThreads };

// Rebuilds `db` in memory; with `fail_at`, that file call fails.
Outcome Rebuild(const testsupport::Database& db, const EditChoices& choices, Walk how,
                uint64_t fail_at = 0) {
  platform::CrashFileSystem disk(db.Files());
  platform::FaultFileSystem files(disk);
  files.FailCall(fail_at);
  TorvelRun run;
  run.DataPath = "C:\\PAF\\";
  run.choices = choices;
  run.walk_in_parts = how != Walk::kOneByOne;
  run.workers =
      how == Walk::kPartsOnThreads ? &platform::MachineWorkers() : &platform::SequentialWorkers();
  LoggedScreen screen;
  Outcome outcome;
  try {
    RebuildNameFile(run, screen, files);
  } catch (const platform::Failure& failure) {
    outcome.error = failure.what();
  }
  outcome.files = disk.Disk();
  outcome.console = screen.log();
  outcome.file_calls = files.log();
  outcome.rin = run.RIN;
  outcome.mrin = run.MRIN;
  return outcome;
}

// Choices from "CBCU SBCU U": the county option and its levels for births
// and deaths, christenings and burials, the same for the state, and USA.
EditChoices Choices(const std::string& code) {
  EditChoices choices;
  choices.CountyTermChoice = code[0];
  choices.CountyLevelBirthDeath = code[1];
  choices.CountyLevelChristening = code[2];
  choices.CountyLevelBurial = code[3];
  choices.StateFormChoice = code[5];
  choices.StateLevelBirthDeath = code[6];
  choices.StateLevelChristening = code[7];
  choices.StateLevelBurial = code[8];
  choices.UsaLevelFourChoice = code[10];
  return choices;
}

// The plain rebuild, each option alone, and mixes of them (the county at
// either level, the state at level three or four).
const std::vector<std::string> kOptionSets = {
    "          ",  "1222       ", "1333       ", "1232       ", "2222       ", "2323       ",
    "     3333  ", "     3434  ", "     4444  ", "     4343  ", "          5", "          6",
    "1233 3333 5", "1222 4444 6", "2333 3434 5", "1323 4343 6", "2232 3333  "};

// Texts that meet again in the same and other slots, and that are the same
// text to the tree although their bytes differ: in case, and in the padding
// of the text area.
const std::vector<std::string> kPooledTexts = {
    "Salem", "SALEM",        "salem",       "Essex",     "Essex Co.", "ESSEX CO.", "Massachusetts",
    "MA",    "Orleans Par.", "Orleans",     "Louisiana", "LA",        "USA",       "usa",
    "Ohio",  "OH",           "Cook County", "Illinois",  "Kent",      "Kent Co.",  "Quebec"};

// A database whose slots draw at random on the pooled texts, blank- and
// zero-padded both, so that pointers meet in any order across the records.
testsupport::Database PooledDatabase(uint32_t seed, int individuals, int marriages) {
  std::vector<std::string> texts = kPooledTexts;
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

// Compares the walks; returns the outcome of the walk one by one.
Outcome ExpectSameWalks(const testsupport::Database& db, const EditChoices& choices,
                        uint64_t fail_at = 0) {
  const Outcome one_by_one = Rebuild(db, choices, Walk::kOneByOne, fail_at);
  for (Walk how : {Walk::kPartsInTurn, Walk::kPartsOnThreads}) {
    SCOPED_TRACE(how == Walk::kPartsInTurn ? "parts in turn" : "parts on threads");
    const Outcome parts = Rebuild(db, choices, how, fail_at);
    EXPECT_TRUE(one_by_one.files == parts.files);
    EXPECT_EQ(one_by_one.console, parts.console);
    EXPECT_EQ(one_by_one.error, parts.error);
    EXPECT_EQ(one_by_one.file_calls, parts.file_calls);
    EXPECT_EQ(one_by_one.rin, parts.rin);
    EXPECT_EQ(one_by_one.mrin, parts.mrin);
  }
  return one_by_one;
}

TEST(WalkInPartsTest, RebuildsAsTheWalkOneByOne) {
  std::vector<testsupport::Database> databases;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    databases.push_back(PooledDatabase(seed, 40 + 37 * static_cast<int>(seed), 25));
  }
  // A part of one record, and fewer records than parts.
  databases.push_back(PooledDatabase(5, 1, 1));
  databases.push_back(PooledDatabase(6, 9, 3));
  // Generated ones of 300 individuals, 90 marriages and 250 texts used of 400.
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    const auto order = seed % 2 == 0 ? tools::TextOrder::kRandom : tools::TextOrder::kSorted;
    databases.push_back(tools::MakeLargeDatabase({300, 90, 400, 250, seed, order}).Files());
  }
  for (std::size_t set = 0; set < kOptionSets.size(); ++set) {
    for (std::size_t d = 0; d < databases.size(); ++d) {
      SCOPED_TRACE("options \"" + kOptionSets[set] + "\", database " + std::to_string(d));
      ExpectSameWalks(databases[d], Choices(kOptionSets[set]));
      if (HasFailure()) return;
    }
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

TEST(WalkInPartsTest, FailsAsTheWalkOneByOne) {
  struct Case {
    const char* name;
    testsupport::Database db;
    const char* options;
    bool fails;
  };
  std::vector<Case> cases;
  {
    // A slot that names a record beyond the name file: in individuals, as
    // the level above a county that takes the term too, and in marriages.
    const testsupport::Database db = PooledDatabase(7, 120, 40);
    testsupport::Database beyond = db;
    const std::size_t level_four =
        paf::kIndividualSlotOffsets[paf::IndividualPlaceSlot(paf::kBirth, 4) - 1];
    for (std::size_t n = 70; n < 80; ++n) {
      beyond.individuals[n * paf::kIndividualRecordSize + level_four] = static_cast<char>(0xF0);
    }
    cases.push_back({"pointer beyond the names, individuals", beyond, "          ", true});
    cases.push_back({"pointer beyond the names, judged with", beyond, "1333       ", true});
    beyond = db;
    for (std::size_t n = 20; n < 30; ++n) {
      beyond.marriages[n * paf::kMarriageRecordSize + paf::kMarriageSlotOffsets[0] + 1] = 0x7F;
    }
    cases.push_back({"pointer beyond the names, marriages", beyond, "     3333 5", true});
    testsupport::Database torn = db;
    torn.individuals += testsupport::TornTail(30);
    cases.push_back({"torn individual record", torn, "          ", true});
    torn = db;
    torn.marriages += testsupport::TornTail(7);
    cases.push_back({"torn marriage record", torn, "1233 3333 5", true});
  }
  // No room: the texts and "USA" need record 65536. With twins the same
  // count fits, as the tree stores half of them.
  cases.push_back({"no room for the texts", FullDatabase(65534, false), "          5", true});
  cases.push_back(
      {"room for the texts that differ", FullDatabase(65534, true), "          5", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fails, ExpectSameWalks(c.db, Choices(c.options)).error != "");
  }
}

// The marriages are read while the texts of the individuals are stored: a
// failing call, whichever it is, still fails at its place.
TEST(WalkInPartsTest, FailsAtEveryFileCallAsTheWalkOneByOne) {
  const testsupport::Database db = PooledDatabase(8, 60, 30);
  const std::string marriages_shown = "WMarriage record MRIN # |";
  for (const char* options : {"          ", "1233 3333 5"}) {
    const std::vector<std::string> calls = ExpectSameWalks(db, Choices(options)).file_calls;
    int marriage_sizes = 0;
    for (uint64_t n = 1; n <= calls.size(); ++n) {
      const std::string& call = calls[n - 1];
      SCOPED_TRACE(std::string("options \"") + options + "\", call " + call);
      const Outcome failed = ExpectSameWalks(db, Choices(options), n);
      // Their walk is shown once the file is found to hold records, before
      // they are read.
      if (call == "size C:\\PAF\\marr2.dat" || call.starts_with("read C:\\PAF\\marr2.dat")) {
        const bool shown = call.starts_with("read") || ++marriage_sizes > 1;
        EXPECT_EQ(shown, failed.console.find(marriages_shown) != std::string::npos);
        EXPECT_NE("", failed.error);
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace torvel
