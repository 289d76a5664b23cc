// Backup sets and their undo, on the host file system in a temporary
// directory: every rebuild keeps the files it replaces, --undo puts them
// back byte for byte, and a backup that cannot be written changes nothing.
#include "torvel/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "paf/backup_sets.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "torvel/driver.h"
#include "torvel/opening.h"

namespace torvel {
namespace {

using platform::FaultFileSystem;
using platform::FileSystem;
using platform::ScopedTempDir;
using platform::ScreenModel;
using testsupport::Database;
using testsupport::Individual;
using testsupport::IndividualFile;
using testsupport::Marriage;
using testsupport::MarriageFile;
using testsupport::NameFile;
using testsupport::Padding;

// Records that point at Franklin (a county), Ohio and no level four, and a
// text nothing uses: options 1, 3 and 5 change them, and every rebuild
// drops "Unused".
Database TestDatabase() {
  Database db;
  db.names =
      NameFile({"Smith", "John", "Columbus", "Franklin", "Ohio", "Unused"}, Padding::kBlanks);
  db.individuals = IndividualFile(
      {Individual({{1, 1}, {2, 2}, {6, 3}, {7, 4}, {8, 5}}), Individual({{1, 1}, {14, 5}})});
  db.marriages = MarriageFile({Marriage({{1, 3}, {2, 4}, {3, 5}})});
  return db;
}

// Option 1 with its levels 2, 2, 2; option 3 with 3, 3, 3; option 5; rebuild.
const char kOptions135[] = "1222333357";

struct Ended {
  int exit_status = 0;
  std::string screen;
};

// A run with `menu_keys`, started at `started`, that keeps a backup set.
Ended Rebuild(const ScopedTempDir& dir, const std::string& menu_keys, const std::string& started,
              FileSystem& files = platform::HostFileSystem()) {
  ScreenModel screen;
  testsupport::PushTorvelOpening(screen, dir.DosPath());
  screen.PushKeys(menu_keys);
  screen.PushLine("");
  TorvelRun run;
  run.keep_backup = true;
  run.started = started;
  run.started_utc = started;
  RunTorvel(run, screen, files);
  return {run.exit_status, screen.Text()};
}

// torvel --undo on `dir` with `set` ("" for the most recent), answering `answer`.
Ended Undo(const ScopedTempDir& dir, const std::string& set = "", const std::string& answer = "Y") {
  ScreenModel screen;
  screen.PushKeys(answer);
  screen.PushLine("");
  TorvelRun run;
  run.DataPath = dir.DosPath();
  RunUndo(run, set, screen, platform::HostFileSystem());
  return {run.exit_status, screen.Text()};
}

std::vector<std::string> Sets(const ScopedTempDir& dir) {
  return paf::BackupSetNames(platform::HostFileSystem(), dir.DosPath());
}

std::set<std::string> Entries(const std::string& path) {
  std::set<std::string> entries;
  if (!std::filesystem::exists(path)) return entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    entries.insert(std::filesystem::relative(entry.path(), path).string());
  }
  return entries;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(BackupTest, RebuildKeepsTheOldFilesAndUndoPutsThemBack) {
  ScopedTempDir dir;
  const Database old_db = TestDatabase();
  old_db.WriteTo(dir);
  const Ended rebuild = Rebuild(dir, kOptions135, "2026-12-24 04:30:12");
  ASSERT_EQ(rebuild.exit_status, 0) << rebuild.screen;
  EXPECT_TRUE(Contains(rebuild.screen, "Your new files are now ready to use"));
  const Database new_db = Database::ReadFrom(dir);
  ASSERT_NE(new_db, old_db);

  ASSERT_EQ(Sets(dir), std::vector<std::string>{"20261224-043012Z-1"});
  const std::string set = dir.path() + "torvel-backup/20261224-043012Z-1/";
  EXPECT_EQ(Database::ReadFrom(set), old_db);
  EXPECT_EQ(dir.ReadFile("torvel-backup/20261224-043012Z-1/rebuild.txt"),
            "TORVEL rebuild of 2026-12-24 04:30:12 in " + dir.DosPath() +
                "\n"
                "Option 1: add the county term (birth/death 2, burial 2, christening 2)\n"
                "Option 3: state names to postal codes (birth/death 3, burial 3, christening 3)\n"
                "Option 5: put \"USA\" into level four\n"
                "You added 2 records to your NAME2.DAT file.\n");

  const Ended undo = Undo(dir);
  EXPECT_EQ(undo.exit_status, 0) << undo.screen;
  EXPECT_TRUE(Contains(undo.screen, "Backup set 20261224-043012Z-1 in " + dir.DosPath()));
  EXPECT_TRUE(Contains(undo.screen, "Option 5: put \"USA\" into level four"));
  EXPECT_TRUE(Contains(undo.screen, "Restore? [Y/N]Y"));
  EXPECT_TRUE(Contains(undo.screen, "Your files are as they were before that run"));
  EXPECT_EQ(Database::ReadFrom(dir), old_db);
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
}

TEST(BackupTest, UndoTwiceWalksBackTwoRebuildsAndAFourthRebuildDropsTheOldest) {
  ScopedTempDir dir;
  const Database first = TestDatabase();
  first.WriteTo(dir);
  ASSERT_EQ(Rebuild(dir, "12227", "2026-12-24 04:30:01").exit_status, 0);
  const Database second = Database::ReadFrom(dir);
  ASSERT_EQ(Rebuild(dir, "33337", "2026-12-24 04:30:02").exit_status, 0);
  ASSERT_NE(Database::ReadFrom(dir), second);

  EXPECT_EQ(Undo(dir).exit_status, 0);
  EXPECT_EQ(Database::ReadFrom(dir), second);
  EXPECT_EQ(Undo(dir).exit_status, 0);
  EXPECT_EQ(Database::ReadFrom(dir), first);
  EXPECT_TRUE(Sets(dir).empty());
  const Ended none = Undo(dir);
  EXPECT_EQ(none.exit_status, kUnchangedExitStatus);
  EXPECT_TRUE(
      Contains(none.screen, "There is no backup set in " + dir.DosPath() + "torvel-backup"));
  EXPECT_EQ(Database::ReadFrom(dir), first);

  // Four rebuilds, two of them in the same second: the three most recent sets stay.
  for (const char* started : {"2026-12-24 05:00:00", "2026-12-24 05:00:01", "2026-12-24 05:00:01",
                              "2026-12-24 05:00:02"}) {
    ASSERT_EQ(Rebuild(dir, "57", started).exit_status, 0);
  }
  EXPECT_EQ(Sets(dir), (std::vector<std::string>{"20261224-050001Z-2", "20261224-050001Z-3",
                                                 "20261224-050002Z-4"}));
  // A clock put back: the set just kept is the most recent all the same.
  ASSERT_EQ(Rebuild(dir, "57", "2026-12-24 04:59:59").exit_status, 0);
  EXPECT_EQ(Sets(dir), (std::vector<std::string>{"20261224-050001Z-3", "20261224-050002Z-4",
                                                 "20261224-045959Z-5"}));
  std::set<std::string> kept;
  for (const std::string& set : Sets(dir)) {
    kept.insert(set);
    for (const char* file : {"/INDIV2.DAT", "/MARR2.DAT", "/NAME2.DAT", "/rebuild.txt"}) {
      kept.insert(set + file);
    }
  }
  EXPECT_EQ(Entries(dir.path() + "torvel-backup"), kept);
}

// A file that somebody put into a set folder is not TORVEL's to remove: when
// the set goes, only its PAF files and rebuild.txt do.
TEST(BackupTest, RemovingASetLeavesAFileThatTorvelDidNotPutThere) {
  ScopedTempDir dir;
  TestDatabase().WriteTo(dir);
  for (const char* started :
       {"2026-12-24 05:00:00", "2026-12-24 05:00:01", "2026-12-24 05:00:02"}) {
    ASSERT_EQ(Rebuild(dir, "57", started).exit_status, 0);
  }
  dir.WriteFile("torvel-backup/20261224-050000Z-1/notes.txt", "my notes");
  ASSERT_EQ(Rebuild(dir, "57", "2026-12-24 05:00:03").exit_status, 0);
  EXPECT_EQ(Sets(dir), (std::vector<std::string>{"20261224-050001Z-2", "20261224-050002Z-3",
                                                 "20261224-050003Z-4"}));
  EXPECT_EQ(Entries(dir.path() + "torvel-backup/20261224-050000Z-1"),
            std::set<std::string>{"notes.txt"});
  EXPECT_EQ(dir.ReadFile("torvel-backup/20261224-050000Z-1/notes.txt"), "my notes");
}

TEST(BackupTest, UndoOfANamedSetAndAnAnswerOfNo) {
  ScopedTempDir dir;
  const Database first = TestDatabase();
  first.WriteTo(dir);
  ASSERT_EQ(Rebuild(dir, "12227", "2026-12-24 04:30:01").exit_status, 0);
  ASSERT_EQ(Rebuild(dir, "57", "2026-12-24 04:30:02").exit_status, 0);
  const Database rebuilt = Database::ReadFrom(dir);

  // Keys the prompt does not take are passed over; N changes nothing.
  const Ended no = Undo(dir, "", "xN");
  EXPECT_EQ(no.exit_status, 0);
  EXPECT_TRUE(Contains(no.screen, "Backup set 20261224-043002Z-2"));
  EXPECT_TRUE(Contains(no.screen, "Nothing was restored: your files are unchanged."));
  EXPECT_EQ(Database::ReadFrom(dir), rebuilt);
  EXPECT_EQ(Sets(dir).size(), 2u);

  const Ended missing = Undo(dir, "20261224-043003Z-3");
  EXPECT_EQ(missing.exit_status, kUnchangedExitStatus);
  EXPECT_TRUE(Contains(missing.screen, "There is no backup set 20261224-043003Z-3 in"));

  EXPECT_EQ(Undo(dir, "20261224-043001Z-1").exit_status, 0);
  EXPECT_EQ(Database::ReadFrom(dir), first);
  EXPECT_EQ(Sets(dir), std::vector<std::string>{"20261224-043002Z-2"});
  const std::string list = ListBackupSets(platform::HostFileSystem(), dir.DosPath());
  EXPECT_TRUE(Contains(list, "Backup sets in " + dir.DosPath() + "torvel-backup"));
  EXPECT_TRUE(Contains(list, "\n20261224-043002Z-2\n  TORVEL rebuild of 2026-12-24 04:30:02 in "));
  EXPECT_TRUE(Contains(list, "\n  Option 5: put \"USA\" into level four\n"));
}

// The rebuild that kept a set read its files whole and sound enough to
// rebuild: a set that is not is damaged, and undo keeps it and the files.
TEST(BackupTest, UndoRefusesADamagedSet) {
  const struct {
    const char* damage;
    void (*make)(const std::string& set_folder);
    const char* line;
  } kCases[] = {
      {"a cut name file",
       [](const std::string& folder) { std::filesystem::resize_file(folder + "NAME2.DAT", 100); },
       "The backup set is damaged and cannot be restored: INDIV2.DAT record 1: slot 7"},
      {"a missing marriage file",
       [](const std::string& folder) { std::filesystem::remove(folder + "MARR2.DAT"); },
       "marr2.dat"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.damage);
    ScopedTempDir dir;
    TestDatabase().WriteTo(dir);
    ASSERT_EQ(Rebuild(dir, kOptions135, "2026-12-24 04:30:12").exit_status, 0);
    const Database rebuilt = Database::ReadFrom(dir);
    const std::string folder = dir.path() + "torvel-backup/20261224-043012Z-1/";
    c.make(folder);
    const std::set<std::string> kept = Entries(folder);

    const Ended undo = Undo(dir);
    EXPECT_EQ(undo.exit_status, kUnchangedExitStatus);
    EXPECT_TRUE(Contains(undo.screen, c.line)) << undo.screen;
    EXPECT_TRUE(
        Contains(undo.screen, "Nothing was restored: your files and the set are unchanged."))
        << undo.screen;
    EXPECT_FALSE(Contains(undo.screen, "Restore? [Y/N]"));
    EXPECT_EQ(Database::ReadFrom(dir), rebuilt);
    EXPECT_EQ(Sets(dir), std::vector<std::string>{"20261224-043012Z-1"});
    EXPECT_EQ(Entries(folder), kept);
  }
}

// An undo cut short after its commit point: the next start completes it,
// says it was an undo, and removes the set it restored.
TEST(BackupTest, TheNextStartCompletesAnInterruptedUndo) {
  // Two rebuilds: the undo puts back the files of the first.
  auto two_rebuilds = [](const ScopedTempDir& dir) {
    TestDatabase().WriteTo(dir);
    ASSERT_EQ(Rebuild(dir, kOptions135, "2026-12-24 04:30:12").exit_status, 0);
    ASSERT_EQ(Rebuild(dir, "7", "2026-12-24 04:30:13").exit_status, 0);
  };
  auto undo = [](const ScopedTempDir& dir, FileSystem& files) {
    ScreenModel screen;
    screen.PushKeys("Y");
    screen.PushLine("");
    TorvelRun run;
    run.DataPath = dir.DosPath();
    RunUndo(run, "", screen, files);
  };
  // The call number of the second rename, from an undo that fails nothing.
  uint64_t second_rename = 0;
  {
    ScopedTempDir probe;
    two_rebuilds(probe);
    FaultFileSystem counting(platform::HostFileSystem());
    undo(probe, counting);
    int renames = 0;
    for (std::size_t n = 0; n < counting.log().size() && second_rename == 0; ++n) {
      if (counting.log()[n].rfind("rename", 0) == 0 && ++renames == 2) second_rename = n + 1;
    }
    ASSERT_NE(second_rename, 0u);
  }
  ScopedTempDir dir;
  two_rebuilds(dir);
  const Database first_rebuild =
      Database::ReadFrom(dir.path() + "torvel-backup/20261224-043013Z-2/");
  FaultFileSystem failing(platform::HostFileSystem());
  failing.FailCall(second_rename);
  EXPECT_THROW(undo(dir, failing), platform::Failure);
  ASSERT_TRUE(dir.Exists("torvel.commit")) << failing.FailedCall();

  const Ended restart = Rebuild(dir, "Q", "");
  EXPECT_TRUE(Contains(restart.screen,
                       "An interrupted undo was completed: your files are as before that rebuild."))
      << restart.screen;
  EXPECT_FALSE(Contains(restart.screen, "An interrupted rebuild"));
  EXPECT_EQ(Database::ReadFrom(dir), first_rebuild);
  EXPECT_EQ(Sets(dir), std::vector<std::string>{"20261224-043012Z-1"});
  EXPECT_FALSE(dir.Exists("torvel.commit"));
}

// An undo whose set cannot be removed after the files are back says so:
// the set would restore the same files again.
TEST(BackupTest, AnUndoThatCannotRemoveItsSetSaysSo) {
  auto undo_failing = [](const ScopedTempDir& dir, uint64_t call, std::vector<std::string>* log) {
    ScreenModel screen;
    screen.PushKeys("Y");
    screen.PushLine("");
    TorvelRun run;
    run.DataPath = dir.DosPath();
    FaultFileSystem files(platform::HostFileSystem());
    files.FailCall(call);
    RunUndo(run, "", screen, files);
    if (log != nullptr) *log = files.log();
    return Ended{run.exit_status, screen.Text()};
  };
  uint64_t erase_text = 0;
  {
    ScopedTempDir probe;
    TestDatabase().WriteTo(probe);
    ASSERT_EQ(Rebuild(probe, "57", "2026-12-24 04:30:12").exit_status, 0);
    std::vector<std::string> log;
    undo_failing(probe, 0, &log);
    for (std::size_t n = 0; n < log.size() && erase_text == 0; ++n) {
      if (log[n].rfind("erase ", 0) == 0 && Contains(log[n], "rebuild.txt")) erase_text = n + 1;
    }
    ASSERT_NE(erase_text, 0u);
  }
  ScopedTempDir dir;
  const Database old_db = TestDatabase();
  old_db.WriteTo(dir);
  ASSERT_EQ(Rebuild(dir, "57", "2026-12-24 04:30:12").exit_status, 0);
  const Ended undo = undo_failing(dir, erase_text, nullptr);
  EXPECT_EQ(undo.exit_status, 0) << undo.screen;
  EXPECT_TRUE(Contains(undo.screen, "but the set could not be")) << undo.screen;
  EXPECT_FALSE(Contains(undo.screen, "the set is removed")) << undo.screen;
  EXPECT_EQ(Database::ReadFrom(dir), old_db);
  EXPECT_EQ(Sets(dir).size(), 1u);
}

TEST(BackupTest, UndoOfNoSuchSetOrDirectory) {
  ScopedTempDir dir;
  ScreenModel screen;
  screen.PushLine("");
  TorvelRun run;
  run.DataPath = dir.DosPath() + "nosuch\\";
  RunUndo(run, "", screen, platform::HostFileSystem());
  EXPECT_EQ(run.exit_status, kUnchangedExitStatus);
  EXPECT_TRUE(Contains(screen.Text(), "There is no backup set or data directory " + run.DataPath))
      << screen.Text();
}

// A plain file where the folder of sets goes: no room is not the cause.
TEST(BackupTest, AFileInThePlaceOfTheFolderOfSetsChangesNothing) {
  ScopedTempDir dir;
  const Database old_db = TestDatabase();
  old_db.WriteTo(dir);
  dir.WriteFile("torvel-backup", "");
  const Ended run = Rebuild(dir, kOptions135, "2026-12-24 04:30:12");
  EXPECT_EQ(run.exit_status, kUnchangedExitStatus);
  EXPECT_TRUE(
      Contains(run.screen, "The backup set could not be written: your files are unchanged."))
      << run.screen;
  EXPECT_FALSE(Contains(run.screen, "No room"));
  EXPECT_EQ(Database::ReadFrom(dir), old_db);
}

TEST(BackupTest, UndoWaitsForAnotherProgram) {
  ScopedTempDir dir;
  TestDatabase().WriteTo(dir);
  ASSERT_EQ(Rebuild(dir, "7", "2026-12-24 04:30:01").exit_status, 0);
  const Database rebuilt = Database::ReadFrom(dir);
  auto other = platform::HostFileSystem().LockDirectory(dir.DosPath() + "indiv2.dat",
                                                        platform::LockMode::kShared);
  ASSERT_TRUE(other);
  const Ended undo = Undo(dir);
  EXPECT_EQ(undo.exit_status, kUnchangedExitStatus);
  EXPECT_TRUE(Contains(undo.screen, "Another program is using the data files in "));
  EXPECT_EQ(Database::ReadFrom(dir), rebuilt);
  EXPECT_EQ(Sets(dir).size(), 1u);
}

TEST(BackupTest, NoBackupKeepsNoSet) {
  ScopedTempDir dir;
  TestDatabase().WriteTo(dir);
  ScreenModel screen;
  testsupport::PushTorvelOpening(screen, dir.DosPath());
  screen.PushKeys("7");
  screen.PushLine("");
  TorvelRun run;  // as with --no-backup
  RunTorvel(run, screen, platform::HostFileSystem());
  EXPECT_FALSE(dir.Exists("torvel-backup"));
  // The rebuild itself went through all the same.
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(Contains(screen.Text(), "Your new files are now ready to use")) << screen.Text();
  EXPECT_NE(Database::ReadFrom(dir), TestDatabase());
}

// The fault file system, on a system that makes no hard links: the backup
// copies the files.
class NoLinkFileSystem : public FaultFileSystem {
 public:
  using FaultFileSystem::FaultFileSystem;
  bool Link(const std::string& from, const std::string& to) override {
    FaultFileSystem::Link(from, to);  // counted and logged, as on the host
    std::filesystem::remove(platform::ResolveDosPath(to));
    return false;
  }
};

// Files larger than a stretch of a copy, and not a whole number of them:
// a set of copies holds them byte for byte, and the undo puts them back.
TEST(BackupTest, LargeFilesAreCopiedByteForByte) {
  ScopedTempDir dir;
  Database old_db = TestDatabase();
  std::vector<std::string> individuals;
  for (int i = 0; i < 4000; ++i) {
    individuals.push_back(
        Individual({{1, 1}, {2, 2}, {6, static_cast<paf::NamePointer>(3 + i % 3)}}, i % 7 == 0));
  }
  old_db.individuals = IndividualFile(individuals);
  old_db.WriteTo(dir);
  NoLinkFileSystem files(platform::HostFileSystem());
  ASSERT_EQ(Rebuild(dir, kOptions135, "2026-12-24 04:30:12", files).exit_status, 0);
  ASSERT_NE(Database::ReadFrom(dir), old_db);
  EXPECT_EQ(Database::ReadFrom(dir.path() + "torvel-backup/20261224-043012Z-1/"), old_db);
  const Ended undo = Undo(dir);
  EXPECT_EQ(undo.exit_status, 0) << undo.screen;
  EXPECT_EQ(Database::ReadFrom(dir), old_db);
}

// Every call of the backup made to fail in turn, with links and with
// copies: TORVEL says so, the PAF files are as they were, and neither a
// new file nor anything of the set is left.
TEST(BackupTest, ABackupThatCannotBeWrittenChangesNothing) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "hard links" : "copies");
    // The calls of the backup in a run where none fails.
    uint64_t first = 0, last = 0;
    {
      ScopedTempDir dir;
      TestDatabase().WriteTo(dir);
      NoLinkFileSystem no_links(platform::HostFileSystem());
      FaultFileSystem with_links(platform::HostFileSystem());
      FaultFileSystem& files = links ? with_links : no_links;
      ASSERT_EQ(Rebuild(dir, kOptions135, "2026-12-24 04:30:12", files).exit_status, 0);
      const std::vector<std::string>& log = files.log();
      // The set is made before the marker, and becomes whole after it.
      const std::string marker = "create " + dir.DosPath() + "torvel.commit";
      for (std::size_t i = 0; i < log.size() && !Contains(log[i], marker); ++i) {
        if (first == 0 && Contains(log[i], "make-directory")) first = i + 1;
        if (Contains(log[i], "sync-directory") && Contains(log[i], "torvel-backup")) last = i + 1;
      }
      ASSERT_GT(last, first);
      if (!links) {
        EXPECT_TRUE(std::any_of(log.begin() + first, log.begin() + last,
                                [](const std::string& e) { return Contains(e, "write"); }));
      }
    }
    for (uint64_t n = first; n <= last; ++n) {
      ScopedTempDir dir;
      const Database old_db = TestDatabase();
      old_db.WriteTo(dir);
      NoLinkFileSystem no_links(platform::HostFileSystem());
      FaultFileSystem with_links(platform::HostFileSystem());
      FaultFileSystem& files = links ? with_links : no_links;
      files.FailCall(n);
      const Ended run = Rebuild(dir, kOptions135, "2026-12-24 04:30:12", files);
      SCOPED_TRACE(files.FailedCall());
      const bool fails = !Contains(files.FailedCall(), "list") &&
                         !Contains(files.FailedCall(), "link") &&
                         !Contains(files.FailedCall(), "exists");
      if (!fails) continue;  // a call whose failure the backup goes round
      EXPECT_EQ(run.exit_status, kUnchangedExitStatus) << run.screen;
      EXPECT_TRUE(
          Contains(run.screen, "No room for the backup set: your files are unchanged.") ||
          Contains(run.screen, "The backup set could not be written: your files are unchanged."))
          << run.screen;
      EXPECT_FALSE(Contains(run.screen, "FINISHED"));
      EXPECT_FALSE(Contains(run.screen, "Runtime error"));
      EXPECT_EQ(Database::ReadFrom(dir), old_db);
      if (!Contains(files.FailedCall(), "remove-directory")) {
        EXPECT_EQ(Entries(dir.path()),
                  (std::set<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
      }
    }
  }
}

// Every call from the backup to the end of a rebuild made to fail in turn:
// once TORVEL has been started on the directory again, it holds the old
// database and no set, or the new one with a whole set of the old one.
TEST(BackupTest, EveryFailureLeavesTheOldDatabaseOrTheNewOneWithItsSet) {
  uint64_t first = 0, total = 0;
  {
    ScopedTempDir dir;
    TestDatabase().WriteTo(dir);
    FaultFileSystem files(platform::HostFileSystem());
    ASSERT_EQ(Rebuild(dir, kOptions135, "2026-12-24 04:30:12", files).exit_status, 0);
    const std::vector<std::string>& log = files.log();
    for (std::size_t i = 0; i < log.size() && first == 0; ++i) {
      if (Contains(log[i], "make-directory")) first = i + 1;
    }
    total = files.calls();
  }
  int old_kept = 0, new_kept = 0;
  for (uint64_t n = first; n <= total; ++n) {
    ScopedTempDir dir;
    const Database old_db = TestDatabase();
    old_db.WriteTo(dir);
    std::string failed;
    {
      FaultFileSystem files(platform::HostFileSystem());
      files.FailCall(n);
      try {
        Rebuild(dir, kOptions135, "2026-12-24 04:30:12", files);
      } catch (const platform::Failure&) {
        // A run-time error; the restart shows what it left.
      }
      failed = files.FailedCall();
    }
    SCOPED_TRACE(failed);
    Rebuild(dir, "Q", "");
    const std::vector<std::string> sets = Sets(dir);
    if (Database::ReadFrom(dir) == old_db) {
      ++old_kept;
      EXPECT_TRUE(sets.empty()) << testing::PrintToString(sets);
    } else {
      ++new_kept;
      ASSERT_EQ(sets.size(), 1u);
      EXPECT_EQ(Database::ReadFrom(dir.path() + "torvel-backup/" + sets[0] + "/"), old_db);
    }
  }
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_kept, 0);
}

