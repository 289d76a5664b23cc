// TORVEL in tmux: every screen at every read is the screen model's, in a
// window of 80x25 and in the top-left corner of a larger one, and the
// rebuilt files are those of the same keys on a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing.h"
#include "tests/terminal/terminal_testing.h"

namespace terminal_test {
namespace {

using platform::ScopedTempDir;

constexpr char kCtrlP = 16;
constexpr char kPathPrompt[] = "Enter drive:\\path\\  of PAF data files ";
// Long enough that its echo and the message about it wrap after column 80.
constexpr char kWrongPath[] = "C:\\no\\such\\directory\\anywhere\\on\\this\\disk";

// The key script of a whole run: a wrong path (edited with backspace), then
// C:, every kind of menu choice with its level questions, the rebuild.
Script WholeRun() {
  Script script;
  script.Mark("title").Line("");
  script.Mark("warning").Type("pP").Key(kCtrlP);
  script.Mark("path").Type(std::string(kWrongPath) + "Xy").Key(8).Key(8).Line("");
  script.Mark("title again").Line("").Key(kCtrlP);
  script.Mark("second path").Line("C:");
  script.Mark("menu").Type("80x");
  script.Mark("county menu").Type("1");
  script.Mark("county question").Type("14").Type("2");
  script.Mark("christening question").Type("3");
  script.Mark("burial question").Type("2");
  script.Mark("county marked").Type("2").Type("333");
  script.Mark("county moved").Type("3").Type("25").Type("443");
  script.Mark("state marked").Type("5");
  script.Mark("usa marked").Type("6");
  script.Mark("usa moved").Type("7");
  script.Mark("exit").Line("");
  return script;
}

// Runs the keys of `script` with standard input a pipe, in `dir`.
int RunPiped(const Script& script, const ScopedTempDir& dir) {
  std::string format;
  for (unsigned char c : script.PipedBytes()) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    format += octal;
  }
  std::string command = "cd " + ShellQuote(dir.path()) + " && printf '" + format + "' | " +
                        ShellQuote(TORVEL_PATH) + " >/dev/null 2>err";
  return std::system(command.c_str());
}

class TorvelInTmuxTest : public TerminalTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(TorvelInTmuxTest, ShowsTheModelsScreensAndRebuildsAsOnAPipe) {
  Script script = WholeRun();
  ScopedTempDir model_dir, tmux_dir, piped_dir;
  CopyDemo(model_dir);
  CopyDemo(tmux_dir);
  CopyDemo(piped_dir);
  ModelRun model = RunInModel(Program::kTorvel, script, model_dir.path());
  ASSERT_EQ("", model.failure);

  auto session =
      StartInTmux(Program::kTorvel, tmux_dir.path(), GetParam().columns, GetParam().rows);
  ASSERT_EQ("", FollowModel(*session, script, model));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
  EXPECT_EQ("", tmux_dir.ReadFile("err"));

  ASSERT_EQ(0, RunPiped(script, piped_dir)) << piped_dir.ReadFile("err");
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    EXPECT_EQ(piped_dir.ReadFile(name), tmux_dir.ReadFile(name)) << name;
    EXPECT_EQ(model_dir.ReadFile(name), tmux_dir.ReadFile(name)) << name;
  }
  EXPECT_NE(piped_dir.ReadFile("NAME2.DAT"), platform::ReadHostFile(DEMO_DIR "/NAME2.DAT"));

  // What those screens were, which tmux has just shown.
  const PaneScreen& title = model.ScreenAt(script.mark("title"));
  EXPECT_EQ(At(36, "TORVEL"), title.rows[4]);
  EXPECT_EQ(At(31, "Version 2.0, 14 Feb 1994"), title.rows[5]);
  EXPECT_EQ(At(20, "Removes unused names from PAF NAME2.DAT file"), title.rows[9]);
  EXPECT_EQ(At(28, "Press <ENTER> to continue"), title.rows[13]);
  EXPECT_EQ(15, title.cursor_row);

  const std::size_t warning = script.mark("warning");
  const PaneScreen& warned = model.ScreenAt(warning);
  EXPECT_EQ(At(27, "*****  WARNING  *****"), warned.rows[4]);
  EXPECT_EQ("have a good current backup of your PAF data files before proceding.", warned.rows[10]);
  const std::string proceed = "Press <^P>rocede to continue or <Q>uit to terminate";
  EXPECT_EQ(At(14, proceed), warned.rows[13]);
  EXPECT_EQ(14 + static_cast<int>(proceed.size()), warned.cursor_column);
  // 'p' and 'P' leave the warning as it was; Ctrl-P is read on it too.
  EXPECT_EQ(warned, model.ScreenAt(warning + 1));
  EXPECT_EQ(warned, model.ScreenAt(warning + 2));

