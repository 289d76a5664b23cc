// The terminal after the programs: its settings as before and the whole
// screen scrolling again, however the program ended.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "tests/terminal/terminal_testing.h"

namespace terminal_test {
namespace {

using platform::ScopedTempDir;

// Waits for `wait_for` on the screen, then types `text` and the keys `names`.
struct Step {
  const char* wait_for;
  std::string text;
  std::vector<std::string> names;
};

// Runs `steps` against the program in `session`; "" or the step that failed.
std::string RunSteps(TmuxSession& session, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!session.WaitForText(step.wait_for)) {
      return std::string("never showed \"") + step.wait_for + "\"\n" + session.Capture().Describe();
    }
    if (!step.text.empty()) session.Type(step.text);
    if (!step.names.empty()) session.Keys(step.names);
  }
  return "";
}

// A demo database whose name file ends after record 2: pointers beyond it.
void BrokenDemo(const ScopedTempDir& dir) {
  CopyDemo(dir);
  dir.WriteFile("NAME2.DAT", dir.ReadFile("NAME2.DAT").substr(0, 3 * 21));
}

const std::vector<Step> kTorvelToTheMenu = {
    {"Press <ENTER> to continue", "", {"Enter"}},
    {"<Q>uit to terminate", "", {"C-p"}},
    {"of PAF data files", "C:", {"Enter"}},
};
const std::vector<Step> kSkeldaToTheReport = {
    {"of your PAF data files", "C:", {"Enter"}},
    {"printer output", "n", {}},
    {"disk file", "n", {}},
};

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

struct Ending {
  const char* name;
  Program program;
  bool broken_database;
  std::vector<Step> steps;
  const char* status;
  const char* error;  // the start of the report on standard error
};

constexpr int kShellLines = 60;

TEST_F(TerminalTest, TerminalIsAsBeforeHoweverTheProgramEnds) {
  const Ending endings[] = {
      {"torvel runs through", Program::kTorvel, false,
       Then(kTorvelToTheMenu, {{"Enter the number of your choice.", "7", {}},
                               {"Press <ENTER> to exit to DOS", "", {"Enter"}}}),
       "exit=0", ""},
      {"skelda aborts at the path",
       Program::kSkelda,
       false,
       {{"of your PAF data files", "C:\\x", {"Enter"}},
        {"<A>bort", "a", {}},
        {"Press any key to exit", "", {"Space"}}},
       "exit=0",
       ""},
      {"Ctrl-C at torvel's warning",
       Program::kTorvel,
       false,
       {{"Press <ENTER> to continue", "", {"Enter"}}, {"<Q>uit to terminate", "", {"C-c"}}},
       "exit=130",
       ""},
      {"Ctrl-C on torvel's path line",
       Program::kTorvel,
       false,
       {{"Press <ENTER> to continue", "", {"Enter"}},
        {"<Q>uit to terminate", "", {"C-p"}},
        {"of PAF data files", "C:\\pa", {"C-c"}}},
       "exit=130",
       ""},
      {"Ctrl-C in skelda's scrolling table", Program::kSkelda, false,
       Then(kSkeldaToTheReport, {{"Press any key to continue...", "", {"C-c"}}}), "exit=130", ""},
      {"Ctrl-C while Ctrl-S holds skelda's slow table",
       Program::kSkelda,
       false,
       {{"of your PAF data files", "C:", {"Enter"}},
        {"printer output", "y", {}},
        {"<S>low screen", "s", {}},
        {"disk file", "n", {}},
        {"bir  R1", "", {"C-s"}},
        {"bir  R1", "", {"C-c"}}},
       "exit=130",
       ""},
      {"Ctrl-\\ at skelda's printer question",
       Program::kSkelda,
       false,
       {{"of your PAF data files", "C:", {"Enter"}}, {"printer output", "", {"C-\\"}}},
       "exit=131",
       ""},
      {"run-time error in torvel's rebuild", Program::kTorvel, true,
       Then(kTorvelToTheMenu, {{"Enter the number of your choice.", "7", {}}}), "exit=2",
       "Runtime error 100"},
      {"run-time error in skelda's table", Program::kSkelda, true, kSkeldaToTheReport, "exit=2",
       "Runtime error 100"},
  };
  const std::string shell_lines = "i=0; while [ $i -lt " + std::to_string(kShellLines) +
                                  " ]; do i=$((i+1)); echo \"line $i\"; done";
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ScopedTempDir dir;
    if (ending.broken_database) {
      BrokenDemo(dir);
    } else {
      CopyDemo(dir);
    }
    auto session = StartInTmux(ending.program, dir.path(), 80, 25, shell_lines);
    ASSERT_EQ("", RunSteps(*session, ending.steps));
    EXPECT_EQ(ending.status, WaitForExitStatus(dir));
    EXPECT_EQ(0u, dir.ReadFile("err").find(ending.error)) << dir.ReadFile("err");

    std::string before = dir.ReadFile("before");
    EXPECT_NE("", before);
    EXPECT_EQ(before, dir.ReadFile("after"));
    // The shell's lines scroll the whole screen: the last 24 of them fill
    // rows 1 to 24, the cursor waits on row 25, visible.
    bool reached = false;
    PaneScreen pane = session->WaitFor(
        [](const PaneScreen& screen) {
          if (screen.rows.size() != 25 || screen.rows[24] != "" || screen.cursor_row != 25 ||
              !screen.cursor_visible) {
            return false;
          }
          for (int row = 1; row <= 24; ++row) {
            if (screen.rows[row - 1] != "line " + std::to_string(kShellLines - 24 + row)) {
              return false;
            }
          }
          return true;
        },
        reached);
    EXPECT_TRUE(reached) << pane.Describe();
  }
}

