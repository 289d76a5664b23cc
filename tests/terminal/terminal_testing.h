// The pieces that the terminal tests share: key scripts that drive both the
// in-process screen model and a program in tmux, the model run that gives the
// screen at every read, and the run in tmux that must show those screens.
#ifndef TESTS_TERMINAL_TERMINAL_TESTING_H_
#define TESTS_TERMINAL_TERMINAL_TESTING_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing.h"
#include "tests/terminal/tmux_session.h"

namespace terminal_test {

// A row as the terminal shows it: `text` from `column` on, trailing blanks gone.
inline std::string At(int column, const std::string& text) {
  std::string row = std::string(static_cast<std::size_t>(column - 1), ' ') + text;
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// `row` with `text` from `column` on.
inline std::string Then(std::string row, int column, const std::string& text) {
  row.resize(static_cast<std::size_t>(column - 1), ' ');
  return row + text;
}

inline int EndOf(int column, const std::string& text) {
  return column + static_cast<int>(text.size());
}

// The size of a tmux window, as a test parameter.
struct WindowSize {
  int columns;
  int rows;
};
inline void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}
inline std::string WindowSizeName(const ::testing::TestParamInfo<WindowSize>& info) {
  return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
}

enum class Program { kTorvel, kSkelda };

const char* ProgramPath(Program program);
const char* ProgramName(Program program);

// One key of a script: the key the program reads, and how tmux types it
// (empty: derived from the key).
struct ScriptKey {
  int key = 0;
  std::string tmux_name;
};

class Script {
 public:
  // Each byte is one key; '\n' is Enter.
  Script& Type(std::string_view text);
  Script& Line(std::string_view text) { return Type(text).Key('\n'); }
  Script& Key(int key, std::string tmux_name = "");
  Script& Append(const std::vector<ScriptKey>& keys);
  // Names the position of the next key, for ScreenAt.
  Script& Mark(const std::string& name);
  std::size_t mark(const std::string& name) const { return marks_.at(name); }

  const std::vector<ScriptKey>& keys() const { return keys_; }
  // The same keys as bytes on a pipe: special keys, which only a terminal
  // can send, are left out.
  std::string PipedBytes() const;

 private:
  std::vector<ScriptKey> keys_;
  std::map<std::string, std::size_t> marks_;
};

// Every special key of a PC keyboard that a terminal sends as a sequence,
// some of them with modifiers, and Esc last (it is known only by a pause).
const std::vector<ScriptKey>& SpecialKeys();

// The screen at one read of a program in the model, and the keys it took.
struct ScreenAtRead {
  PaneScreen screen;
  std::size_t first_key = 0;
  std::size_t key_count = 0;
  // SKELDA's last prompt only looks whether a key was pressed; tmux must
  // then press one, the script has none.
  bool key_press_test = false;
};

struct ModelRun {
  std::vector<ScreenAtRead> reads;
  std::string failure;  // the run-time error report, when the run stopped on one

  // The read that took key `key_index` of the script, and its screen.
  std::size_t ReadOf(std::size_t key_index) const;
  const PaneScreen& ScreenAt(std::size_t key_index) const {
    return reads[ReadOf(key_index)].screen;
  }
};

// Runs `program` in this process on the screen model with the host's files,
// in the directory `dir` (so that the path C: names it); TORVEL as a
// preview into `preview_file` when it is not empty.
ModelRun RunInModel(Program program, const Script& script, const std::string& dir,
                    const std::string& preview_file = "");

// A copy of the demo database in a fresh directory.
void CopyDemo(const platform::ScopedTempDir& dir);
// Copies the demo database into both directories and runs `program` in the
// model in `model_dir`; `tmux_dir` is for the same run in tmux.
ModelRun RunDemoInModel(Program program, const Script& script,
                        const platform::ScopedTempDir& model_dir,
                        const platform::ScopedTempDir& tmux_dir);
// A generated database of `individuals` individuals.
void GenerateDatabase(const platform::ScopedTempDir& dir, int individuals, int marriages);

// What runs in the pane: in `dir`, lines that fill the screen, the tty settings into "before", the
// program with standard error into "err", the settings into "after", then
// `after` (shell commands), then "exit=N" into "status", and a pause that
// the end of the session ends. `arguments` follow the program's name.
std::string PaneCommand(Program program, const std::string& dir, const std::string& after = "",
                        const std::string& arguments = "");

// Starts `program` in tmux, `columns` x `rows`.
std::unique_ptr<TmuxSession> StartInTmux(Program program, const std::string& dir, int columns,
                                         int rows, const std::string& after = "",
                                         const std::string& arguments = "");

// Sends `keys` of the script to tmux as the keys that a terminal sends.
void SendScriptKeys(TmuxSession& session, const std::vector<ScriptKey>& keys);

// Waits until tmux shows `screen` and its cursor (in the top-left corner of
// a larger pane, the rest blank). Returns "" or what differed.
std::string WaitForScreen(TmuxSession& session, const PaneScreen& screen);

// Walks the reads of `model` from `first_read` to before `end_read`: waits
// until tmux shows each read's screen and cursor (in the top-left corner of
// a larger pane, the rest blank), then types that read's keys. Returns "" or
// what differed.
std::string FollowModel(TmuxSession& session, const Script& script, const ModelRun& model,
                        std::size_t first_read = 0, std::size_t end_read = SIZE_MAX);

// The exit status that the pane command wrote, or "" after a bounded wait.
std::string WaitForExitStatus(const platform::ScopedTempDir& dir);

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  }
};

}  // namespace terminal_test

#endif  // TESTS_TERMINAL_TERMINAL_TESTING_H_