  const PaneScreen& path = model.ScreenAt(script.mark("path"));
  EXPECT_EQ(At(10, kPathPrompt), path.rows[4]);
  EXPECT_EQ(EndOf(10, kPathPrompt), path.cursor_column);

  // The message about the wrong path stays on row 12 (wrapping after column
  // 80) while the title is drawn again.
  const PaneScreen& again = model.ScreenAt(script.mark("title again"));
  const std::string message = At(22, "Data Files not found in " + std::string(kWrongPath) + "\\");
  EXPECT_EQ(message.substr(0, 80), again.rows[11]);
  EXPECT_EQ(message.substr(80), again.rows[12]);
  EXPECT_EQ(title.rows[4], again.rows[4]);
  EXPECT_EQ(title.rows[13], again.rows[13]);

  const PaneScreen& menu = model.ScreenAt(script.mark("menu"));
  EXPECT_EQ(At(4, "You may make several Name changes while running this program."), menu.rows[1]);
  EXPECT_EQ(At(7, "7> No More Selections-- Begin Processing."), menu.rows[16]);
  EXPECT_EQ(At(7, "Enter the number of your choice.  "), menu.rows[20]);
  EXPECT_EQ(EndOf(7, "Enter the number of your choice.  "), menu.cursor_column);
  EXPECT_EQ(menu, model.ScreenAt(script.mark("county menu")));

  const PaneScreen& question = model.ScreenAt(script.mark("county question"));
  const std::string birth = "What level are your birth & death Counties entered in 2 or 3 ? ";
  EXPECT_EQ(At(7, birth), question.rows[3]);
  EXPECT_EQ(EndOf(7, birth), question.cursor_column);
  EXPECT_EQ(question, model.ScreenAt(script.mark("county question") + 2));
  const PaneScreen& christening = model.ScreenAt(script.mark("christening question"));
  EXPECT_EQ(At(7, "What level are your christening Counties entered in 2 or 3 ?"),
            christening.rows[5]);
  EXPECT_EQ(1, christening.cursor_column);
  EXPECT_EQ(7, christening.cursor_row);

  // The mark moves with the choice; the prompt asks for the next choice.
  struct Mark {
    const char* at;
    int row;
  };
  for (Mark mark : {Mark{"county marked", 5}, Mark{"county moved", 7}, Mark{"state marked", 9},
                    Mark{"usa marked", 13}, Mark{"usa moved", 15}}) {
    const PaneScreen& marked = model.ScreenAt(script.mark(mark.at));
    for (int row : {5, 7, 9, 11, 13, 15}) {
      bool expect_mark =
          row == mark.row || (row == 7 && mark.row > 7) || (row == 9 && mark.row > 9);
      EXPECT_EQ(expect_mark ? "*" : " ", marked.rows[row - 1].substr(4, 1))
          << mark.at << ", row " << row;
    }
    EXPECT_EQ(At(7, "Enter number of your next choice."), marked.rows[20]);
  }

  // The progress screen stays under the report.
  const PaneScreen& exit = model.ScreenAt(script.mark("exit"));
  EXPECT_EQ(At(25, "***    STANDBY   ***"), exit.rows[1]);
  EXPECT_EQ(Then(At(20, "Individual record  RIN #"), 47, "50"), exit.rows[4]);
  EXPECT_EQ(Then(At(21, "Marriage record MRIN #"), 47, "22"), exit.rows[8]);
  EXPECT_EQ(At(31, "FINISHED"), exit.rows[11]);
  EXPECT_EQ(At(21, "Press <ENTER> to exit to DOS"), exit.rows[exit.cursor_row - 1]);
  EXPECT_EQ(49, exit.cursor_column);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TorvelInTmuxTest,
                         ::testing::Values(WindowSize{80, 25}, WindowSize{120, 40}),
                         WindowSizeName);