// Ctrl-Z gives the shell its terminal back (modes as before, the whole
// screen scrolling); fg brings the program back with its screen drawn again,
// and, in SKELDA's table, the window scrolling as before.
TEST_F(TerminalTest, CtrlZHandsTheTerminalToTheShellAndFgRedraws) {
  Script torvel;
  torvel.Line("").Mark("stop").Key(16).Line("C:").Type("q").Line("");
  Script skelda;
  skelda.Line("C:").Type("nn").Type(" ").Mark("stop").Type(std::string(20, ' '));
  for (const auto& [program, script] :
       {std::pair{Program::kTorvel, torvel}, std::pair{Program::kSkelda, skelda}}) {
    SCOPED_TRACE(ProgramName(program));
    ScopedTempDir model_dir, tmux_dir;
    ModelRun model = RunDemoInModel(program, script, model_dir, tmux_dir);
    ASSERT_EQ("", model.failure);
    // A shell with job control; it waits for a line before it continues the
    // stopped program.
    TmuxSession session(
        80, 25,
        "cd " + ShellQuote(tmux_dir.path()) + " && set -m; stty -g >before; LC_ALL=C.UTF-8 " +
            ShellQuote(ProgramPath(program)) +
            " 2>err; stty -g >stopped; echo 'the shell has the terminal'; read line; fg >/dev/null;"
            " s=$?; stty -g >after; echo \"exit=$s\" >status; exec sleep 120");
    ASSERT_TRUE(session.started());
    std::size_t stop = model.ReadOf(script.mark("stop"));
    ASSERT_EQ("", FollowModel(session, script, model, 0, stop));
    // Ctrl-Z goes only once the program shows that it has read every key
    // before it: the terminal throws away keys typed ahead of a signal key.
    ASSERT_EQ("", WaitForScreen(session, model.reads[stop].screen));
    session.Keys({"C-z"});
    ASSERT_TRUE(session.WaitForText("the shell has the terminal")) << session.Capture().Describe();
    ASSERT_TRUE(WaitForFile(tmux_dir.path() + "stopped"));
    EXPECT_EQ(tmux_dir.ReadFile("before"), tmux_dir.ReadFile("stopped"));
    session.Keys({"Enter"});
    ASSERT_EQ("", FollowModel(session, script, model, stop));
    EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
    EXPECT_EQ(tmux_dir.ReadFile("before"), tmux_dir.ReadFile("after"));
  }
}

// A path line of 300 characters keeps 255; its echo and the message about
// it run over several rows, wrapping after column 80, over the rows of the
// screen around them, exactly as in the model.
TEST_F(TerminalTest, OverlongPathLinesWrapAsInTheModel) {
  std::string typed = "C:\\";
  while (typed.size() < 300) typed += "abcdefghi\\";
  Script torvel;
  torvel.Line("").Key(16).Line(typed).Line("").Type("q").Line("");
  Script skelda;
  skelda.Line(typed).Type("r").Line(typed).Type("a");
  for (const auto& [program, script] :
       {std::pair{Program::kTorvel, torvel}, std::pair{Program::kSkelda, skelda}}) {
    SCOPED_TRACE(ProgramName(program));
    ScopedTempDir model_dir, tmux_dir;
    ModelRun model = RunDemoInModel(program, script, model_dir, tmux_dir);
    ASSERT_EQ("", model.failure);
    auto session = StartInTmux(program, tmux_dir.path(), 80, 25);
    ASSERT_EQ("", FollowModel(*session, script, model));
    EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
  }
}

}  // namespace
}  // namespace terminal_test
