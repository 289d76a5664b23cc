// Every file call of a rebuild made to fail in turn: the directory must hold
// the old database or the new one, each whole, once TORVEL has been started
// on it again; a run that ends normally leaves the new one, and one whose
// first rename fails says so and leaves the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

using platform::FaultFileSystem;
using platform::FileSystem;
using platform::ScopedTempDir;
using platform::ScreenModel;
using testsupport::Database;
using testsupport::PadRight;
using testsupport::PushTorvelOpening;

struct Scenario {
  const char* what;
  const char* menu_keys;
};
const Scenario kScenarios[] = {
    {"plain rebuild", "7"},
    {"options 1, 3 and 5",
     "1222"
     "3333"
     "5"
     "7"},
};

// What a run left behind.
struct Outcome {
  std::string failed_call;  // the log entry of the failed call; "" when none failed
  std::string report;       // the run-time error report; "" when the run ended normally
  bool input_ended = false;
  std::vector<std::string> screens;  // at each read, and the last one
  std::vector<std::string> log;
  int exit_status = 0;
  std::set<std::string> entries;  // the directory's file names
  Database files;
  // After TORVEL was started again on the directory and quit at the menu.
  std::string restart_screen;
  std::set<std::string> restart_entries;
  Database restart_files;

  bool ShowedSomewhere(const std::string& text) const {
    return std::any_of(screens.begin(), screens.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
};

std::set<std::string> Entries(const ScopedTempDir& dir) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    entries.insert(entry.path().filename().string());
  }
  return entries;
}

// One run on a fresh copy of `db` through `files`, made by `make_files`
// over the host file system.
template <typename MakeFiles>
Outcome RunOn(const Database& db, const std::string& menu_keys, bool second_opening,
              MakeFiles make_files) {
  ScopedTempDir dir;
  db.WriteTo(dir);
  ScreenModel screen;
  PushTorvelOpening(screen, dir.DosPath());
  // A failed check of INDIV2.DAT brings the opening back.
  if (second_opening) PushTorvelOpening(screen, dir.DosPath());
  screen.PushKeys(menu_keys);
  screen.PushLine("");
  Outcome outcome;
  {
    auto files = make_files();
    TorvelRun run;
    try {
      RunTorvel(run, screen, files->top());
    } catch (const platform::Failure& failure) {
      outcome.report = failure.what();
    } catch (const platform::InputEnded&) {
      outcome.input_ended = true;
    }
    outcome.failed_call = files->faults().FailedCall();
    outcome.log = files->faults().log();
    outcome.exit_status = run.exit_status;
  }
  outcome.screens = screen.screens_at_reads();
  outcome.screens.push_back(screen.Text());
  outcome.entries = Entries(dir);
  outcome.files = Database::ReadFrom(dir);

  ScreenModel restart;
  PushTorvelOpening(restart, dir.DosPath());
  restart.PushKeys("Q");
  restart.PushLine("");
  TorvelRun again;
  RunTorvel(again, restart, platform::HostFileSystem());
  outcome.restart_screen = restart.Text();
  outcome.restart_entries = Entries(dir);
  outcome.restart_files = Database::ReadFrom(dir);
  return outcome;
}

// One FaultFileSystem over the host's, failing call `n`.
struct SingleFault {
  explicit SingleFault(uint64_t n) : faults_(platform::HostFileSystem()) { faults_.FailCall(n); }
  FileSystem& top() { return faults_; }
  FaultFileSystem& faults() { return faults_; }
  FaultFileSystem faults_;
};

Outcome RunFailing(const Database& db, const std::string& menu_keys, uint64_t n,
                   bool second_opening = false) {
  return RunOn(db, menu_keys, second_opening, [n] { return std::make_unique<SingleFault>(n); });
}

const std::set<std::string> kPafFiles = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

bool IsOld(const Outcome& o, const Database& db) { return o.entries == kPafFiles && o.files == db; }

