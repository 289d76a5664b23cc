// A rebuild on the machine's threads against the same rebuild with its work
// one piece after the other: every byte the directory holds afterwards, the
// backup set included, the screen, the error report, the exit status and
// the order of the file calls are the same, on sound runs, on runs with any
// one file call failing and on runs cut short by a power loss at any call.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "platform/workers.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

using platform::FaultFileSystem;
using platform::ScopedTempDir;
using platform::Workers;

// Every file under `dir`, by its path below it; a folder as "<folder>".
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    tree[name] = entry.is_directory() ? "<folder>" : platform::ReadHostFile(entry.path().string());
  }
  return tree;
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// What a run left, with the directory's path taken out.
struct Outcome {
  std::map<std::string, std::string> tree;
  std::string screen;
  std::string report;  // "" when the run ended normally
  int exit_status = 0;
  std::vector<std::string> calls;
};

struct RunChoice {
  const char* menu_keys;
  bool keep_backup;
  uint64_t failing_call = 0;  // 0 for none
};

Outcome RunTorvelOn(const testsupport::Database& db, const RunChoice& how, Workers& workers) {
  ScopedTempDir dir;
  db.WriteTo(dir);
  const std::string path = dir.DosPath();
  platform::ScreenModel screen;
  testsupport::PushTorvelOpening(screen, path);
  screen.PushKeys(how.menu_keys);
  screen.PushLine("");
  FaultFileSystem files(platform::HostFileSystem());
  files.FailCall(how.failing_call);
  TorvelRun run;
  run.workers = &workers;
  run.keep_backup = how.keep_backup;
  run.started = "2026-12-24 04:30:12";
  Outcome outcome;
  try {
    RunTorvel(run, screen, files);
  } catch (const platform::Failure& failure) {
    outcome.report = Replaced(failure.what(), path, "DIR\\");
  } catch (const platform::InputEnded&) {
    outcome.report = "input ended";
  }
  outcome.tree = Tree(dir.path());
  // The text of the backup set names the directory.
  for (auto& [name, bytes] : outcome.tree) {
    if (name.ends_with("rebuild.txt")) bytes = Replaced(bytes, path, "DIR\\");
  }
  outcome.screen = Replaced(screen.Text(), path, "DIR\\");
  outcome.exit_status = run.exit_status;
  for (const std::string& call : files.log()) {
    outcome.calls.push_back(Replaced(call, path, "DIR\\"));
  }
  return outcome;
}

void ExpectSame(const Outcome& sequential, const Outcome& threaded) {
  EXPECT_TRUE(sequential.tree == threaded.tree);
  EXPECT_EQ(sequential.screen, threaded.screen);
  EXPECT_EQ(sequential.report, threaded.report);
  EXPECT_EQ(sequential.exit_status, threaded.exit_status);
  EXPECT_EQ(sequential.calls, threaded.calls);
}

tools::PafDatabase Generated(tools::TextOrder order, uint64_t seed) {
  tools::LargeOptions options;
  options.individuals = 2500;
  options.marriages = 900;
  options.names = 4000;
  options.seed = seed;
  options.order = order;
  return tools::MakeLargeDatabase(options);
}

const char kPlain[] = "7";
const char kOptions135[] = "1222333357";
const char kOptions246[] = "2333444467";

