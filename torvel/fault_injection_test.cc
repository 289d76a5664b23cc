// Every file call of a rebuild made to fail in turn: the directory must end
// with the old database or the new one, each whole, apart from the cases
// that the program reports (a failed rename keeps name2.tmp).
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
using testsupport::Individual;
using testsupport::IndividualFile;
using testsupport::Marriage;
using testsupport::MarriageFile;
using testsupport::NameFile;
using testsupport::Padding;
using testsupport::PadRight;
using testsupport::PushTorvelOpening;

// Name records: 1 Smith, 2 John, 3 Salem, 4 Essex, 5 Massachusetts,
// 6 Unused, 7 Orphan, 8 Ohio, 9 USA, 10 Dead. Deleted records and texts
// that nothing live uses make the new file differ from the old one; the
// places give options 1, 3 and 5 something to change.
Database TestDatabase() {
  Database db;
  db.names = NameFile({"Smith", "John", "Salem", "Essex", "Massachusetts", "Unused", "Orphan",
                       "Ohio", "USA", "Dead"},
                      Padding::kBlanks);
  db.individuals = IndividualFile({Individual({{1, 1}, {2, 2}, {6, 3}, {7, 4}, {8, 5}}),
                                   Individual({{1, 6}, {24, 7}}, /*deleted=*/true),
                                   Individual({{1, 1}, {22, 2}, {16, 8}, {17, 9}}),
                                   Individual({{1, 1}, {10, 3}, {12, 5}})});
  db.marriages = MarriageFile(
      {Marriage({{2, 4}, {3, 5}}), Marriage({{1, 10}}, true), Marriage({{3, 8}, {5, 1}})});
  return db;
}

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
  std::set<std::string> entries;  // the directory's file names
  std::string individuals, marriages, names, tmp;

  bool ShowedSomewhere(const std::string& text) const {
    return std::any_of(screens.begin(), screens.end(),
                       [&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
};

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
  }
  outcome.screens = screen.screens_at_reads();
  outcome.screens.push_back(screen.Text());
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    outcome.entries.insert(entry.path().filename().string());
  }
  outcome.individuals = dir.ReadFile("INDIV2.DAT");
  outcome.marriages = dir.ReadFile("MARR2.DAT");
  outcome.names = dir.ReadFile("NAME2.DAT");
  outcome.tmp = dir.ReadFile("name2.tmp");
  return outcome;
}

// One FaultFileSystem over the host's, failing call `n`.
struct SingleFault {
  explicit SingleFault(uint64_t n) : faults_(platform::HostFileSystem()) { faults_.FailCall(n); }
  FileSystem& top() { return faults_; }
  FaultFileSystem& faults() { return faults_; }
  FaultFileSystem faults_;
};

// Two FaultFileSystems, one over the other: the outer fails its call `n`,
// which never reaches the inner one; the inner then fails its call `m`,
// which is outer call m + 1 when m >= n.
struct DoubleFault {
  // The cast keeps the outer one from being a copy of the inner one.
  DoubleFault(uint64_t n, uint64_t m)
      : inner_(platform::HostFileSystem()), outer_(static_cast<FileSystem&>(inner_)) {
    outer_.FailCall(n);
    inner_.FailCall(m);
  }
  FileSystem& top() { return outer_; }
  FaultFileSystem& faults() { return outer_; }
  FaultFileSystem inner_;
  FaultFileSystem outer_;
};

Outcome RunFailing(const Database& db, const std::string& menu_keys, uint64_t n,
                   bool second_opening = false) {
  return RunOn(db, menu_keys, second_opening, [n] { return std::make_unique<SingleFault>(n); });
}

const std::set<std::string> kPafFiles = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};
const std::set<std::string> kPafFilesAndTmp = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "name2.tmp"};

const char* StateOf(const std::string& bytes, const std::string& old_bytes,
                    const std::string& new_bytes) {
  if (bytes == old_bytes) return "old";
  if (bytes == new_bytes) return "new";
  return "mixed";
}

// What the directory holds, file by file, against the old and the new database.
std::string DescribeState(const Outcome& o, const Database& old_db, const Outcome& clean) {
  std::string state = std::string("INDIV2 ") +
                      StateOf(o.individuals, old_db.individuals, clean.individuals) + ", MARR2 " +
                      StateOf(o.marriages, old_db.marriages, clean.marriages) + ", NAME2 " +
                      StateOf(o.names, old_db.names, clean.names) + ", name2.tmp ";
  if (!o.entries.count("name2.tmp")) return state + "absent";
  return state + (o.tmp == clean.names ? "complete" : "incomplete");
}

bool IsOld(const Outcome& o, const Database& db) {
  return o.entries == kPafFiles && o.individuals == db.individuals && o.marriages == db.marriages &&
         o.names == db.names;
}

