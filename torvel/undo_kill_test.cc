// The real torvel --undo killed with SIGKILL at many moments: once TORVEL
// has been started on the directory again, it holds the rebuilt database or
// the restored one, byte for byte, and no file of an unfinished commit; a
// rebuilt one still has its whole backup set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"

namespace torvel {
namespace {

using platform::ScopedTempDir;
using testsupport::Database;
using Clock = std::chrono::steady_clock;

// Title, Ctrl-P, the current directory, '7' at the menu, Enter at the end.
const char kRebuildKeys[] = "\n\020C:\n7\n\n";
// Y at "Restore? [Y/N]", Enter at the end.
const char kUndoKeys[] = "Y\n";
// The data path, then Q at the menu: the start that recovers.
const char kRestartKeys[] = "\n\020C:\nQ\n";

struct Ended {
  int status = 0;
  Clock::duration took{};
  std::string output;
};

// Runs torvel with `arguments` in `dir`, `keys` on its standard input, and
// SIGKILL after `kill_after` unless that is zero. Its output goes through
// a file beside the directory.
Ended RunTorvel(const std::string& dir, const std::vector<std::string>& arguments,
                const std::string& keys, Clock::duration kill_after = {}) {
  const std::string output_file = dir.substr(0, dir.size() - 1) + ".out";
  std::vector<const char*> argv = {TORVEL_BINARY};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe failed");
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || chdir(dir.c_str()) != 0 || dup2(input[0], 0) < 0 ||
        dup2(out, 1) < 0 || dup2(null, 2) < 0) {
      _exit(126);
    }
    close(input[0]);
    close(input[1]);
    execv(TORVEL_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(input[0]);
  // Far smaller than a pipe's buffer: it all goes in at once.
  const ssize_t written = write(input[1], keys.data(), keys.size());
  close(input[1]);
  EXPECT_EQ(static_cast<ssize_t>(keys.size()), written);
  if (kill_after != Clock::duration{}) {
    std::this_thread::sleep_until(start + kill_after);
    kill(pid, SIGKILL);
  }
  Ended ended;
  waitpid(pid, &ended.status, 0);
  ended.took = Clock::now() - start;
  ended.output = platform::ReadHostFile(output_file);
  std::filesystem::remove(output_file);
  return ended;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    entries.insert(entry.path().filename().string());
  }
  return entries;
}

// The whole sets of `dir` (those that hold their rebuild.txt).
std::vector<std::string> Sets(const std::string& dir) {
  std::vector<std::string> sets;
  if (!std::filesystem::exists(dir + "torvel-backup")) return sets;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "torvel-backup")) {
    if (std::filesystem::exists(entry.path() / "rebuild.txt")) {
      sets.push_back(entry.path().filename().string());
    }
  }
  return sets;
}

