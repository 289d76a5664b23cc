#include "torvel/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "paf/commit.h"
#include "paf/record_walk.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

using platform::ScopedTempDir;

// TORVEL on `dir` with `menu_keys` at the menu, as a preview into
// `preview_file` when it is not empty, through `files`.
testsupport::TorvelOutcome RunOn(const ScopedTempDir& dir, const std::string& menu_keys,
                                 const std::string& preview_file,
                                 platform::FileSystem& files = platform::HostFileSystem()) {
  testsupport::TorvelRunOptions options;
  options.menu_keys = menu_keys;
  options.keep_backup = false;
  options.preview_file = preview_file;
  return testsupport::RunTorvel(files, dir.DosPath(), options);
}

// Name records: 1 Salem, 2 Essex, 3 Massachusetts, 4 Ohio, 5 Unused
testsupport::Database SalemDatabase() {
  testsupport::Database db;
  db.names = testsupport::NameFile({"Salem", "Essex", "Massachusetts", "Ohio", "Unused"},
                                   testsupport::Padding::kBlanks);
  db.individuals =
      testsupport::IndividualFile({testsupport::Individual({{6, 1}, {7, 2}, {8, 3}}),
                                   testsupport::Individual({{14, 1}, {15, 2}, {16, 3}}),
                                   testsupport::Individual({{18, 5}}, /*deleted=*/true)});
  db.marriages = testsupport::MarriageFile({testsupport::Marriage({{3, 4}})});
  return db;
}

TEST(PreviewTest, FinalScreenListAndUntouchedFiles) {
  ScopedTempDir dir;
  ScopedTempDir out;
  const testsupport::Database db = SalemDatabase();
  db.WriteTo(dir);
  // A name2.tmp of an earlier run is neither replaced nor removed.
  dir.WriteFile("name2.tmp", "left over");
  // Add the county term with counties in level 2; USA into level four.
  const testsupport::TorvelOutcome screen = RunOn(dir, "122257", out.path() + "changes.tsv");
  ASSERT_EQ("", screen.error);

  EXPECT_TRUE(db == testsupport::Database::ReadFrom(dir));
  EXPECT_EQ("left over", dir.ReadFile("name2.tmp"));
  EXPECT_EQ(
      "Count\tChange\tPlaces\tLevel above\tOld text\tNew text\n"
      "2\ttext\tbirth/death level 2\t\tEssex\tEssex Co.\n"
      "2\tUSA\tbirth/death level 4\t\t\tUSA\n"
      "1\tUSA\tmarriage level 4\t\t\tUSA\n",
      out.ReadFile("changes.tsv"));
  // The new tree: header, NAME, USA, Salem, Essex Co., Massachusetts, Ohio:
  // 7 records for 6, one more.
  EXPECT_EQ("***    STANDBY   ***", screen.Row(2).substr(24));
  EXPECT_EQ(std::string(26, ' ') + "PREVIEW FINISHED", screen.Row(12));
  EXPECT_EQ("          You would add    1  records to your NAME2.DAT file.", screen.Row(14));
  EXPECT_EQ(std::string(13, ' ') + "This was a preview: no file was changed.", screen.Row(16));
  EXPECT_EQ("The changes are listed in " + out.path() + "changes.tsv", screen.Row(17));
  EXPECT_EQ(std::string(20, ' ') + "Press <ENTER> to exit to DOS", screen.Row(19));
}

TEST(PreviewTest, OnlyOpensReadsAndCloses) {
  ScopedTempDir dir;
  SalemDatabase().WriteTo(dir);
  platform::FaultFileSystem files(platform::HostFileSystem());
  ASSERT_EQ("", RunOn(dir, "1222333357", dir.path() + "list.tsv", files).error);
  for (const std::string& call : files.log()) {
    const std::string kind = call.substr(0, call.find(' '));
    // The lock and the look for an unfinished rebuild change nothing either.
    EXPECT_TRUE(kind == "open" || kind == "size" || kind == "read" || kind == "close" ||
                kind == "lock" || kind == "exists" || kind == "inspect")
        << call;
  }
  EXPECT_EQ(0u, files.calls(platform::FileCall::kWrite));
}