// A preview shows the screens of a rebuild and its own final screen, writes
// its list and leaves the PAF files as they were.
TEST_F(TerminalTest, TorvelPreviewShowsItsFinalScreenAndChangesNoFile) {
  Script script;
  script.Line("").Key(kCtrlP).Line("C:");
  // The county term added (counties in level 2), state names to codes.
  script.Type("1222").Type("3333").Type("7");
  script.Mark("exit").Line("");
  ScopedTempDir model_dir, tmux_dir;
  CopyDemo(model_dir);
  CopyDemo(tmux_dir);
  ModelRun model = RunInModel(Program::kTorvel, script, model_dir.path(), "changes.tsv");
  ASSERT_EQ("", model.failure);

  auto session =
      StartInTmux(Program::kTorvel, tmux_dir.path(), 80, 25, "", "--preview changes.tsv");
  ASSERT_EQ("", FollowModel(*session, script, model));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
  EXPECT_EQ("", tmux_dir.ReadFile("err"));
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    EXPECT_EQ(platform::ReadHostFile(std::string(DEMO_DIR "/") + name), tmux_dir.ReadFile(name))
        << name;
  }
  EXPECT_FALSE(tmux_dir.Exists("name2.tmp"));
  const std::string list = tmux_dir.ReadFile("changes.tsv");
  EXPECT_EQ(model_dir.ReadFile("changes.tsv"), list);
  EXPECT_EQ(0u, list.find("Count\tChange\tPlaces\tLevel above\tOld text\tNew text\n")) << list;
  EXPECT_NE(std::string::npos, list.find("\ttext\tbirth/death level 3\t\tOhio\tOH\n")) << list;

  const PaneScreen& exit = model.ScreenAt(script.mark("exit"));
  EXPECT_EQ(At(25, "***    STANDBY   ***"), exit.rows[1]);
  EXPECT_EQ(At(27, "PREVIEW FINISHED"), exit.rows[11]);
  EXPECT_EQ(0u, exit.rows[13].find("          You would delete ")) << exit.rows[13];
  EXPECT_EQ(At(14, "This was a preview: no file was changed."), exit.rows[15]);
  EXPECT_EQ("The changes are listed in changes.tsv", exit.rows[16]);
  EXPECT_EQ(At(21, "Press <ENTER> to exit to DOS"), exit.rows[exit.cursor_row - 1]);
}

// Arrows, function keys, the editing keys and Esc, each one sequence of
// bytes from the terminal, are ignored at every prompt: the screens stay the
// model's, where each is a single key that no prompt takes.
TEST_F(TerminalTest, TorvelIgnoresSpecialKeysAtEveryPrompt) {
  const std::vector<ScriptKey>& special = SpecialKeys();
  Script script;
  script.Append(special).Line("");
  script.Append(special).Key(kCtrlP);
  script.Append(special).Type("C").Append(special).Line(":");
  script.Append(special).Type("1");
  script.Append(special).Type("2").Append(special).Type("3").Append(special).Type("2");
  script.Append(special).Type("4");
  script.Append(special).Type("3").Append(special).Type("3").Append(special).Type("4");
  script.Append(special).Type("7");
  script.Append(special).Line("");
  ScopedTempDir model_dir, tmux_dir;
  ModelRun model = RunDemoInModel(Program::kTorvel, script, model_dir, tmux_dir);
  ASSERT_EQ("", model.failure);

  auto session = StartInTmux(Program::kTorvel, tmux_dir.path(), 80, 25);
  ASSERT_EQ("", FollowModel(*session, script, model));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
  EXPECT_EQ(model_dir.ReadFile("NAME2.DAT"), tmux_dir.ReadFile("NAME2.DAT"));
}

// Backspace and Ctrl-H take back what was typed on the path line, and stop
// at the start of the line: the prompt stays whole.
TEST_F(TerminalTest, BackspaceEditsThePathLine) {
  ScopedTempDir dir;
  CopyDemo(dir);
  auto session = StartInTmux(Program::kTorvel, dir.path(), 80, 25);
  ASSERT_TRUE(session->WaitForText("Press <ENTER> to continue"));
  session->Keys({"Enter"});
  ASSERT_TRUE(session->WaitForText("<Q>uit to terminate"));
  session->Keys({"C-p"});
  ASSERT_TRUE(session->WaitForText("of PAF data files"));

  auto expect_line = [&](const std::string& typed, const char* what) {
    bool reached = false;
    PaneScreen pane = session->WaitFor(
        [&](const PaneScreen& screen) {
          return screen.rows.size() == 25 && screen.rows[4] == At(10, kPathPrompt + typed) &&
                 screen.cursor_column == EndOf(10, kPathPrompt + typed) && screen.cursor_row == 5;
        },
        reached);
    EXPECT_TRUE(reached) << what << "\n" << pane.Describe();
  };
  session->Type("C:\\abc");
  session->Keys({"BSpace", "C-h"});
  expect_line("C:\\a", "after two backspaces");
  session->Keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  expect_line("", "after more backspaces than characters");
  session->Type("C:");
  session->Keys({"Enter"});
  ASSERT_TRUE(session->WaitForText("Enter the number of your choice."));
  session->Keys({"q"});
  ASSERT_TRUE(session->WaitForText("Press <ENTER> to exit to DOS"));
  session->Keys({"Enter"});
  EXPECT_EQ("exit=0", WaitForExitStatus(dir));
}

}  // namespace
}  // namespace terminal_test
