// A power loss at every file call of a rebuild, of a rebuild that keeps its
// backup set, and of an undo from such a set; then TORVEL started again on
// what the disk held (and, for some, a second power loss during that start,
// then a third start). Of the folder changes that were not synced when the
// power went, each may have reached the disk or not, in any combination.
// Afterwards the directory must hold the database of before the run or the
// one the run makes, byte for byte; every backup set in it must be whole,
// and every set of that state must be there; and nothing else may be left.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "paf/backup_sets.h"
#include "platform/crash_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"
#include "torvel/driver.h"
#include "torvel/undo.h"

namespace torvel {
namespace {

using platform::CrashFileSystem;
using platform::DiskFiles;
using platform::Loss;
using platform::ScreenModel;
using testsupport::Database;

const char kCrashPath[] = "C:\\PAF";
const char kStarted[] = "2026-12-24 04:30:12";
// The set a rebuild keeps beside three sets of earlier versions.
const char kSet[] = "20261224-043012Z-1";

// The database with three sets of earlier rebuilds beside it, the most
// recent last: a rebuild that keeps one more removes the oldest.
DiskFiles WithEarlierSets(const DiskFiles& db) {
  DiskFiles disk = db;
  disk["torvel-backup/"] = "";
  for (const char* set : {"20240101-000000", "20250101-000000", "20260101-000000"}) {
    const std::string folder = std::string("torvel-backup/") + set + "/";
    disk[folder] = "";
    for (const auto& [name, bytes] : db) disk[folder + name] = bytes + set;
    disk[folder + paf::kBackupTextName] = std::string("TORVEL rebuild of ") + set + "\n";
  }
  return disk;
}

// Runs `run` on `files` until it ends or the power goes.
void UntilPowerLoss(CrashFileSystem& files, const std::function<void(CrashFileSystem&)>& run) {
  try {
    run(files);
  } catch (const platform::PowerLoss&) {
    // The disk holds what it held at that moment.
  } catch (const platform::Failure&) {
    // After the power loss an erase or a rename that reports failure, so
    // that destructors unwind quietly, may end the run this way.
    if (!files.crashed()) throw;
  }
}

// TORVEL with `menu_keys`, keeping a backup set when `keep_backup`.
std::function<void(CrashFileSystem&)> Rebuild(std::string menu_keys, bool keep_backup) {
  return [menu_keys, keep_backup](CrashFileSystem& files) {
    testsupport::TorvelRunOptions options;
    options.menu_keys = menu_keys;
    options.keep_backup = keep_backup;
    options.started = kStarted;
    const testsupport::TorvelOutcome run = testsupport::RunTorvel(files, kCrashPath, options);
    // After the power loss an erase or a rename that reports failure, so
    // that destructors unwind quietly, may end the run with a report.
    EXPECT_TRUE(run.error.empty() || files.crashed()) << run.error;
  };
}

// torvel --undo of the most recent set, answered Y.
void Undo(CrashFileSystem& files) {
  ScreenModel screen;
  screen.PushKeys("Y");
  screen.PushLine("");
  TorvelRun run;
  run.DataPath = std::string(kCrashPath) + "\\";
  RunUndo(run, "", screen, files);
}

// A start of TORVEL on `disk` that quits at the menu, the power going at
// call `crash_at` (0 never); the file system it leaves.
std::unique_ptr<CrashFileSystem> Restart(const DiskFiles& disk, uint64_t crash_at, Loss loss) {
  auto files = std::make_unique<CrashFileSystem>(disk);
  files->CrashAtCall(crash_at, loss);
  UntilPowerLoss(*files, Rebuild("Q", false));
  return files;
}

// What a disk holds, sorted out.
struct Contents {
  DiskFiles paf;                          // the three PAF files
  std::map<std::string, DiskFiles> sets;  // each set's files, by the set's name
  std::vector<std::string> others;        // anything else but the folder of sets
};

Contents SortOut(const DiskFiles& disk) {
  const std::string folder = std::string(paf::kBackupFolderName) + "/";
  Contents contents;
  for (const auto& [path, bytes] : disk) {
    if (path == "INDIV2.DAT" || path == "MARR2.DAT" || path == "NAME2.DAT") {
      contents.paf[path] = bytes;
    } else if (path.rfind(folder, 0) == 0 && path.size() > folder.size()) {
      const std::string rest = path.substr(folder.size());
      const std::size_t slash = rest.find('/');
      if (slash == std::string::npos || !paf::IsBackupSetName(rest.substr(0, slash))) {
        contents.others.push_back(path);
        continue;
      }
      DiskFiles& set = contents.sets[rest.substr(0, slash)];
      if (slash + 1 < rest.size()) set[rest.substr(slash + 1)] = bytes;
    } else if (path != folder) {
      contents.others.push_back(path);
    }
  }
  return contents;
}

// "before" or "after" as `disk` holds the database of `before` or of
// `after` with their sets; otherwise what is wrong.
std::string Judge(const DiskFiles& disk, const Contents& before, const Contents& after) {
  const Contents found = SortOut(disk);
  const bool is_before = found.paf == before.paf;
  if (!is_before && found.paf != after.paf) return "neither: the PAF files are mixed or damaged";
  if (!found.others.empty()) return "left behind: " + found.others.front();
  for (const auto& set : found.sets) {
    const std::string& name = set.first;
    const DiskFiles& files = set.second;
    const auto whole = [&](const Contents& state) {
      return state.sets.count(name) != 0 && state.sets.at(name) == files;
    };
    if (whole(before) || whole(after)) continue;
    if (before.sets.count(name) == 0 && after.sets.count(name) == 0) {
      return "set " + name + " was never kept";
    }
    // What differs from the set as the run kept it.
    const DiskFiles& kept = (after.sets.count(name) ? after : before).sets.at(name);
    std::string differs;
    for (const auto& [file, bytes] : kept) {
      if (files.count(file) == 0 || files.at(file) != bytes) differs += " " + file;
    }
    return "set " + name + " is not whole:" + differs;
  }
  const Contents& state = is_before ? before : after;
  for (const auto& set : state.sets) {
    if (found.sets.count(set.first) == 0) return "set " + set.first + " is missing";
  }
  return is_before ? "before" : "after";
}

// The masks of the unsynced changes that reach the disk, bit i for change
// i of `count`: every combination of a few; of more, none, all, each one
// alone and each one lost alone.
uint64_t AllOf(std::size_t count) {
  return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

std::vector<uint64_t> ChangesThatReachTheDisk(std::size_t count) {
  constexpr std::size_t kEveryCombination = 8;
  const uint64_t all = AllOf(count);
  std::vector<uint64_t> masks;
  if (count <= kEveryCombination) {
    for (uint64_t mask = 0; mask <= all; ++mask) masks.push_back(mask);
    return masks;
  }
  masks = {0, all};
  for (std::size_t i = 0; i < count && i < 64; ++i) {
    masks.push_back(uint64_t{1} << i);
    masks.push_back(all & ~(uint64_t{1} << i));
  }
  return masks;
}

// The changes of `mask` that reached the disk, for a failure's message.
std::string Reached(const CrashFileSystem& files, uint64_t mask) {
  const std::vector<std::string> changes = files.UnsyncedChanges();
  std::string reached = "of the unsynced changes [";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    reached += (i > 0 ? ", " : "") + changes[i];
  }
  reached += "] these reached the disk: [";
  bool first = true;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (((mask >> i) & 1) == 0) continue;
    reached += (first ? "" : ", ") + changes[i];
    first = false;
  }
  return reached + "]";
}

struct Scenario {
  const char* what;
  DiskFiles start;
  std::function<void(CrashFileSystem&)> run;
  bool links = true;
};

void ExpectEveryLossLeavesBeforeOrAfter(const Scenario& scenario) {
  SCOPED_TRACE(scenario.what);
  CrashFileSystem clean(scenario.start);
  clean.set_links(scenario.links);
  UntilPowerLoss(clean, scenario.run);
  ASSERT_FALSE(clean.crashed());
  const DiskFiles end = clean.Disk();
  const Contents before = SortOut(scenario.start);
  const Contents after = SortOut(end);
  ASSERT_NE(before.paf, after.paf);
  ASSERT_EQ("before", Judge(scenario.start, before, after));
  ASSERT_EQ("after", Judge(end, before, after));
  const uint64_t calls = clean.calls();

  std::map<std::string, int> counts;
  for (Loss loss : {Loss::kUnsyncedLost, Loss::kLastPageTorn}) {
    const std::string loss_name =
        loss == Loss::kUnsyncedLost ? "unsynced writes lost" : "last page torn";
    for (uint64_t n = 1; n <= calls; ++n) {
      CrashFileSystem files(scenario.start);
      files.set_links(scenario.links);
      files.CrashAtCall(n, loss);
      UntilPowerLoss(files, scenario.run);
      ASSERT_TRUE(files.crashed()) << loss_name << ", power lost at call " << n;
      const std::vector<uint64_t> masks =
          loss == Loss::kUnsyncedLost ? ChangesThatReachTheDisk(files.UnsyncedChanges().size())
                                      : std::vector<uint64_t>{0};
      for (const uint64_t mask : masks) {
        const std::string context =
            loss_name + ", power lost at call " + std::to_string(n) + "; " + Reached(files, mask);
        const DiskFiles at_loss = files.Disk(mask);
        const std::unique_ptr<CrashFileSystem> restart = Restart(at_loss, 0, loss);
        const DiskFiles restarted = restart->Disk();
        const std::string judged = Judge(restarted, before, after);
        EXPECT_TRUE(judged == "before" || judged == "after") << context << ": " << judged;
        ++counts[loss_name + ": " + judged];
        // A second loss during the start, at each of its calls, where the
        // start has work to do, for every seventh call of the run and where
        // none or all of the unsynced changes reached the disk.
        const bool some_changes = mask != 0 && mask != AllOf(files.UnsyncedChanges().size());
        if (restarted == at_loss || (n % 7 != 0 && some_changes)) continue;
        for (uint64_t m = 1; m <= restart->calls(); ++m) {
          const std::unique_ptr<CrashFileSystem> second = Restart(at_loss, m, loss);
          const std::vector<uint64_t> second_masks =
              loss == Loss::kUnsyncedLost
                  ? ChangesThatReachTheDisk(second->UnsyncedChanges().size())
                  : std::vector<uint64_t>{0};
          for (const uint64_t second_mask : second_masks) {
            const std::string twice =
                Judge(Restart(second->Disk(second_mask), 0, loss)->Disk(), before, after);
            EXPECT_EQ(judged, twice) << context << "; again at call " << m << " of the next start, "
                                     << Reached(*second, second_mask);
            ++counts[loss_name + ", and again during the next start: " + twice];
          }
        }
      }
    }
  }
  std::string table = std::string("Power loss, ") + scenario.what + ": " + std::to_string(calls) +
                      " calls in a clean run; after the next start\n";
  for (const auto& [outcome, count] : counts) {
    char line[16];
    std::snprintf(line, sizeof line, "  %6d  ", count);
    table += line + outcome + "\n";
  }
  std::printf("%s\n", table.c_str());
}

TEST(PowerLossTest, ARebuildLeavesTheOldOrTheNewDatabase) {
  const DiskFiles db = testsupport::EveryRebuildChangesDatabase().Files();
  ExpectEveryLossLeavesBeforeOrAfter({"plain rebuild", db, Rebuild("7", false)});
  ExpectEveryLossLeavesBeforeOrAfter({"options 1, 3 and 5", db,
                                      Rebuild("1222"
                                              "3333"
                                              "5"
                                              "7",
                                              false)});
}

// Where hard links fail (FAT and exFAT, some network shares) the set is
// copied: the copies must be on the disk before the commit.
TEST(PowerLossTest, ARebuildThatKeepsASetLeavesEverySetWhole) {
  const DiskFiles disk = WithEarlierSets(testsupport::EveryRebuildChangesDatabase().Files());
  ExpectEveryLossLeavesBeforeOrAfter(
      {"rebuild keeping a set of copies", disk, Rebuild("7", true), /*links=*/false});
  ExpectEveryLossLeavesBeforeOrAfter(
      {"rebuild keeping a set of links", disk, Rebuild("7", true), /*links=*/true});
}

TEST(PowerLossTest, AnUndoFromACopiedSetLeavesTheOneDatabaseOrTheOther) {
  CrashFileSystem rebuilt(WithEarlierSets(testsupport::EveryRebuildChangesDatabase().Files()));
  rebuilt.set_links(false);
  Rebuild("7", true)(rebuilt);
  const DiskFiles start = rebuilt.Disk();
  ASSERT_EQ(1u, start.count(std::string("torvel-backup/") + kSet + "/rebuild.txt"));
  ExpectEveryLossLeavesBeforeOrAfter({"undo from a set of copies", start, Undo, false});
}

}  // namespace
}  // namespace torvel