TEST(UndoKillTest, AKilledUndoLeavesTheRebuiltOrTheRestoredDatabase) {
  signal(SIGPIPE, SIG_IGN);
  tools::LargeOptions options;
  options.individuals = 20000;
  options.marriages = 8000;
  options.names = 20000;
  options.seed = 11;
  const Database old_db(tools::MakeLargeDatabase(options).Files());

  // The rebuilt directory, with its backup set, that every trial starts from.
  ScopedTempDir rebuilt_dir;
  old_db.WriteTo(rebuilt_dir);
  const Ended rebuild = RunTorvel(rebuilt_dir.path(), {}, kRebuildKeys);
  ASSERT_TRUE(WIFEXITED(rebuild.status) && WEXITSTATUS(rebuild.status) == 0) << rebuild.output;
  const Database new_db = Database::ReadFrom(rebuilt_dir);
  ASSERT_NE(new_db, old_db);
  ASSERT_EQ(Sets(rebuilt_dir.path()).size(), 1u);
  const Ended list = RunTorvel(rebuilt_dir.path(), {"--list"}, "");
  EXPECT_TRUE(WIFEXITED(list.status) && WEXITSTATUS(list.status) == 0);
  EXPECT_TRUE(Contains(list.output, "Backup sets in ./torvel-backup, the most recent last:\n\n" +
                                        Sets(rebuilt_dir.path())[0] + "\n  TORVEL rebuild of "))
      << list.output;
  const Ended no_list = RunTorvel(rebuilt_dir.path(), {"--list", "nosuch"}, "");
  EXPECT_TRUE(WIFEXITED(no_list.status) && WEXITSTATUS(no_list.status) == 2);
  auto fresh_copy = [&](const ScopedTempDir& dir) {
    std::filesystem::copy(rebuilt_dir.path(), dir.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  };

  Clock::duration run_time{};
  for (int i = 0; i < 2; ++i) {
    ScopedTempDir dir;
    fresh_copy(dir);
    const Ended undo = RunTorvel(dir.path(), {"--undo"}, kUndoKeys);
    ASSERT_TRUE(WIFEXITED(undo.status) && WEXITSTATUS(undo.status) == 0) << undo.output;
    ASSERT_EQ(Database::ReadFrom(dir), old_db);
    ASSERT_TRUE(Sets(dir.path()).empty());
    run_time = std::max(run_time, undo.took);
  }
  std::printf("An uninterrupted undo takes %.1f ms\n",
              std::chrono::duration<double, std::milli>(run_time).count());

  constexpr int kKills = 80;
  const std::set<std::string> paf_files = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "torvel-backup"};
  std::map<std::string, int> counts;
  for (int i = 0; i < kKills; ++i) {
    // From 0 to 120% of an undo, so that some kills come after its end.
    const auto delay = std::chrono::duration_cast<Clock::duration>(run_time * 1.2 * i / kKills) +
                       std::chrono::microseconds(50);
    const std::string context = "SIGKILL after " + std::to_string(delay.count() / 1000) + " us";
    ScopedTempDir dir;
    fresh_copy(dir);
    const Ended undo = RunTorvel(dir.path(), {"--undo"}, kUndoKeys, delay);
    const bool killed = WIFSIGNALED(undo.status) && WTERMSIG(undo.status) == SIGKILL;
    const Ended restart = RunTorvel(dir.path(), {}, kRestartKeys);
    EXPECT_TRUE(WIFEXITED(restart.status) && WEXITSTATUS(restart.status) == 0) << context;
    std::set<std::string> entries = Entries(dir.path());
    entries.insert("torvel-backup");  // gone with its last set
    EXPECT_EQ(entries, paf_files) << context << ": a file left after the restart";
    const Database after = Database::ReadFrom(dir);
    const bool restored = after == old_db;
    const bool rebuilt = after == new_db;
    EXPECT_TRUE(restored || rebuilt) << context << ": neither the rebuilt nor the restored files";
    const std::vector<std::string> sets = Sets(dir.path());
    if (std::filesystem::exists(dir.path() + "torvel-backup")) {
      EXPECT_EQ(Entries(dir.path() + "torvel-backup"),
                std::set<std::string>(sets.begin(), sets.end()))
          << context << ": a set that is not whole was left";
    }
    if (rebuilt) {
      ASSERT_EQ(sets.size(), 1u) << context << ": the set went, but the files are not back";
      EXPECT_EQ(Database::ReadFrom(dir.path() + "torvel-backup/" + sets[0] + "/"), old_db)
          << context;
    }
    std::string outcome = restored ? "restored" : rebuilt ? "rebuilt, set whole" : "neither";
    if (!killed) {
      outcome += ": the undo had ended before the kill";
    } else if (Contains(restart.output, "An interrupted undo was completed")) {
      outcome += ": killed while replacing, the restart completed the undo";
    } else if (Contains(restart.output, "An interrupted rebuild was completed")) {
      outcome += ": killed while replacing, the restart completed it";
    } else if (Contains(restart.output, "An interrupted rebuild was undone")) {
      outcome += ": killed with new files begun, the restart removed them";
    } else if (restored && !sets.empty()) {
      outcome += ": killed after the replace, before the set was removed";
    } else if (restored) {
      outcome += ": killed after the replace, once the set was removed or while it was";
    } else {
      outcome += ": killed with nothing changed on the disk";
    }
    ++counts[outcome];
  }
  std::string table =
      "SIGKILL during an undo, then a restart: " + std::to_string(kKills) + " runs, by outcome:\n";
  for (const auto& [outcome, count] : counts) {
    table += "  " + std::to_string(count) + "  " + outcome + "\n";
  }
  std::printf("%s\n", table.c_str());
}

}  // namespace
}  // namespace torvel