// A preview only reads: it runs while another program reads the directory, never
// while a TORVEL rebuilds it.
TEST(PreviewTest, TakesTheDirectoryLockOfAReader) {
  for (platform::LockMode held : {platform::LockMode::kExclusive, platform::LockMode::kShared}) {
    ScopedTempDir dir;
    const testsupport::Database db = SalemDatabase();
    db.WriteTo(dir);
    auto lock = platform::HostFileSystem().LockDirectory(dir.DosPath() + "indiv2.dat", held);
    ASSERT_NE(nullptr, lock);
    const testsupport::TorvelOutcome run = RunOn(dir, "7", dir.path() + "list.tsv");
    if (held == platform::LockMode::kExclusive) {
      EXPECT_EQ("Another program is using the data files in DIR\\", run.Row(12));
      EXPECT_EQ(kUnchangedExitStatus, run.exit_status);
      EXPECT_FALSE(dir.Exists("list.tsv"));
    } else {
      EXPECT_EQ(0, run.exit_status);
      EXPECT_TRUE(dir.Exists("list.tsv"));
    }
    EXPECT_TRUE(db == testsupport::Database::ReadFrom(dir));
  }
}

// A rebuild stopped after its commit point leaves some files new and some
// old; a preview reads no such mixture and leaves it for TORVEL to complete.
TEST(PreviewTest, LeavesARebuildStoppedHalfWayAlone) {
  ScopedTempDir clean_dir;
  SalemDatabase().WriteTo(clean_dir);
  platform::FaultFileSystem clean(platform::HostFileSystem());
  ASSERT_EQ("", RunOn(clean_dir, "7", "", clean).error);
  // The second rename after the marker is on the disk.
  uint64_t fail_at = 0;
  bool committed = false;
  int renames = 0;
  for (std::size_t i = 0; i < clean.log().size() && fail_at == 0; ++i) {
    const std::string& call = clean.log()[i];
    if (call.rfind("sync-directory ", 0) == 0 && call.find("torvel.commit") != std::string::npos) {
      committed = true;
    } else if (committed && call.rfind("rename ", 0) == 0 && ++renames == 2) {
      fail_at = i + 1;
    }
  }
  ASSERT_NE(0u, fail_at);

  ScopedTempDir dir;
  SalemDatabase().WriteTo(dir);
  platform::FaultFileSystem failing(platform::HostFileSystem());
  failing.FailCall(fail_at);
  ASSERT_NE("", RunOn(dir, "7", "", failing).error);
  ASSERT_EQ(paf::UnfinishedRebuild::kCommitBegun,
            paf::FindUnfinishedRebuild(platform::HostFileSystem(), dir.DosPath()).kind);
  const testsupport::DirectoryFiles stopped = testsupport::ReadDirectory(dir.path());

  ScopedTempDir out;
  // No key reaches the menu: the preview ends before it.
  const testsupport::TorvelOutcome run = RunOn(dir, "", out.path() + "list.tsv");
  EXPECT_EQ("A rebuild was interrupted here: start TORVEL without --preview to complete it.",
            run.Row(12));
  EXPECT_EQ(kUnchangedExitStatus, run.exit_status);
  EXPECT_TRUE(stopped == testsupport::ReadDirectory(dir.path()));
  EXPECT_FALSE(out.Exists("list.tsv"));
}

TEST(PreviewTest, NoChosenEditListsNothingAndGivesTheFigure) {
  ScopedTempDir dir;
  const testsupport::Database db = SalemDatabase();
  db.WriteTo(dir);
  const testsupport::TorvelOutcome screen = RunOn(dir, "7", dir.path() + "list.tsv");
  ASSERT_EQ("", screen.error);
  EXPECT_TRUE(db == testsupport::Database::ReadFrom(dir));
  EXPECT_FALSE(dir.Exists("name2.tmp"));
  EXPECT_EQ(std::string(kChangeListColumns) + "\n", dir.ReadFile("list.tsv"));
  // Unused goes and NAME comes: 6 records for 6.
  EXPECT_EQ("          You would add    0  records to your NAME2.DAT file.", screen.Row(14));
}

TEST(PreviewTest, QuitAtTheMenuWritesNoList) {
  ScopedTempDir dir;
  SalemDatabase().WriteTo(dir);
  ASSERT_EQ("", RunOn(dir, "Q", dir.path() + "list.tsv").error);
  EXPECT_FALSE(dir.Exists("list.tsv"));
}

