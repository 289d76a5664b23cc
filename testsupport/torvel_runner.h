// TORVEL run as the tests run it: a database in a fresh directory, the keys
// of the opening and the menu, the options of the command line, and what the
// run left behind.
//
//   testsupport::TorvelRunOptions options;
//   options.menu_keys = "57";  // "USA" into level four
//   const testsupport::TorvelOutcome rebuilt = testsupport::RunTorvel(db, options);
//   EXPECT_EQ("", rebuilt.error);
//   EXPECT_EQ(expected_names, rebuilt.database().names);
#ifndef TESTSUPPORT_TORVEL_RUNNER_H_
#define TESTSUPPORT_TORVEL_RUNNER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace testsupport {

// What the user types and chooses.
struct TorvelRunOptions {
  // The keys at the options menu; "7" starts a plain rebuild, "Q" quits.
  std::string menu_keys = "7";
  // How many times the opening's keys (Enter, Ctrl-P, the data path) are
  // typed: a data path without INDIV2.DAT brings the opening back.
  int openings = 1;
  // false as with --no-backup.
  bool keep_backup = true;
  // As with --preview FILE: the host path of the list of changes; "" for a
  // rebuild.
  std::string preview_file;
  // As with --apply FILE: the text of the change list, which shows as
  // "changes.tsv"; none for a rebuild without one. A list that is refused
  // gives the refusals as the outcome's error, and the run does not start.
  std::optional<std::string> apply_list;
  // The file call that fails, counted from 1 as platform::FaultFileSystem
  // counts them; 0 for none.
  uint64_t failing_call = 0;
  // When the run began, as local time and as UTC: the date of its backup
  // set, and its name (20261224-043012Z-1 for the first set).
  std::string started = "2026-12-24 04:30:12";
};

// What a run left behind. The data directory shows as "DIR\" wherever the
// program names it, and as "DIR/" where a host path of it appears.
struct TorvelOutcome {
  // Every file below the data directory by its path there, a folder as its
  // path and '/' with no bytes: "NAME2.DAT", "torvel-backup/",
  // "torvel-backup/20261224-043012/NAME2.DAT".
  DirectoryFiles files;
  std::string screen;                   // the last screen
  std::vector<std::string> screens;     // the screen at each key or line read
  std::string error;                    // the run-time error report; "" when none
  bool input_ended = false;             // the keys ran out while the program waited
  int exit_status = 0;                  // as the program ends with, a run-time error aside
  std::vector<std::string> file_calls;  // every file call, as FaultFileSystem logs them
  std::string failed_call;              // the one that failed; "" when none did
  std::string changes;                  // the list of a preview; "" when none was written

  // The three PAF files of `files`; a missing one is empty.
  Database database() const;
  // Row `row` (1 to 25) of the last screen, without trailing blanks.
  std::string Row(int row) const;
};

// Runs TORVEL from its first screen to its exit prompt on a fresh directory
// that holds `db`, which goes when the run is done.
TorvelOutcome RunTorvel(const Database& db, const TorvelRunOptions& options = {});
// The same on host directory `dir` as it stands (another run's files, say).
TorvelOutcome RunTorvel(const platform::ScopedTempDir& dir, const TorvelRunOptions& options = {});
// The same through `files` (such as a platform::CrashFileSystem) on the
// data path `dos_path`; `files` holds what the run left, and the outcome's
// `files` stays empty.
TorvelOutcome RunTorvel(platform::FileSystem& files, const std::string& dos_path,
                        const TorvelRunOptions& options = {});

// Every file below host directory `dir` (a path ending in '/') as
// TorvelOutcome::files lists them.
DirectoryFiles ReadDirectoryTree(const std::string& dir);

}  // namespace testsupport

#endif  // TESTSUPPORT_TORVEL_RUNNER_H_