TEST(ThreadedRebuildTest, SoundRunsLeaveTheSameBytesAndScreens) {
  struct Database {
    const char* name;
    testsupport::Database db;
  };
  const std::vector<Database> databases = {
      {"demo", tools::MakeDemoDatabase().Files()},
      {"random", Generated(tools::TextOrder::kRandom, 3).Files()},
      {"sorted", Generated(tools::TextOrder::kSorted, 4).Files()},
  };
  for (const Database& database : databases) {
    for (const char* keys : {kPlain, kOptions135, kOptions246}) {
      for (const bool keep_backup : {true, false}) {
        SCOPED_TRACE(std::string(database.name) + ", keys " + keys +
                     (keep_backup ? ", backup" : ", no backup"));
        const RunChoice how{keys, keep_backup};
        const Outcome sequential = RunTorvelOn(database.db, how, platform::SequentialWorkers());
        ASSERT_EQ("", sequential.report);
        ASSERT_EQ(0, sequential.exit_status);
        ASSERT_EQ(keep_backup, sequential.tree.count("torvel-backup") == 1);
        const Outcome threaded = RunTorvelOn(database.db, how, platform::MachineWorkers());
        ExpectSame(sequential, threaded);
      }
    }
  }
}

TEST(ThreadedRebuildTest, EachFailingCallEndsAsOnePieceAfterTheOther) {
  const testsupport::Database db = tools::MakeDemoDatabase().Files();
  for (const char* keys : {kPlain, kOptions135}) {
    for (const bool keep_backup : {true, false}) {
      SCOPED_TRACE(std::string("keys ") + keys + (keep_backup ? ", backup" : ", no backup"));
      const Outcome clean = RunTorvelOn(db, {keys, keep_backup}, platform::SequentialWorkers());
      for (uint64_t n = 1; n <= clean.calls.size(); ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + ": " + clean.calls[n - 1]);
        const RunChoice how{keys, keep_backup, n};
        const Outcome sequential = RunTorvelOn(db, how, platform::SequentialWorkers());
        const Outcome threaded = RunTorvelOn(db, how, platform::MachineWorkers());
        ExpectSame(sequential, threaded);
        if (HasFailure()) return;
      }
    }
  }
}

// What the disk holds after a power loss at call `n`, and the screen then.
struct AtPowerLoss {
  platform::DiskFiles disk;
  std::string screen;
  bool operator==(const AtPowerLoss&) const = default;
};

AtPowerLoss LosePowerAt(const platform::DiskFiles& old_disk, const char* menu_keys, uint64_t n,
                        platform::Loss loss, Workers& workers, uint64_t* calls = nullptr) {
  platform::CrashFileSystem files(old_disk);
  files.CrashAtCall(n, loss);
  platform::ScreenModel screen;
  testsupport::PushTorvelOpening(screen, "C:\\PAF");
  screen.PushKeys(menu_keys);
  screen.PushLine("");
  TorvelRun run;
  run.workers = &workers;
  try {
    RunTorvel(run, screen, files);
  } catch (const platform::PowerLoss&) {
    // The disk holds what it held at that moment.
  } catch (const platform::Failure&) {
    // An erase or a rename refused after the loss may end the run so.
    EXPECT_TRUE(files.crashed());
  }
  if (calls != nullptr) *calls = files.calls();
  return {files.Disk(), screen.Text()};
}

TEST(ThreadedRebuildTest, APowerLossAtEachCallLeavesWhatItLeavesOnePieceAfterTheOther) {
  const platform::DiskFiles old_disk = tools::MakeDemoDatabase().Files().Files();
  for (const char* keys : {kPlain, kOptions135}) {
    uint64_t calls = 0;
    LosePowerAt(old_disk, keys, 0, platform::Loss::kUnsyncedLost, platform::SequentialWorkers(),
                &calls);
    ASSERT_GT(calls, 20u);
    for (const platform::Loss loss :
         {platform::Loss::kUnsyncedLost, platform::Loss::kLastPageTorn}) {
      for (uint64_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string("keys ") + keys + ", power lost at call " + std::to_string(n));
        const AtPowerLoss sequential =
            LosePowerAt(old_disk, keys, n, loss, platform::SequentialWorkers());
        const AtPowerLoss threaded =
            LosePowerAt(old_disk, keys, n, loss, platform::MachineWorkers());
        ASSERT_TRUE(sequential == threaded) << threaded.screen;
      }
    }
  }
}

}  // namespace
}  // namespace torvel