bool IsNew(const Outcome& o, const Outcome& clean) {
  return o.entries == kPafFiles && o.files == clean.files;
}

// The same, of the directory after the restart.
const char* RestartState(const Outcome& o, const Database& db, const Outcome& clean) {
  if (o.restart_entries != kPafFiles) return "other files left";
  if (o.restart_files == db) return "old";
  if (o.restart_files == clean.files) return "new";
  return "mixed";
}

const std::string kRenameMessage = "Error in either erasing or killing";
const std::string kUnchangedLine = "your files are unchanged.";
const std::string kExitPrompt = "Press <ENTER> to exit to DOS";
const std::string kCompletedLine = "An interrupted rebuild was completed: your files are rebuilt.";
const std::string kUndoneLine = "An interrupted rebuild was undone: your files are as they were.";

// Names the outcome of a run with one failed call and checks that it is
// one of the sound ones.
std::string Classify(const Outcome& o, const Database& old_db, const Outcome& clean, bool committed,
                     const std::string& context) {
  EXPECT_FALSE(o.input_ended) << context;
  if (!o.report.empty()) {
    EXPECT_EQ(0u, o.report.find("Runtime error ")) << context << ": " << o.report;
  }
  const std::string after = RestartState(o, old_db, clean);
  const bool recovered = o.restart_screen.find(kCompletedLine) != std::string::npos;
  const bool undone = o.restart_screen.find(kUndoneLine) != std::string::npos;
  if (o.failed_call.empty()) {
    EXPECT_TRUE(IsNew(o, clean) && o.report.empty() && o.exit_status == 0) << context;
    return "new database (no call failed)";
  }
  if (o.ShowedSomewhere("Data Files not found in ")) {
    EXPECT_TRUE(IsNew(o, clean) && o.report.empty()) << context;
    return "data files not found: opening again, then rebuilt";
  }
  if (o.failed_call.rfind("exists ", 0) == 0 && o.report.empty()) {
    // A file that cannot be seen is taken as absent: here, leftovers of an
    // interrupted rebuild at the start, of which there are none.
    EXPECT_TRUE(IsNew(o, clean)) << context;
    return "exists failed (a file taken as absent): new database";
  }
  if (o.failed_call.rfind("list ", 0) == 0 && o.report.empty()) {
    // A folder that cannot be read lists nothing: here, backup sets at the
    // start, of which there are none.
    EXPECT_TRUE(IsNew(o, clean)) << context;
    return "list failed (a folder taken as empty): new database";
  }
  EXPECT_NE("other files left", after) << context;
  EXPECT_NE("mixed", after) << context;
  if (o.ShowedSomewhere(kRenameMessage)) {
    EXPECT_TRUE(o.report.empty()) << context << ": " << o.report;
    EXPECT_TRUE(o.ShowedSomewhere(kUnchangedLine)) << context;
    EXPECT_TRUE(o.ShowedSomewhere(kExitPrompt)) << context;
    EXPECT_EQ(kUnchangedExitStatus, o.exit_status) << context;
    EXPECT_TRUE(IsOld(o, old_db)) << context;
    return "first rename failed: message, files unchanged, exit status 3";
  }
  EXPECT_FALSE(o.report.empty()) << context << ": a failed call but no error report";
  if (IsOld(o, old_db)) {
    EXPECT_FALSE(committed) << context;
    return "old database, run-time error";
  }
  if (IsNew(o, clean)) {
    EXPECT_TRUE(committed) << context;
    return "new database, run-time error";
  }
  if (after == std::string("old")) {
    EXPECT_FALSE(committed) << context;
    EXPECT_TRUE(undone) << context << ": " << o.restart_screen;
    return "old database and new files beside it, run-time error; the restart removes them";
  }
  EXPECT_TRUE(committed) << context;
  EXPECT_TRUE(recovered) << context << ": " << o.restart_screen;
  return "committed, run-time error; the restart completes it";
}

