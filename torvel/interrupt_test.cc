// The real torvel, signalled at many moments of a rebuild of a large
// database: the directory must hold the old database or the new one, whole,
// and never a name2.tmp.
//
// The rule checked: an ending signal that comes once the rebuild has begun
// waits until name2.tmp has taken the place of NAME2.DAT, so a run that was
// seen walking the records always leaves the new database; a signal before
// that leaves the old one untouched.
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
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"

namespace torvel {
namespace {

using platform::ReadHostFile;
using platform::ScopedTempDir;
using testsupport::Database;
using Clock = std::chrono::steady_clock;

// Title, Ctrl-P, the current directory as the data path, '7' at the menu,
// Enter at the exit prompt.
const char kInput[] = "\n\020C:\n7\n\n";

// The files of `dir`; the folder of backup sets has tests of its own.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() != "torvel-backup")
      entries.insert(entry.path().filename().string());
  }
  return entries;
}

const std::set<std::string> kPafFiles = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// One run of torvel in `dir` with piped input; `signal_number` (0 for none)
// is sent `delay` after the start, or as soon as the progress screen is out
// when `at_progress` is set.
struct Trial {
  int status = 0;
  bool walking_at_signal = false;  // the progress screen was out before the signal
  std::string output;              // standard output at the end
  Clock::duration took{};
};