TEST(PreviewTest, RefusesToWriteItsListOverAFileOfTheDataDirectory) {
  // The same file, or a new one under a name that the programs would take
  // for the file they look for.
  for (const char* name :
       {"INDIV2.DAT", "name2.dat", "Marr2.dat", "name2.tmp", "indiv2.tmp", "torvel.commit"}) {
    ScopedTempDir dir;
    const testsupport::Database db = SalemDatabase();
    db.WriteTo(dir);
    dir.WriteFile("name2.tmp", "left over");
    const std::string report = RunOn(dir, "7", dir.path() + name).error;
    EXPECT_EQ(0u, report.find("Runtime error 5: creating " + dir.path() + name)) << report;
    EXPECT_TRUE(db == testsupport::Database::ReadFrom(dir));
    EXPECT_EQ("left over", dir.ReadFile("name2.tmp"));
  }
}

TEST(PreviewTest, RefusesToWriteItsListIntoABackupSet) {
  for (const char* name : {"torvel-backup/20261224-043012/NAME2.DAT",
                           "torvel-backup/20261224-043012/rebuild.txt", "torvel-backup/list.tsv"}) {
    ScopedTempDir dir;
    SalemDatabase().WriteTo(dir);
    std::filesystem::create_directories(dir.path() + "torvel-backup/20261224-043012");
    dir.WriteFile("torvel-backup/20261224-043012/NAME2.DAT", "old names");
    dir.WriteFile("torvel-backup/20261224-043012/rebuild.txt", "old run");
    const std::string report = RunOn(dir, "7", dir.path() + name).error;
    EXPECT_EQ(0u, report.find("Runtime error 5: creating " + dir.path() + name)) << report;
    EXPECT_EQ("old names", dir.ReadFile("torvel-backup/20261224-043012/NAME2.DAT"));
    EXPECT_EQ("old run", dir.ReadFile("torvel-backup/20261224-043012/rebuild.txt"));
  }
}

// The list is checked before the menu: a list in a folder that is not
// there, a link, or another name of a file that TORVEL keeps fails at
// once, and writes nothing.
TEST(PreviewTest, AListThatCannotBeWrittenFailsBeforeTheMenu) {
  ScopedTempDir dir;
  const testsupport::Database db = SalemDatabase();
  db.WriteTo(dir);
  ScopedTempDir elsewhere;
  elsewhere.WriteFile("target", "kept");
  ASSERT_EQ(
      0, ::symlink((elsewhere.path() + "target").c_str(), (elsewhere.path() + "link.tsv").c_str()));
  ASSERT_EQ(0, ::link((dir.path() + "NAME2.DAT").c_str(), (elsewhere.path() + "hard.tsv").c_str()));
  const struct {
    std::string list;
    const char* report;
  } kCases[] = {
      {elsewhere.path() + "missing/list.tsv", ": its folder "},
      {elsewhere.path() + "link.tsv", ": it is a symbolic link"},
      {elsewhere.path() + "hard.tsv", ": it is another name of name2.dat"},
  };
  for (const auto& c : kCases) {
    const testsupport::TorvelOutcome run = RunOn(dir, "7", c.list);
    EXPECT_NE(std::string::npos, run.error.find(c.report)) << c.list << ": " << run.error;
    EXPECT_EQ(std::string::npos, run.screen.find("Options")) << c.list << ": the menu came";
    EXPECT_TRUE(db == testsupport::Database::ReadFrom(dir)) << c.list;
  }
  EXPECT_EQ("kept", elsewhere.ReadFile("target"));
  EXPECT_EQ(db.names, elsewhere.ReadFile("hard.tsv"));
}

// The list of changes as a multiset: (places, old, new) in UTF-8 -> slots.
using ChangeCounts = std::map<std::tuple<std::string, std::string, std::string>, uint64_t>;

ChangeCounts ParseChangeList(const std::string& text, char usa_choice) {
  ChangeCounts counts;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(kChangeListColumns, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    EXPECT_EQ(6u, fields.size()) << line;
    if (fields.size() != 6) continue;
    if (fields[1] == "USA") {
      // Only the chosen USA option changes a level four that way.
      EXPECT_NE(' ', usa_choice) << line;
      EXPECT_NE(std::string::npos, fields[2].find("level 4")) << line;
      EXPECT_EQ(usa_choice == '5' ? "USA" : "", fields[5]) << line;
    } else {
      EXPECT_EQ("text", fields[1]) << line;
    }
    // Lines that name the level above add up by their places and texts.
    counts[{fields[2], fields[4], fields[5]}] += std::stoull(fields[0]);
  }
  return counts;
}