bool IsNew(const Outcome& o, const Outcome& clean) {
  return o.entries == kPafFiles && o.individuals == clean.individuals &&
         o.marriages == clean.marriages && o.names == clean.names;
}

// Where the records may point into name2.tmp, the new name file must be
// there whole, under one name or the other.
void ExpectNewNameFileKept(const Outcome& o, const Database& old_db, const Outcome& clean,
                           const std::string& context) {
  if (o.individuals == old_db.individuals && o.marriages == old_db.marriages) return;
  EXPECT_TRUE(o.names == clean.names || (o.entries.count("name2.tmp") && o.tmp == clean.names))
      << context << ": records rewritten, but the new name file is not whole: "
      << DescribeState(o, old_db, clean);
}

const std::string kRenameMessage = "Error in either erasing or killing";
const std::string kExitPrompt = "Press <ENTER> to exit to DOS";

// Where call `n` lies in a clean run's log.
struct Phase {
  bool window;           // from the first write into INDIV2.DAT up to the rename
  bool records_on_disk;  // after the write-back's last flush
};

// Names the outcome of a run with one failed call and checks that it is
// one of the sound ones.
std::string Classify(const Outcome& o, const Database& old_db, const Outcome& clean, Phase phase,
                     const std::string& context) {
  EXPECT_FALSE(o.input_ended) << context;
  if (!o.report.empty()) {
    EXPECT_EQ(0u, o.report.find("Runtime error ")) << context << ": " << o.report;
  }
  if (o.failed_call.empty()) {
    EXPECT_TRUE(IsNew(o, clean) && o.report.empty()) << context << ": no call failed";
    return "new database (no call failed)";
  }
  if (o.failed_call.rfind("rename ", 0) == 0) {
    EXPECT_TRUE(o.report.empty()) << context << ": " << o.report;
    EXPECT_TRUE(o.ShowedSomewhere(kRenameMessage)) << context;
    EXPECT_TRUE(o.ShowedSomewhere(kExitPrompt)) << context;
    EXPECT_EQ(kPafFilesAndTmp, o.entries) << context;
    EXPECT_EQ(old_db.names, o.names) << context;
    EXPECT_EQ(clean.names, o.tmp) << context;
    EXPECT_EQ(clean.individuals, o.individuals) << context;
    EXPECT_EQ(clean.marriages, o.marriages) << context;
    return "rename failed: message shown, NAME2.DAT old, name2.tmp new, records new";
  }
  if (o.ShowedSomewhere("Data Files not found in ")) {
    EXPECT_TRUE(IsNew(o, clean) && o.report.empty()) << context;
    return "data files not found: opening again, then rebuilt";
  }
  if (IsOld(o, old_db)) {
    EXPECT_FALSE(o.report.empty()) << context << ": old database but no error report";
    EXPECT_FALSE(phase.records_on_disk) << context;
    return phase.window ? "old database (write-back undone), run-time error"
                        : "old database, run-time error";
  }
  if (IsNew(o, clean)) {
    // Once every record is on the disk, a failed close still lets name2.tmp
    // take the place of NAME2.DAT, and is reported afterwards.
    EXPECT_TRUE(phase.records_on_disk) << context << ": new database before the write-back";
    EXPECT_FALSE(o.report.empty()) << context;
    return "new database, run-time error";
  }
  ADD_FAILURE() << context << ": half-rewritten database: " << DescribeState(o, old_db, clean);
  ExpectNewNameFileKept(o, old_db, clean, context);
  return "left as: " + DescribeState(o, old_db, clean);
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
  const Database old_db = TestDatabase();
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.what);
    const Outcome clean = RunFailing(old_db, scenario.menu_keys, 0);
    ASSERT_TRUE(clean.report.empty()) << clean.report;
    ASSERT_TRUE(IsNew(clean, clean));
    ASSERT_NE(old_db.names, clean.names);
    ASSERT_NE(old_db.individuals, clean.individuals);
    ASSERT_NE(old_db.marriages, clean.marriages);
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
      ASSERT_EQ(clean.individuals, dir.ReadFile("INDIV2.DAT"));
      ASSERT_EQ(clean.marriages, dir.ReadFile("MARR2.DAT"));
      ASSERT_EQ(clean.names, dir.ReadFile("NAME2.DAT"));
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
    const uint64_t first_write_back = find("write ", "indiv2.dat 1");
    const uint64_t tmp_flush = find("flush ", "name2.tmp");
    const uint64_t rename = find("rename ", "name2.dat");
    ASSERT_NE(0u, first_write_back);
    ASSERT_NE(0u, rename);
    // The new name file is on the disk before any record is written back.
    ASSERT_NE(0u, tmp_flush);
    ASSERT_LT(tmp_flush, first_write_back);
    ASSERT_LT(first_write_back, rename);
    const uint64_t first_close = find("close ", "name2.dat");
    ASSERT_LT(first_write_back, first_close);

    std::map<std::string, int> counts;
    std::string table = std::string("Fault injection, ") + scenario.what + ": " +
                        std::to_string(calls) + " calls in a clean run\n";
    for (uint64_t n = 1; n <= calls + 3; ++n) {
      const std::string context = "failing call " + std::to_string(n);
      const Outcome o = RunFailing(old_db, scenario.menu_keys, n, /*second_opening=*/n == 1);
      const bool window = n >= first_write_back && n <= rename;
      std::string outcome = Classify(o, old_db, clean, {window, n >= first_close}, context);
      ++counts[outcome];
      char number[16];
      std::snprintf(number, sizeof number, "%4llu ", static_cast<unsigned long long>(n));
      table += std::string(number) + (window ? "W " : "  ") +
               PadRight(n <= calls ? ShortCall(log[n - 1]) : "(none)", 30) + outcome + "\n";
    }
    table += "  W: in the write-back window (calls " + std::to_string(first_write_back) + " to " +
             std::to_string(rename) + ")\n";
    table += "  " + std::to_string(calls + 3) + " runs, by outcome:\n";
    for (const auto& [outcome, count] : counts) {
      char line[16];
      std::snprintf(line, sizeof line, "  %5d  ", count);
      table += line + outcome + "\n";
    }
    std::printf("%s\n", table.c_str());
  }
}