// A set kept by a rebuild that a kill cut short before its commit: the
// next start removes the new files and the set with them.
TEST(BackupTest, TheNextStartRemovesTheSetOfAnUndoneRebuild) {
  ScopedTempDir dir;
  const Database old_db = TestDatabase();
  old_db.WriteTo(dir);
  paf::KeepBackupSet(platform::HostFileSystem(), dir.DosPath(), "2026-12-24 04:30:12");
  dir.WriteFile("name2.tmp", old_db.names);
  ASSERT_TRUE(dir.Exists("torvel-backup/20261224-043012Z-1/NAME2.DAT"));
  EXPECT_TRUE(Contains(Rebuild(dir, "Q", "").screen, "An interrupted rebuild was undone"));
  EXPECT_FALSE(dir.Exists("torvel-backup"));
  EXPECT_EQ(Database::ReadFrom(dir), old_db);
  EXPECT_FALSE(dir.Exists("name2.tmp"));
}

// A folder of sets that cannot be listed at the start is taken for one
// without sets: none of them is taken for unfinished and removed.
TEST(BackupTest, AStartThatCannotListTheSetsKeepsThemAll) {
  ScopedTempDir dir;
  TestDatabase().WriteTo(dir);
  ASSERT_EQ(Rebuild(dir, "7", "2026-12-24 04:30:12").exit_status, 0);
  ASSERT_EQ(Rebuild(dir, "7", "2026-12-24 04:31:12").exit_status, 0);
  const std::vector<std::string> sets = Sets(dir);
  ASSERT_EQ(sets.size(), 2u);
  std::vector<uint64_t> listings;
  {
    FaultFileSystem counting(platform::HostFileSystem());
    Rebuild(dir, "Q", "", counting);
    for (std::size_t i = 0; i < counting.log().size(); ++i) {
      if (counting.log()[i].rfind("list ", 0) == 0) listings.push_back(i + 1);
    }
  }
  ASSERT_FALSE(listings.empty());
  for (const uint64_t n : listings) {
    FaultFileSystem files(platform::HostFileSystem());
    files.FailCall(n);
    Rebuild(dir, "Q", "", files);
    SCOPED_TRACE(files.FailedCall());
    EXPECT_EQ(Sets(dir), sets);
  }
}

