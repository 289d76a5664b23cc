// Every file call of a rebuild made to fail in turn: the directory must hold
// the old database or the new one, each whole, once TORVEL has been started
// on it again; a run that ends normally leaves the new one, and one whose
// first rename fails says so and leaves the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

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

// A run with one call failing, and TORVEL started again on the directory
// after it, quitting at the menu.
struct FailedRun {
  testsupport::TorvelOutcome run;
  testsupport::TorvelOutcome restart;
};

// The names of the files of the data directory itself.
std::set<std::string> Entries(const testsupport::TorvelOutcome& o) {
  std::set<std::string> entries;
  for (const auto& [name, bytes] : o.files) {
    if (name.find('/') == std::string::npos) entries.insert(name);
  }
  return entries;
}

bool ShowedSomewhere(const testsupport::TorvelOutcome& o, const std::string& text) {
  return o.screen.find(text) != std::string::npos ||
         std::any_of(o.screens.begin(), o.screens.end(),
                     [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

// A run on a fresh copy of `db` whose call `n` fails (none for 0); a failed
// first call, the look for INDIV2.DAT, brings the opening back.
FailedRun RunFailing(const Database& db, const std::string& menu_keys, uint64_t n) {
  ScopedTempDir dir;
  db.WriteTo(dir);
  testsupport::TorvelRunOptions options;
  options.menu_keys = menu_keys;
  options.openings = n == 1 ? 2 : 1;
  options.keep_backup = false;
  options.failing_call = n;
  FailedRun failed;
  failed.run = testsupport::RunTorvel(dir, options);
  testsupport::TorvelRunOptions quit;
  quit.menu_keys = "Q";
  failed.restart = testsupport::RunTorvel(dir, quit);
  return failed;
}

const std::set<std::string> kPafFiles = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

bool IsOld(const testsupport::TorvelOutcome& o, const Database& db) {
  return Entries(o) == kPafFiles && o.database() == db;
}

bool IsNew(const testsupport::TorvelOutcome& o, const FailedRun& clean) {
  return Entries(o) == kPafFiles && o.database() == clean.run.database();
}

// The same, of the directory after the restart.
const char* RestartState(const FailedRun& f, const Database& db, const FailedRun& clean) {
  if (Entries(f.restart) != kPafFiles) return "other files left";
  if (f.restart.database() == db) return "old";
  if (f.restart.database() == clean.run.database()) return "new";
  return "mixed";
}

const std::string kRenameMessage = "Error in either erasing or killing";
const std::string kUnchangedLine = "your files are unchanged.";
const std::string kExitPrompt = "Press <ENTER> to exit to DOS";
const std::string kCompletedLine = "An interrupted rebuild was completed: your files are rebuilt.";
const std::string kUndoneLine = "An interrupted rebuild was undone: your files are as they were.";

// Names the outcome of a run with one failed call and checks that it is
// one of the sound ones.
std::string Classify(const FailedRun& f, const Database& old_db, const FailedRun& clean,
                     bool committed, const std::string& context) {
  const testsupport::TorvelOutcome& o = f.run;
  EXPECT_FALSE(o.input_ended) << context;
  if (!o.error.empty()) {
    EXPECT_EQ(0u, o.error.find("Runtime error ")) << context << ": " << o.error;
  }
  const std::string after = RestartState(f, old_db, clean);
  const bool recovered = f.restart.screen.find(kCompletedLine) != std::string::npos;
  const bool undone = f.restart.screen.find(kUndoneLine) != std::string::npos;
  if (o.failed_call.empty()) {
    EXPECT_TRUE(IsNew(o, clean) && o.error.empty() && o.exit_status == 0) << context;
    return "new database (no call failed)";
  }
  if (ShowedSomewhere(o, "INDIV2.DAT in ") && ShowedSomewhere(o, " cannot be opened: ")) {
    EXPECT_TRUE(IsNew(o, clean) && o.error.empty()) << context;
    return "INDIV2.DAT cannot be opened: the cause, the opening again, then rebuilt";
  }
  if (o.failed_call.rfind("exists ", 0) == 0 && o.error.empty()) {
    // A file that cannot be seen is taken as absent: here, leftovers of an
    // interrupted rebuild at the start, of which there are none.
    EXPECT_TRUE(IsNew(o, clean)) << context;
    return "exists failed (a file taken as absent): new database";
  }
  if (o.failed_call.rfind("list ", 0) == 0 && o.error.empty()) {
    // A folder that cannot be read lists nothing: here, backup sets at the
    // start, of which there are none.
    EXPECT_TRUE(IsNew(o, clean)) << context;
    return "list failed (a folder taken as empty): new database";
  }
  EXPECT_NE("other files left", after) << context;
  EXPECT_NE("mixed", after) << context;
  if (ShowedSomewhere(o, kRenameMessage)) {
    EXPECT_TRUE(o.error.empty()) << context << ": " << o.error;
    EXPECT_TRUE(ShowedSomewhere(o, kUnchangedLine)) << context;
    EXPECT_TRUE(ShowedSomewhere(o, kExitPrompt)) << context;
    EXPECT_EQ(kUnchangedExitStatus, o.exit_status) << context;
    EXPECT_TRUE(IsOld(o, old_db)) << context;
    return "first rename failed: message, files unchanged, exit status 3";
  }
  EXPECT_FALSE(o.error.empty()) << context << ": a failed call but no error report";
  // The final screen comes only once the files are replaced, and a failure
  // after the commit point says where the files stand.
  EXPECT_FALSE(ShowedSomewhere(o, "FINISHED")) << context;
  if (committed) {
    EXPECT_TRUE(o.error.find("committed") != std::string::npos ||
                o.error.find("your files are rebuilt") != std::string::npos)
        << context << ": " << o.error;
  }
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
    EXPECT_TRUE(undone) << context << ": " << f.restart.screen;
    return "old database and new files beside it, run-time error; the restart removes them";
  }
  EXPECT_TRUE(committed) << context;
  EXPECT_TRUE(recovered) << context << ": " << f.restart.screen;
  return "committed, run-time error; the restart completes it";
}

// A log entry without the directory's path.
std::string ShortCall(std::string entry) {
  for (std::size_t at; (at = entry.find("DIR\\")) != std::string::npos;) entry.erase(at, 4);
  return entry;
}

TEST(FaultInjectionTest, EveryFailingCallLeavesTheOldOrTheNewDatabase) {
  const Database old_db = testsupport::EveryRebuildChangesDatabase();
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.what);
    const FailedRun clean = RunFailing(old_db, scenario.menu_keys, 0);
    ASSERT_TRUE(clean.run.error.empty()) << clean.run.error;
    ASSERT_TRUE(IsNew(clean.run, clean));
    ASSERT_NE(old_db.names, clean.run.database().names);
    ASSERT_NE(old_db.individuals, clean.run.database().individuals);
    ASSERT_NE(old_db.marriages, clean.run.database().marriages);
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
      ASSERT_EQ(clean.run.database(), Database::ReadFrom(dir));
    }

    const std::vector<std::string>& log = clean.run.file_calls;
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
      const FailedRun o = RunFailing(old_db, scenario.menu_keys, n);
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
