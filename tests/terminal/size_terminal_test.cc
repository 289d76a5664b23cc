// A terminal smaller than 80x25: the programs show a message in its place,
// centred, for every size it takes; once the terminal is 80x25 the program's
// screens are exactly the screen model's, and keys typed meanwhile are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/terminal/terminal_testing.h"

namespace terminal_test {
namespace {

using platform::ScopedTempDir;

// The rows of the message on a terminal of `columns` x `rows`.
std::vector<std::string> Message(Program program, int columns, int rows) {
  const std::vector<std::string> lines = {
      std::string(ProgramName(program)) + " needs a terminal of 80x25.",
      "This one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".",
      "Make it larger, or press Q to quit.",
  };
  std::vector<std::string> screen(static_cast<std::size_t>(rows));
  const int top = (rows - 3) / 2 + 1;
  for (int i = 0; i < 3; ++i) {
    const int width = static_cast<int>(lines[i].size());
    screen[top + i - 1] = At((columns - width) / 2 + 1, lines[i]);
  }
  return screen;
}

// Waits until the pane shows the message for its size; "" or what it shows.
std::string WaitForMessage(TmuxSession& session, Program program, int columns, int rows) {
  const std::vector<std::string> expected = Message(program, columns, rows);
  bool reached = false;
  PaneScreen pane =
      session.WaitFor([&](const PaneScreen& screen) { return screen.rows == expected; }, reached);
  return reached ? ""
                 : "no message for " + std::to_string(columns) + "x" + std::to_string(rows) +
                       "; tmux shows\n" + pane.Describe();
}

class SmallTerminalTest : public TerminalTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(SmallTerminalTest, TheMessageWaitsAndTheFirstScreenComesAt80x25) {
  Script torvel;
  torvel.Line("").Type("q").Line("");
  Script skelda;
  skelda.Line("C:\\x").Type("a");
  for (const auto& [program, script] :
       {std::pair{Program::kTorvel, torvel}, std::pair{Program::kSkelda, skelda}}) {
    SCOPED_TRACE(ProgramName(program));
    ScopedTempDir model_dir, tmux_dir;
    ModelRun model = RunDemoInModel(program, script, model_dir, tmux_dir);
    ASSERT_EQ("", model.failure);
    const WindowSize size = GetParam();
    auto session = StartInTmux(program, tmux_dir.path(), size.columns, size.rows);
    ASSERT_EQ("", WaitForMessage(*session, program, size.columns, size.rows));
    // A key at the message goes nowhere: the first read below would show it.
    session->Type("x");
    session->Resize(size.columns - 10, size.rows - 2);
    ASSERT_EQ("", WaitForMessage(*session, program, size.columns - 10, size.rows - 2));
    session->Resize(80, 25);
    ASSERT_EQ("", FollowModel(*session, script, model));
    EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
    EXPECT_EQ("", tmux_dir.ReadFile("err"));
    EXPECT_EQ(tmux_dir.ReadFile("before"), tmux_dir.ReadFile("after"));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminalTest,
                         ::testing::Values(WindowSize{80, 24}, WindowSize{60, 20}), WindowSizeName);

// Q at the message ends the program before its first screen, with status 1
// and the terminal as before.
TEST_F(TerminalTest, QAtTheMessageQuits) {
  ScopedTempDir dir;
  CopyDemo(dir);
  auto session = StartInTmux(Program::kSkelda, dir.path(), 80, 24);
  ASSERT_EQ("", WaitForMessage(*session, Program::kSkelda, 80, 24));
  session->Type("q");
  EXPECT_EQ("exit=1", WaitForExitStatus(dir));
  EXPECT_EQ("skelda: the terminal is smaller than 80x25; quit\n", dir.ReadFile("err"));
  EXPECT_EQ(dir.ReadFile("before"), dir.ReadFile("after"));
}

// SKELDA's table, shrunk to 60x20 at a pause and grown back: the message
// while it is small, then the same pause screen, redrawn from the model,
// and the table goes on as in the model.
TEST_F(TerminalTest, ATableShrunkAndGrownAgainIsRedrawn) {
  Script script;
  script.Line("C:").Type("nn");
  script.Mark("pauses").Type(std::string(400, ' '));
  ScopedTempDir model_dir, tmux_dir;
  GenerateDatabase(model_dir, 60, 20);
  GenerateDatabase(tmux_dir, 60, 20);
  ModelRun model = RunInModel(Program::kSkelda, script, model_dir.path());
  ASSERT_EQ("", model.failure);
  const std::size_t second_pause = model.ReadOf(script.mark("pauses") + 1);
  auto session = StartInTmux(Program::kSkelda, tmux_dir.path(), 80, 25);
  ASSERT_EQ("", FollowModel(*session, script, model, 0, second_pause));
  ASSERT_EQ("", WaitForScreen(*session, model.reads[second_pause].screen));
  session->Resize(60, 20);
  ASSERT_EQ("", WaitForMessage(*session, Program::kSkelda, 60, 20));
  // Not taken as the pause's key: the table would go on.
  session->Type(" ");
  session->Resize(80, 25);
  ASSERT_EQ("", FollowModel(*session, script, model, second_pause));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
}

}  // namespace
}  // namespace terminal_test
