#include "torvel/apply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "paf/backup_sets.h"
#include "paf/name_file.h"
#include "platform/crash_files.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "testsupport/torvel_runner.h"
#include "tools/paf_builder.h"
#include "torvel/change_list.h"

namespace torvel {
namespace {

const std::string kHeader = std::string(kChangeListColumns) + "\n";
// A rebuild of the current directory, 7 at once at the menu.
const char kRebuild[] = "\n\020.\n7\n\n";

TEST(ApplyTest, AListWithAFaultIsRefusedWithItsLineAndWhatIsWrongAndChangesNothing) {
  platform::ScopedTempDir dir;
  platform::CopyDatabase(DEMO_DIR, dir.path());
  const testsupport::DirectoryFiles before = testsupport::ReadDirectory(dir.path());
  platform::ScopedTempDir lists;
  const std::string list_file = lists.path() + "changes.tsv";
  struct Case {
    std::string list;
    const char* refusal;
  };
  const std::string row = "\ttext\tbirth/death level 2\t\t";
  const Case cases[] = {
      {"", "line 1: the list is empty: it needs at least its header line"},
      {"Franklin\tFranklin Co.\n",
       "line 1: the header names a column \"Franklin\"; a change list has the columns Count, "
       "Change, Places, Level above, Old text and New text"},
      {"Places\tOld text\n", "line 1: the header needs the columns Places, Old text and New text"},
      {"Places\tOld text\tNew text\tPlaces\n", "line 1: the header names the column Places twice"},
      {"Places\tOld \xC3(text\tNew text\n", "line 1: is not UTF-8 text"},
      {kHeader + "3\ttext\tbirth/death level 2\tFranklin\tFranklin Co.\n",
       "line 2: has 5 fields split by tabs; the header has 6"},
      {kHeader + "three" + row + "Franklin\tFranklin Co.\n",
       "line 2: the count \"three\" is not a number"},
      {kHeader + "\tmove\tbirth/death level 2\t\tFranklin\tFranklin Co.\n",
       "line 2: the change \"move\" is neither text nor USA"},
      {kHeader + "\ttext\tbirth level 2\t\tFranklin\tFranklin Co.\n",
       "line 2: the places \"birth level 2\" name no group"},
      {kHeader + "\ttext\tbirth/death level 5\t\tFranklin\tFranklin Co.\n",
       "line 2: the places \"birth/death level 5\" name no group"},
      {kHeader + row + "Franklin\tFranklin County Ohio\n",
       "line 2: the new text \"Franklin County Ohio\" has 20 characters; a name record holds 16"},
      {kHeader + row + "ABCDEFGHIJKLMNOPQR\tA\n",
       "line 2: the old text \"ABCDEFGHIJKLMNOPQR\" has 18 characters; a text of NAME2.DAT has at "
       "most 17"},
      {kHeader + row + "Köln\tKöln €\n",
       "line 2: the new text holds \"€\" (U+20AC), a character that a name record cannot hold"},
      {kHeader + row + "Franklin\x01\tFranklin\n",
       "line 2: the old text holds U+0001, a character"},
      {kHeader + "\ttext\tbirth/death level 2\tOhio\xFF\tFranklin\tFranklin Co.\n",
       "line 2: is not UTF-8 text"},
      {kHeader + "\tUSA\tbirth/death level 3\t\tOhio\tUSA\n",
       "line 2: a USA line names a level four, not birth/death level 3"},
      {kHeader + "\tUSA\tbirth/death level 4\t\tU.S.\tUnited States\n",
       "line 2: a USA line's new text is USA or empty, not \"United States\""},
      {kHeader + row + "Orleans\tOrleans Par.\n" + row + "Franklin\tFranklin Co.\n" + row +
           "Orleans\tOrleans Co.\n",
       "line 4: gives \"Orleans\" in birth/death level 2 the new text \"Orleans Co.\", but line 2 "
       "gives it \"Orleans Par.\""},
      {kHeader + "\ttext\tmarriage level 2\tLouisiana\tOrleans\tOrleans Par.\n" +
           "\ttext\tmarriage level 2\tLouisiana\tOrleans\tOrleans\n",
       "line 3: gives \"Orleans\" in marriage level 2 under \"Louisiana\" the new text "
       "\"Orleans\", "
       "but line 2 gives it \"Orleans Par.\""},
  };
  for (const Case& c : cases) {
    const JudgedChangeList judged = JudgeChangeList(c.list);
    ASSERT_EQ(judged.refusals.size(), 1u) << c.list;
    EXPECT_EQ(judged.refusals[0].rfind(c.refusal, 0), 0u)
        << judged.refusals[0] << "\nexpected: " << c.refusal;
    EXPECT_TRUE(judged.rules.empty());
    // The program says so before its first screen, and ends with status 2.
    testsupport::WriteFiles(lists.path(), {{"changes.tsv", c.list}});
    const platform::CommandResult run =
        platform::RunCommand(TORVEL_BINARY, {"--apply", list_file}, kRebuild, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "torvel: " + list_file + ": " + judged.refusals[0] +
                              "\ntorvel: the change list is refused; no file was changed\n");
    EXPECT_EQ(testsupport::ReadDirectory(dir.path()), before);
  }
}

// The three files after a run of `db` through an in-memory file system with
// `menu_keys` and, when given, the change list `list`; a preview with
// `preview_file`. The run must end without an error.
testsupport::TorvelOutcome RunInMemory(const testsupport::Database& db,
                                       const std::string& menu_keys,
                                       const std::optional<std::string>& list,
                                       testsupport::Database& after,
                                       const std::string& preview_file = "") {
  platform::CrashFileSystem disk(db.Files());
  testsupport::TorvelRunOptions options;
  options.menu_keys = menu_keys;
  options.keep_backup = false;  // the files in memory hold no folder
  options.apply_list = list;
  options.preview_file = preview_file;
  testsupport::TorvelOutcome outcome = testsupport::RunTorvel(disk, "C:\\PAF\\", options);
  EXPECT_EQ(outcome.error, "");
  const platform::DiskFiles files = disk.Disk();
  after = {files.at("INDIV2.DAT"), files.at("MARR2.DAT"), files.at("NAME2.DAT")};
  return outcome;
}

// The rows of a screen from the one that starts with `first` to the exit
// prompt.
std::string RowsFrom(const std::string& screen, const std::string& first) {
  const std::size_t at = screen.find(first);
  if (at == std::string::npos) return "(no \"" + first + "\")";
  const std::string prompt = "Press <ENTER> to exit to DOS";
  return screen.substr(at, screen.find(prompt, at) + prompt.size() - at);
}

TEST(ApplyTest, ThePreviewsListAppliedWithNoOptionGivesTheFilesOfItsRebuild) {
  std::vector<testsupport::Database> databases = {tools::MakeDemoDatabase().Files()};
  for (uint64_t seed : {1, 2}) {
    tools::LargeOptions options;
    options.individuals = 400;
    options.marriages = 150;
    options.names = 900;
    options.seed = seed;
    databases.push_back(tools::MakeLargeDatabase(options).Files());
  }
  // The options of the preview, and the USA option that goes with its
  // list, whose USA lines hold only under it.
  struct OptionSet {
    const char* keys;
    const char* usa;
  };
  const OptionSet option_sets[] = {
      {"12227", ""},        // county term added in level 2, where the state judges it
      {"13337", ""},        // counties in level 3, judged by level 4
      {"23237", ""},        // county term removed
      {"33347", ""},        // state names to codes, level 3 and level 4
      {"43347", ""},        // codes to names in levels 3 and 4
      {"1222333357", "5"},  // all three kinds at once
      {"1222344457", "5"},  // level fours converted and set to "USA"
      {"2232434367", "6"}, {"57", "5"}, {"67", "6"},
  };
  platform::ScopedTempDir lists;
  for (std::size_t d = 0; d < databases.size(); ++d) {
    for (const OptionSet& set : option_sets) {
      SCOPED_TRACE("database " + std::to_string(d) + ", keys " + set.keys);
      testsupport::Database rebuilt, previewed, applied;
      RunInMemory(databases[d], set.keys, std::nullopt, previewed, lists.path() + "changes.tsv");
      EXPECT_EQ(previewed, databases[d]);
      const std::string list = platform::ReadHostFile(lists.path() + "changes.tsv");
      // Each set of options changes places of each database.
      EXPECT_GT(list.size(), kHeader.size() + 20) << list;
      RunInMemory(databases[d], set.keys, std::nullopt, rebuilt);
      const testsupport::TorvelOutcome run =
          RunInMemory(databases[d], std::string(set.usa) + "7", list, applied);
      EXPECT_TRUE(applied == rebuilt);
      EXPECT_EQ(applied.names, rebuilt.names);
      // Every line of the list held for the places it counts.
      EXPECT_EQ(run.screen.find("matched no place"), std::string::npos) << run.screen;
    }
  }
}

TEST(ApplyTest, AListOfNoLineOrOfLinesThatMatchNothingGivesThePlainRebuild) {
  const testsupport::Database demo = tools::MakeDemoDatabase().Files();
  testsupport::Database plain, applied;
  RunInMemory(demo, "7", std::nullopt, plain);

  testsupport::TorvelOutcome run = RunInMemory(demo, "7", kHeader, applied);
  EXPECT_TRUE(applied == plain);
  EXPECT_EQ(RowsFrom(run.screen, "Change list"),
            "Change list changes.tsv:\n"
            "It holds no lines: no place was changed by it.\n"
            "\n"
            "                    Press <ENTER> to exit to DOS");

  // Texts that occur nowhere, in other groups, under another level above,
  // and a USA line without its option.
  run = RunInMemory(demo, "7",
                    kHeader +
                        "\ttext\tbirth/death level 2\t\tNowhere\tSomewhere\n"
                        "\ttext\tmarriage level 1\t\tOhio\tOH\n"
                        "\ttext\tbirth/death level 2\tVermont\tOrleans Parish\tOrleans Co.\n"
                        "\tUSA\tbirth/death level 4\t\tU.S.A.\tUSA\n",
                    applied);
  EXPECT_TRUE(applied == plain);
  EXPECT_EQ(RowsFrom(run.screen, "Change list"),
            "Change list changes.tsv:\n"
            "None of its 4 lines matched a place: no place was changed by it.\n"
            "1 USA line was skipped, as its USA option was not chosen: 5.\n"
            "\n"
            "                    Press <ENTER> to exit to DOS");
}

// Name records: 1 Orleans, 2 Louisiana, 3 Vermont, 4 Salem, 5 Smith.
// Individual 1: name Orleans (slot 1); birth Salem, Orleans, Louisiana;
// death -, Orleans, Vermont; burial Salem; no christening. Marriage 1:
// -, Orleans, Louisiana.
testsupport::Database OrleansDatabase() {
  testsupport::DatabaseBuilder db(testsupport::Padding::kBlanks);
  for (const char* text : {"Orleans", "Louisiana", "Vermont", "Salem", "Smith"}) db.AddName(text);
  auto at = [](int event, int level) { return paf::IndividualPlaceSlot(event, level); };
  db.AddIndividual({{1, 1},
                    {2, 5},
                    {at(paf::kBirth, 1), 4},
                    {at(paf::kBirth, 2), 1},
                    {at(paf::kBirth, 3), 2},
                    {at(paf::kDeath, 2), 1},
                    {at(paf::kDeath, 3), 3},
                    {at(paf::kBurial, 1), 4}});
  db.AddMarriage({{2, 1}, {3, 2}});
  return db.files();
}

// The texts of the slots that the table below looks at, after a run:
// "name|birth 1,2,4|death 2,4|christening 1|burial 1,2|marriage 2,4".
std::string LookedAt(const testsupport::Database& db) {
  auto text = [&](paf::RecordKind kind, int slot) {
    const std::string& records = kind == paf::kIndividual ? db.individuals : db.marriages;
    const paf::NamePointer pointer = testsupport::SlotPointerOf(records, kind, 1, slot);
    if (pointer == 0) return std::string("-");
    const paf::PlaceText area = paf::PlaceTextOf(testsupport::NameRecordAt(db.names, pointer));
    return area.substr(0, area.find('\0'));
  };
  auto at = [&](int event, int level) {
    return text(paf::kIndividual, paf::IndividualPlaceSlot(event, level));
  };
  return text(paf::kIndividual, 1) + "|" + at(paf::kBirth, 1) + "," + at(paf::kBirth, 2) + "," +
         at(paf::kBirth, 4) + "|" + at(paf::kDeath, 2) + "," + at(paf::kDeath, 4) + "|" +
         at(paf::kChristening, 1) + "|" + at(paf::kBurial, 1) + "," + at(paf::kBurial, 2) + "|" +
         text(paf::kMarriage, 2) + "," + text(paf::kMarriage, 4);
}

TEST(ApplyTest, EachLineChangesTheSlotsItNamesAndNoOthers) {
  struct Case {
    const char* keys;   // at the menu
    const char* lines;  // Places, Level above, Old text, New text; "|" between lines
    const char* after;  // LookedAt
  };
  const Case cases[] = {
      {"7", "", "Orleans|Salem,Orleans,-|Orleans,-|-|Salem,-|Orleans,-"},
      // A group: births and deaths, not the marriage, never the name.
      {"7", "birth/death level 2\t\tOrleans\tOrleans Co.",
       "Orleans|Salem,Orleans Co.,-|Orleans Co.,-|-|Salem,-|Orleans,-"},
      {"7", "every place\t\tOrleans\tNew Orleans",
       "Orleans|Salem,New Orleans,-|New Orleans,-|-|Salem,-|New Orleans,-"},
      // Where the level above says; that line wins over one that does not.
      {"7", "birth/death level 2\tLouisiana\tOrleans\tOrleans Par.",
       "Orleans|Salem,Orleans Par.,-|Orleans,-|-|Salem,-|Orleans,-"},
      {"7",
       "birth/death level 2\t\tOrleans\tOrleans Co.|"
       "birth/death level 2\tLouisiana\tOrleans\tOrleans Par.",
       "Orleans|Salem,Orleans Par.,-|Orleans Co.,-|-|Salem,-|Orleans,-"},
      // A line of the group wins over one for every place.
      {"7", "every place\t\tOrleans\tX|marriage level 2\t\tOrleans\tY",
       "Orleans|Salem,X,-|X,-|-|Salem,-|Y,-"},
      // An empty new text empties a slot; an empty old text fills the empty
      // level of a place that has another, and no event without a place.
      {"7", "burial level 1\t\tSalem\t|burial level 2\t\t\tEssex|christening level 1\t\t\tBoston",
       "Orleans|Salem,Orleans,-|Orleans,-|-|-,Essex|Orleans,-"},
      {"7", "birth/death level 4\tLouisiana\t\tUSA",
       "Orleans|Salem,Orleans,USA|Orleans,-|-|Salem,-|Orleans,-"},
      // The lines in place of the options; the options where no line holds.
      {"12227", "birth/death level 2\tLouisiana\tOrleans\tOrleans",
       "Orleans|Salem,Orleans,-|Orleans Co.,-|-|Salem,-|Orleans Par.,-"},
      // USA lines only with their option; then with the option's own marks.
      {"7", "USA\tbirth/death level 4\t\t\tUSA",
       "Orleans|Salem,Orleans,-|Orleans,-|-|Salem,-|Orleans,-"},
      {"57", "USA\tbirth/death level 4\tVermont\t\tUSA",
       "Orleans|Salem,Orleans,USA|Orleans,USA|-|Salem,-|Orleans,USA"},
  };
  const testsupport::Database db = OrleansDatabase();
  for (const Case& c : cases) {
    std::string list = std::string("Places\tLevel above\tOld text\tNew text\n");
    if (std::string(c.lines).rfind("USA\t", 0) == 0) list = "Change\t" + list;
    for (std::string_view rest = c.lines; !rest.empty();) {
      const std::size_t bar = rest.find('|');
      list += std::string(rest.substr(0, bar)) + "\n";
      rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    }
    testsupport::Database after;
    RunInMemory(db, c.keys, list, after);
    EXPECT_EQ(LookedAt(after), c.after) << c.keys << "\n" << list;
  }
}

TEST(ApplyTest, APreviewOfAListShowsWhatApplyingItWouldDoAndChangesNothing) {
  const testsupport::Database db = OrleansDatabase();
  const std::string list = kHeader +
                           "\ttext\tbirth/death level 2\tLouisiana\tOrleans\tOrleans Par.\n"
                           "\ttext\tevery place\t\tNowhere\tElsewhere\n";
  platform::ScopedTempDir lists;
  testsupport::Database after;
  const testsupport::TorvelOutcome run =
      RunInMemory(db, "7", list, after, lists.path() + "preview.tsv");
  EXPECT_TRUE(after == db);
  EXPECT_EQ(run.changes,
            kHeader + "1\ttext\tbirth/death level 2\tLouisiana\tOrleans\tOrleans Par.\n");
  EXPECT_NE(run.screen.find("PREVIEW FINISHED"), std::string::npos);
  EXPECT_EQ(RowsFrom(run.screen, "Change list"),
            "Change list changes.tsv:\n"
            "1 of its 2 lines matched 1 place.\n"
            "1 line matched no place: 3.\n"
            "\n"
            "                    Press <ENTER> to exit to DOS");
}

TEST(ApplyTest, TheBackupSetKeepsTheListAndAnUndoShowsWhatItTakesBack) {
  platform::ScopedTempDir dir;
  platform::CopyDatabase(DEMO_DIR, dir.path());
  const testsupport::DirectoryFiles before = testsupport::ReadDirectory(dir.path());
  platform::ScopedTempDir lists;
  const std::string list_file = lists.path() + "changes.tsv";
  const std::string list = kHeader + "\ttext\tbirth/death level 3\t\tOH\tOhio\n";
  testsupport::WriteFiles(lists.path(), {{"changes.tsv", list}});
  platform::CommandResult run =
      platform::RunCommand(TORVEL_BINARY, {"--apply", list_file}, kRebuild, dir.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> sets = paf::BackupSetNames(platform::HostFileSystem(), dir.path());
  ASSERT_EQ(sets.size(), 1u);
  const std::string set = dir.path() + "torvel-backup/" + sets[0] + "/";
  EXPECT_EQ(platform::ReadHostFile(set + "changes.tsv"), list);
  const std::string text = platform::ReadHostFile(set + "rebuild.txt");
  EXPECT_NE(text.find("\nOptions: none\nChange list " + list_file +
                      ", kept in this set as changes.tsv:\n1 of its 1 line matched 3 places.\n"),
            std::string::npos)
      << text;

  run = platform::RunCommand(TORVEL_BINARY, {"--undo", dir.path()}, "Y", dir.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("Change list " + list_file), std::string::npos) << run.output;
  // The files as they were, and the set gone with its copy of the list.
  EXPECT_EQ(testsupport::ReadDirectory(dir.path()), before);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "torvel-backup"));
}

}  // namespace
}  // namespace torvel