// When a write-back fails and so does putting the records back, the records
// that reach the disk may point into name2.tmp: it must stay, whole, and the
// report must name the first failure.
TEST(FaultInjectionTest, AFailedUndoOfTheWriteBackKeepsTheNewNameFile) {
  const Database old_db = TestDatabase();
  const Outcome clean = RunFailing(old_db, "7", 0);
  std::vector<uint64_t> write_back;  // call numbers of the write-back's writes and flushes
  uint64_t first_close = 0;
  for (std::size_t i = 0; i < clean.log.size(); ++i) {
    const std::string& e = clean.log[i];
    const bool record_file =
        e.find("indiv2.dat") != std::string::npos || e.find("marr2.dat") != std::string::npos;
    if (e.rfind("close ", 0) == 0 && !write_back.empty()) {
      first_close = i + 1;
      break;
    }
    if (record_file &&
        (e.rfind("write ", 0) == 0 || (!write_back.empty() && e.rfind("flush ", 0) == 0))) {
      write_back.push_back(i + 1);
    }
  }
  ASSERT_EQ(7u, write_back.size()) << "3 live individuals, 2 live marriages, 2 flushes";
  ASSERT_EQ(write_back.back() + 1, first_close);

  std::map<std::string, int> counts;
  for (uint64_t n : write_back) {
    // The undo makes as many calls as the write-back.
    for (uint64_t j = 0; j < write_back.size(); ++j) {
      const std::string context =
          "failing " + ShortCall(clean.log[n - 1]) + ", then undo call " + std::to_string(j + 1);
      const Outcome o =
          RunOn(old_db, "7", false, [&] { return std::make_unique<DoubleFault>(n, n + j); });
      const std::string failed = ShortCall(o.failed_call);  // "write indiv2.dat 3"
      ASSERT_EQ(ShortCall(clean.log[n - 1]), failed) << context;
      const std::size_t file_at = failed.find(' ') + 1;
      const std::string failed_file = failed.substr(file_at, failed.find(' ', file_at) - file_at);
      EXPECT_EQ(0u, o.report.find("Runtime error ")) << context << ": " << o.report;
      EXPECT_NE(std::string::npos, o.report.find(failed_file)) << context << ": " << o.report;
      EXPECT_NE(std::string::npos, o.report.find("name2.tmp, the new name file that some of them "
                                                 "point into, is kept"))
          << context << ": " << o.report;
      EXPECT_EQ(kPafFilesAndTmp, o.entries) << context;
      EXPECT_EQ(old_db.names, o.names) << context;
      EXPECT_EQ(clean.names, o.tmp) << context;
      ExpectNewNameFileKept(o, old_db, clean, context);
      ++counts[DescribeState(o, old_db, clean)];
    }
  }
  std::string table = "Failed write-back with a failed undo: " +
                      std::to_string(write_back.size() * write_back.size()) + " runs\n";
  for (const auto& [state, count] : counts) {
    table += "  " + std::to_string(count) + "  " + state + "\n";
  }
  std::printf("%s\n", table.c_str());
}

}  // namespace
}  // namespace torvel