Trial RunSignalled(const std::string& dir, const std::string& output_file, int signal_number,
                   Clock::duration delay, bool at_progress = false,
                   const std::string& keys = kInput) {
  int input[2];
  if (pipe(input) != 0) throw std::runtime_error("pipe failed");
  const Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || chdir(dir.c_str()) != 0 || dup2(input[0], 0) < 0 ||
        dup2(out, 1) < 0 || dup2(null, 2) < 0) {
      _exit(126);
    }
    close(input[0]);
    close(input[1]);
    execl(TORVEL_BINARY, TORVEL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  // The input is far smaller than a pipe's buffer: it all goes in at once.
  ssize_t written = write(input[1], keys.data(), keys.size());
  close(input[1]);
  EXPECT_EQ(static_cast<ssize_t>(keys.size()), written);

  Trial trial;
  int status = 0;
  auto reaped = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
  bool done = false;
  if (signal_number != 0) {
    if (at_progress) {
      const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
      while (!(done = reaped()) && !Contains(ReadHostFile(output_file), "STANDBY") &&
             Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    } else {
      std::this_thread::sleep_until(start + delay);
    }
    if (!done) {
      trial.walking_at_signal = Contains(ReadHostFile(output_file), "STANDBY");
      kill(pid, signal_number);
    }
  }
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
  while (!done && !(done = reaped())) {
    if (Clock::now() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "torvel did not end within a minute";
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  trial.took = Clock::now() - start;
  trial.status = status;
  trial.output = ReadHostFile(output_file);
  return trial;
}

class InterruptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SIGPIPE from a child gone early must not end the test.
    signal(SIGPIPE, SIG_IGN);
    tools::LargeOptions options;
    options.individuals = 20000;
    options.marriages = 8000;
    options.names = 20000;
    options.seed = 7;
    tools::PafDatabase db = tools::MakeLargeDatabase(options);
    old_db_ = new Database(db.Files());

    // Two uninterrupted runs: the new database, and how long a run takes.
    for (int i = 0; i < 2; ++i) {
      ScopedTempDir dir, out;
      old_db_->WriteTo(dir.path());
      Trial trial = RunSignalled(dir.path(), out.path() + "stdout", 0, {});
      ASSERT_TRUE(WIFEXITED(trial.status) && WEXITSTATUS(trial.status) == 0) << trial.status;
      ASSERT_TRUE(Contains(trial.output, "FINISHED"));
      ASSERT_EQ(kPafFiles, Entries(dir.path()));
      Database rebuilt = Database::ReadFrom(dir.path());
      if (new_db_ != nullptr) {
        ASSERT_EQ(*new_db_, rebuilt);
      }
      delete new_db_;
      new_db_ = new Database(rebuilt);
      run_time_ = std::max(run_time_, trial.took);
    }
    ASSERT_NE(old_db_->names, new_db_->names);
    ASSERT_NE(old_db_->individuals, new_db_->individuals);
    ready_ = true;
    std::printf("An uninterrupted run takes %.1f ms\n",
                std::chrono::duration<double, std::milli>(run_time_).count());
  }
  static void TearDownTestSuite() {
    delete old_db_;
    delete new_db_;
  }

  // Signals runs at `kDelays` moments spread over a run, and a few as soon
  // as the progress screen is out; checks each and prints the counts.
  void SignalRuns(int signal_number, const char* name) {
    ASSERT_TRUE(ready_);
    constexpr int kDelays = 30;
    constexpr int kAtProgress = 5;
    std::map<std::string, int> counts;
    for (int i = 0; i < kDelays + kAtProgress; ++i) {
      const bool at_progress = i >= kDelays;
      // From 0 to 110% of a run, so that some signals come after the end,
      // closer together early on, where the rebuild begins.
      const double part = static_cast<double>(i) / kDelays;
      const auto delay = std::chrono::duration_cast<Clock::duration>(run_time_ * 1.1 * part * part);
      const std::string context =
          std::string(name) + (at_progress
                                   ? " at the progress screen"
                                   : " after " + std::to_string(delay.count() / 1000) + " us");
      ScopedTempDir dir, out;
      old_db_->WriteTo(dir.path());
      Trial trial =
          RunSignalled(dir.path(), out.path() + "stdout", signal_number, delay, at_progress);

      const bool killed = WIFSIGNALED(trial.status) && WTERMSIG(trial.status) == signal_number;
      const bool ended = WIFEXITED(trial.status) && WEXITSTATUS(trial.status) == 0;
      EXPECT_TRUE(killed || ended) << context << ": status " << trial.status;
      EXPECT_EQ(kPafFiles, Entries(dir.path())) << context << ": a file left beside the database";
      const Database after = Database::ReadFrom(dir.path());
      const bool is_old = after == *old_db_;
      const bool is_new = after == *new_db_;
      EXPECT_TRUE(is_old || is_new) << context << ": neither the old nor the new database";
      if (trial.walking_at_signal) {
        EXPECT_TRUE(is_new) << context << ": signalled while walking, but not rebuilt";
      }
      // A signal held by the rebuild is told of in a line, when the rebuild
      // is over, with the state it leaves.
      const bool told_rebuilt =
          Contains(trial.output, "Interrupted after the rebuild: your files are rebuilt.");
      const bool told_unchanged = Contains(trial.output, "Interrupted: your files are unchanged.");
      if (told_rebuilt || told_unchanged) {
        EXPECT_TRUE(killed) << context;
        EXPECT_EQ(is_new, told_rebuilt) << context;
      }
      if (ended) {
        EXPECT_TRUE(is_new) << context;
      }

      std::string outcome;
      if (is_old) {
        outcome = "old: signalled before the rebuild began";
      } else if (!is_new) {
        outcome = "a mix of old and new";
      } else if (ended) {
        outcome = "new: the run ended before the signal";
      } else if (told_rebuilt) {
        outcome = "new: signalled during the rebuild, held until it was done, and told so";
      } else if (trial.walking_at_signal && !Contains(trial.output, "FINISHED")) {
        // The report never reached the output: the program died where the
        // hold ended, right after the rename.
        outcome = "new: signalled during the rebuild, held until NAME2.DAT was replaced";
      } else {
        outcome = "new: signalled at another moment (hold begun or rename done)";
      }
      ++counts[outcome];
    }
    std::string table =
        std::string(name) + ": " + std::to_string(kDelays + kAtProgress) + " runs, by outcome:\n";
    for (const auto& [outcome, count] : counts) {
      table += "  " + std::to_string(count) + "  " + outcome + "\n";
    }
    std::printf("%s\n", table.c_str());
  }

  static Database* old_db_;
  static Database* new_db_;
  static Clock::duration run_time_;
  static bool ready_;
};

Database* InterruptTest::old_db_ = nullptr;
Database* InterruptTest::new_db_ = nullptr;
Clock::duration InterruptTest::run_time_{};
bool InterruptTest::ready_ = false;

// SIGKILL cannot be held: it may come in the middle of writing the new
// files or of replacing the old ones. The next start (the data path, then Q
// at the menu) completes or undoes what it cut short.
TEST_F(InterruptTest, SigkillAndARestartLeaveTheOldOrTheNewDatabase) {
  ASSERT_TRUE(ready_);
  constexpr int kKills = 64;
  constexpr int kLateKills = 32;
  std::map<std::string, int> counts;
  for (int i = 0; i < kKills + kLateKills; ++i) {
    // Evenly over 0 to 110% of a run, then as many again over its last 40%,
    // where the new files are written and replace the old ones.
    const double part = i < kKills ? 1.1 * i / kKills : 0.7 + 0.4 * (i - kKills) / kLateKills;
    const auto delay = std::chrono::duration_cast<Clock::duration>(run_time_ * part);
    const std::string context = "SIGKILL after " + std::to_string(delay.count() / 1000) + " us";
    ScopedTempDir dir, out;
    old_db_->WriteTo(dir.path());
    const Trial trial = RunSignalled(dir.path(), out.path() + "stdout", SIGKILL, delay);
    const bool killed = WIFSIGNALED(trial.status) && WTERMSIG(trial.status) == SIGKILL;
    const bool left_files = Entries(dir.path()) != kPafFiles;
    const Database at_kill = Database::ReadFrom(dir.path());
    const bool mixed_at_kill = !(at_kill == *old_db_) && !(at_kill == *new_db_);

    const Trial restart =
        RunSignalled(dir.path(), out.path() + "restart", 0, {}, false, "\n\020C:\nQ\n");
    EXPECT_TRUE(WIFEXITED(restart.status) && WEXITSTATUS(restart.status) == 0)
        << context << ": the restart ended with status " << restart.status;
    EXPECT_EQ(kPafFiles, Entries(dir.path())) << context << ": a file left after the restart";
    const Database after = Database::ReadFrom(dir.path());
    const bool is_old = after == *old_db_;
    const bool is_new = after == *new_db_;
    EXPECT_TRUE(is_old || is_new) << context << ": neither the old nor the new database";
    const bool completed =
        Contains(restart.output, "An interrupted rebuild was completed: your files are rebuilt.");
    const bool undone =
        Contains(restart.output, "An interrupted rebuild was undone: your files are as they were.");
    if (mixed_at_kill) {
      EXPECT_TRUE(completed) << context;
    }

    std::string outcome = is_old ? "old" : is_new ? "new" : "neither old nor new";
    if (!killed) {
      outcome += ": the run had ended before the kill";
    } else if (completed) {
      outcome += std::string(": killed while replacing") + (mixed_at_kill ? " (files mixed)" : "") +
                 ", the restart completed the rebuild";
    } else if (undone) {
      outcome += ": killed with new files begun, the restart removed them";
    } else {
      outcome += left_files ? ": files left that the restart did not report"
                            : ": killed with nothing on the disk changed";
    }
    ++counts[outcome];
  }
  std::string table =
      "SIGKILL, then a restart: " + std::to_string(kKills + kLateKills) + " runs, by outcome:\n";
  for (const auto& [outcome, count] : counts) {
    table += "  " + std::to_string(count) + "  " + outcome + "\n";
  }
  std::printf("%s\n", table.c_str());
}

TEST_F(InterruptTest, SigintLeavesTheOldOrTheNewDatabase) { SignalRuns(SIGINT, "SIGINT"); }

TEST_F(InterruptTest, SigtermLeavesTheOldOrTheNewDatabase) { SignalRuns(SIGTERM, "SIGTERM"); }

}  // namespace
}  // namespace torvel