TEST(BackupTest, ReadUndoTarget) {
  // Paths of this system, as the shell hands them on: no DOS reading.
  const struct {
    std::optional<std::string> value;
    std::string data_path;
    std::string set;
  } kCases[] = {
      {std::nullopt, "./", ""},
      {"", "./", ""},
      {"lower", "lower/", ""},
      {"my paf", "my paf/", ""},
      {"~/paf", "~/paf/", ""},  // the shell expands ~; a quoted one stays
      {"C:\\PAF", "C:\\PAF/", ""},
      {"20261224-043012", "./", "20261224-043012"},
      {"20261224-043012-2", "./", "20261224-043012-2"},
      {"20261224-033012Z-14", "./", "20261224-033012Z-14"},
      {"torvel-backup/20261224-043012", "./", "20261224-043012"},
      {"/data/paf/torvel-backup/20261224-043012", "/data/paf/", "20261224-043012"},
      {"/data/paf/TORVEL-BACKUP/20261224-043012", "/data/paf/", "20261224-043012"},
      {"/data/paf/torvel-backup/20261224-043012/", "/data/paf/torvel-backup/20261224-043012/", ""},
      {"2026122-043012", "2026122-043012/", ""},
  };
  for (const auto& c : kCases) {
    const UndoTarget target = ReadUndoTarget(c.value);
    EXPECT_EQ(target.data_path, c.data_path) << c.value.value_or("(none)");
    EXPECT_EQ(target.set, c.set) << c.value.value_or("(none)");
  }
}

}  // namespace
}  // namespace torvel