// The directory's path inside a log entry, cut down to the file name.
std::string ShortCall(const std::string& entry) {
  std::string shortened;
  std::size_t from = 0;
  for (;;) {
    std::size_t drive = entry.find("C:", from);
    shortened += entry.substr(from, drive - from);
    if (drive == std::string::npos) return shortened;
    std::size_t slash = entry.find_last_of('\\', entry.find(' ', drive));
    from = slash + 1;
  }
}

TEST(FaultInjectionTest, EveryFailingCallLeavesTheOldOrTheNewDatabase) {
  const Database old_db = testsupport::EveryRebuildChangesDatabase();
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.what);
    const Outcome clean = RunFailing(old_db, scenario.menu_keys, 0);
    ASSERT_TRUE(clean.report.empty()) << clean.report;
    ASSERT_TRUE(IsNew(clean, clean));
    ASSERT_NE(old_db.names, clean.files.names);
    ASSERT_NE(old_db.individuals, clean.files.individuals);
    ASSERT_NE(old_db.marriages, clean.files.marriages);
    {
      // The counting layer changes nothing of what the rebuild writes.
      ScopedTempDir dir;
      old_db.WriteTo(dir);
      ScreenModel screen;
      PushTorvelOpening(screen, dir.DosPath());
      screen.PushKeys(scenario.menu_keys);
      screen.PushLine("");
      TorvelRun run;
      RunTorvel(run, screen, platform::HostFileSystem());
      ASSERT_EQ(clean.files, Database::ReadFrom(dir));
    }

    const std::vector<std::string>& log = clean.log;
    const uint64_t calls = log.size();
    auto find = [&](const std::string& prefix, const std::string& suffix) {
      for (std::size_t i = 0; i < log.size(); ++i) {
        const std::string& e = log[i];
        if (e.rfind(prefix, 0) == 0 && e.size() >= suffix.size() &&
            e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) {
          return static_cast<uint64_t>(i + 1);
        }
      }
      return uint64_t{0};
    };
    ASSERT_EQ(1u, find("open ", "indiv2.dat")) << "the check of INDIV2.DAT comes first";
    // The commit point: the directory is synced with the marker in it.
    const uint64_t marker = find("create ", "torvel.commit");
    ASSERT_NE(0u, marker);
    const uint64_t commit_point = find("sync-directory ", "torvel.commit");
    ASSERT_LT(marker, commit_point);
    // No PAF file is written before it.
    for (uint64_t i = 0; i < commit_point; ++i) {
      const bool writes_paf_file =
          log[i].rfind("write ", 0) == 0 && log[i].find(".dat ") != std::string::npos;
      ASSERT_FALSE(writes_paf_file) << log[i];
    }

    std::map<std::string, int> counts;
    std::string table = std::string("Fault injection, ") + scenario.what + ": " +
                        std::to_string(calls) + " calls in a clean run\n";
    for (uint64_t n = 1; n <= calls + 3; ++n) {
      const std::string context = "failing call " + std::to_string(n);
      const Outcome o = RunFailing(old_db, scenario.menu_keys, n, /*second_opening=*/n == 1);
      const bool committed = n > commit_point;
      std::string outcome = Classify(o, old_db, clean, committed, context);
      ++counts[outcome];
      char number[16];
      std::snprintf(number, sizeof number, "%4llu ", static_cast<unsigned long long>(n));
      table += std::string(number) + (committed ? "C " : "  ") +
               PadRight(n <= calls ? ShortCall(log[n - 1]) : "(none)", 34) + outcome + "\n";
    }
    table += "  C: after the commit point (call " + std::to_string(commit_point) + ")\n";
    table += "  " + std::to_string(calls + 3) + " runs, by outcome:\n";
    for (const auto& [outcome, count] : counts) {
      char line[16];
      std::snprintf(line, sizeof line, "  %5d  ", count);
      table += line + outcome + "\n";
    }
    std::printf("%s\n", table.c_str());
  }
}

}  // namespace
}  // namespace torvel