std::string Utf8(const std::string& cp437) {
  std::string text;
  platform::AppendCp437Glyphs(cp437, true, text);
  return text;
}

// The text proper of record `pointer` of name file bytes `names`.
std::string TextOf(const std::string& names, paf::NamePointer pointer) {
  if (pointer == 0) return "";
  return TextProper(paf::PlaceTextOf(testsupport::NameRecordAt(names, pointer)));
}

// What a real rebuild changed in every slot of every live record, from the
// files before and after it.
ChangeCounts ChangesMade(const testsupport::Database& before, const testsupport::Database& after) {
  ChangeCounts counts;
  for (paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
    const std::string& old_file = kind == paf::kIndividual ? before.individuals : before.marriages;
    const std::string& new_file = kind == paf::kIndividual ? after.individuals : after.marriages;
    paf::ForEachRecord(old_file, kind, [&](uint32_t n, const uint8_t* record) {
      if (paf::IsDeletedRecord(kind, record)) return;
      for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
        std::string old_text =
            TextOf(before.names, testsupport::SlotPointerOf(old_file, kind, n, slot));
        std::string new_text =
            TextOf(after.names, testsupport::SlotPointerOf(new_file, kind, n, slot));
        if (old_text != new_text) {
          ++counts[{PlaceGroupName(PlaceGroupOf(kind, slot)), Utf8(old_text), Utf8(new_text)}];
        }
      }
    });
  }
  return counts;
}

// The report line: "You deleted  120  records ..." -> "deleted 120 from".
std::string Figure(const testsupport::TorvelOutcome& run) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::istringstream words(run.Row(row));
    std::string you, verb, number, records, preposition;
    words >> you;
    if (you != "You") continue;
    words >> verb;
    if (verb == "would") words >> verb;
    words >> number >> records >> preposition;
    if (verb == "add") verb = "added";
    if (verb == "delete") verb = "deleted";
    return verb + " " + number + " " + preposition;
  }
  return "(no figure)";
}

// For random databases and option sets: the preview leaves every file as
// it was, gives the real run's figure, and lists exactly the changes of
// texts that the real run makes, slot by slot.
TEST(PreviewTest, TellsWhatTheRealRebuildDoes) {
  struct OptionSet {
    std::string keys;  // at the menu
    char usa;          // the USA option chosen, or a blank
  };
  // Each option's digit and its level answers (birth and death,
  // christening, burial), then 7.
  const std::vector<OptionSet> option_sets = {
      {"7", ' '},           // no edit
      {"12327", ' '},       // county term added, counties in levels 2, 3, 2
      {"23337", ' '},       // county term removed
      {"33347", ' '},       // state names to codes
      {"44447", ' '},       // codes to state names
      {"57", '5'},          // USA into level four
      {"67", '6'},          // USA out of level four
      {"1222333357", '5'},  // all three kinds at once
      {"2232434367", '6'},
  };
  for (uint64_t seed : {1, 2, 3}) {
    tools::LargeOptions options;
    options.individuals = 500;
    options.marriages = 200;
    options.names = 1200;
    options.seed = seed;
    const tools::PafDatabase db = tools::MakeLargeDatabase(options);
    const testsupport::Database before = db.Files();
    for (const auto& [keys, usa] : option_sets) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + keys);
      ScopedTempDir preview_dir;
      ScopedTempDir real_dir;
      before.WriteTo(preview_dir);
      before.WriteTo(real_dir);
      const testsupport::DirectoryFiles files = testsupport::ReadDirectory(preview_dir.path());

      const testsupport::TorvelOutcome preview_screen =
          RunOn(preview_dir, keys, real_dir.path() + "changes.tsv");
      ASSERT_EQ("", preview_screen.error);
      // Every file as it was, and no other.
      EXPECT_TRUE(files == testsupport::ReadDirectory(preview_dir.path()));

      const testsupport::TorvelOutcome real_screen = RunOn(real_dir, keys, "");
      ASSERT_EQ("", real_screen.error);
      EXPECT_EQ(Figure(real_screen), Figure(preview_screen));
      EXPECT_NE("(no figure)", Figure(real_screen));

      const ChangeCounts listed = ParseChangeList(real_dir.ReadFile("changes.tsv"), usa);
      EXPECT_EQ(ChangesMade(before, testsupport::Database::ReadFrom(real_dir)), listed);
      if (keys == "7") {
        EXPECT_TRUE(listed.empty());
      }
    }
  }
}

}  // namespace
}  // namespace torvel
