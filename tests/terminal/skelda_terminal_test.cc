// SKELDA in tmux: the frame stays while the table scrolls through rows 4 to
// 22 of the terminal, exactly as in the screen model, in a window of 80x25
// and in the top-left corner of a larger one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/testing.h"
#include "tests/terminal/terminal_testing.h"
#include "testsupport/database.h"

namespace terminal_test {
namespace {

using platform::ScopedTempDir;

constexpr char kWrongPath[] = "C:\\no\\such\\directory\\anywhere\\on\\this\\disk";
constexpr char kPathPrompt[] = "Enter drive:\\path of your PAF data files : ";
const std::string kRule(78, '=');

// The screens at the pauses of the table, in order.
std::vector<PaneScreen> PauseScreens(const ModelRun& model, std::size_t first_pause_key) {
  std::vector<PaneScreen> pauses;
  for (const ScreenAtRead& read : model.reads) {
    if (read.first_key >= first_pause_key && !read.key_press_test) pauses.push_back(read.screen);
  }
  return pauses;
}

void ExpectFrame(const PaneScreen& screen, const std::string& bottom_line) {
  EXPECT_EQ(At(25, "PLACE NAME LEVELS"), screen.rows[0]);
  EXPECT_EQ("level1           level2           level3           level4         event rmrin",
            screen.rows[1]);
  EXPECT_EQ(kRule, screen.rows[2]);
  EXPECT_EQ(kRule, screen.rows[22]);
  EXPECT_EQ(bottom_line, screen.rows[23]);
}

const PaneScreen& ExitPrompt(const ModelRun& model) { return model.reads.back().screen; }

class SkeldaInTmuxTest : public TerminalTest, public ::testing::WithParamInterface<WindowSize> {
 protected:
  // Fills both directories with `database`, runs `script` in the model and
  // in tmux, and compares every read.
  void RunBoth(const Script& script, void (*database)(const ScopedTempDir&)) {
    database(model_dir_);
    database(tmux_dir_);
    model_ = RunInModel(Program::kSkelda, script, model_dir_.path());
    ASSERT_EQ("", model_.failure);
    ASSERT_TRUE(model_.reads.back().key_press_test) << "the run did not reach its end";
    auto session =
        StartInTmux(Program::kSkelda, tmux_dir_.path(), GetParam().columns, GetParam().rows);
    ASSERT_EQ("", FollowModel(*session, script, model_));
    EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir_));
    EXPECT_EQ("", tmux_dir_.ReadFile("err"));
  }

  ScopedTempDir model_dir_, tmux_dir_;
  ModelRun model_;
};

void Demo(const ScopedTempDir& dir) { CopyDemo(dir); }
void ThreeHundredIndividuals(const ScopedTempDir& dir) { GenerateDatabase(dir, 300, 80); }

TEST_P(SkeldaInTmuxTest, DemoReportScrollsUnderAFixedFrame) {
  Script script;
  script.Mark("path").Line(kWrongPath);
  script.Mark("not found").Type("x").Type("r");
  script.Line("C:");
  script.Mark("printer").Type("x").Type("n");
  script.Mark("disk").Type("y");
  script.Mark("pauses").Type(std::string(40, ' '));
  ASSERT_NO_FATAL_FAILURE(RunBoth(script, Demo));
  const ModelRun& model = model_;

  const PaneScreen& title = model.ScreenAt(script.mark("path"));
  EXPECT_EQ(At(32, "SKELDA"), title.rows[3]);
  EXPECT_EQ(At(26, "Version 1.2, 23 Feb 1994"), title.rows[4]);
  EXPECT_EQ(At(11, "Death, and Burial in levels 3 and 4 of PAF data files."), title.rows[8]);
  EXPECT_EQ(EndOf(12, kPathPrompt), title.cursor_column);

  // The echo of the long path wraps after column 80 and stays there.
  const PaneScreen& not_found = model.ScreenAt(script.mark("not found"));
  const std::string echo = At(12, kPathPrompt + std::string(kWrongPath));
  EXPECT_EQ(echo.substr(0, 80), not_found.rows[11]);
  EXPECT_EQ(echo.substr(80), not_found.rows[12]);
  EXPECT_EQ(0u, not_found.rows[13].find(At(10, "PAF data files not found in C:\\no\\such")));
  EXPECT_EQ(not_found, model.ScreenAt(script.mark("not found") + 1));

  const PaneScreen& printer = model.ScreenAt(script.mark("printer"));
  EXPECT_EQ(At(14, "Do you want a printer output ? [Y/N]"), printer.rows[3]);
  EXPECT_EQ(printer, model.ScreenAt(script.mark("printer") + 1));

  std::vector<PaneScreen> pauses = PauseScreens(model, script.mark("pauses"));
  ASSERT_GE(pauses.size(), 3u);
  for (const PaneScreen& pause : pauses) ExpectFrame(pause, "    Press any key to continue...");
  // 17 lines, then the pause; 17 more scroll the window by 16 rows.
  for (int row = 4; row <= 20; ++row) EXPECT_NE("", pauses[0].rows[row - 1]) << row;
  EXPECT_EQ("", pauses[0].rows[20]);
  EXPECT_EQ(21, pauses[0].cursor_row);
  EXPECT_EQ(pauses[0].rows[19], pauses[1].rows[3]);
  EXPECT_EQ(22, pauses[1].cursor_row);
  EXPECT_EQ("", pauses[1].rows[21]);

  const PaneScreen& exit = ExitPrompt(model);
  EXPECT_EQ("Press any key to exit to DOS......", exit.rows[23]);
  EXPECT_EQ(35, exit.cursor_column);
  EXPECT_EQ(kRule, exit.rows[22]);

  std::string table = tmux_dir_.ReadFile("skelda.dat");
  EXPECT_EQ(0u, table.size() % 81);
  EXPECT_GT(table.size(), 19u * 81);
  EXPECT_EQ(model_dir_.ReadFile("skelda.dat"), table);
}

// At RIN 100, 200 and 300 a '.' stands before the next line, which then fills
// column 80 and wraps: a blank row follows, in the terminal as in the model.
TEST_P(SkeldaInTmuxTest, DotsAtEveryHundredthRecordWrapTheirLine) {
  Script script;
  script.Line("C:").Type("nn");
  script.Mark("pauses").Type(std::string(400, ' '));
  ASSERT_NO_FATAL_FAILURE(RunBoth(script, ThreeHundredIndividuals));

  std::vector<PaneScreen> pauses = PauseScreens(model_, script.mark("pauses"));
  ASSERT_GE(pauses.size(), 20u);
  std::vector<int> dotted;
  for (const PaneScreen& pause : pauses) {
    ExpectFrame(pause, "    Press any key to continue...");
    for (int row = 4; row <= 21; ++row) {
      const std::string& text = pause.rows[row - 1];
      // A dotted line ends in the record field "R" and the RIN.
      const std::size_t letter = text.find_last_not_of("0123456789");
      if (text.empty() || text[0] != '.' || letter == std::string::npos ||
          letter + 1 == text.size() || text[letter] != 'R') {
        continue;
      }
      // The record letter one column right of its place in the table.
      EXPECT_EQ(74u, letter) << "row " << row;
      EXPECT_EQ("", pause.rows[row]) << "row after the '.' at row " << row;
      int rin = std::stoi(text.substr(letter + 1));
      if (dotted.empty() || dotted.back() != rin) dotted.push_back(rin);
    }
  }
  ASSERT_EQ(3u, dotted.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(i + 1, dotted[i] / 100) << dotted[i];
}

INSTANTIATE_TEST_SUITE_P(Sizes, SkeldaInTmuxTest,
                         ::testing::Values(WindowSize{80, 25}, WindowSize{120, 40}),
                         WindowSizeName);

// Special keys choose nothing at SKELDA's prompts; at the pause each one,
// however many bytes it takes, is one key and goes on by one page.
TEST_F(TerminalTest, SkeldaTakesSpecialKeysAsSingleKeys) {
  const std::vector<ScriptKey>& special = SpecialKeys();
  Script paused;
  paused.Append(special).Type("C").Append(special).Line(":");
  paused.Append(special).Type("n").Append(special).Type("n");
  paused.Append(special).Append(special);
  Script printed;
  printed.Line("C:\\x").Append(special).Type("r").Line("C:");
  printed.Append(special).Type("y").Append(special).Type("f").Append(special).Type("n");
  for (const Script* script : {&paused, &printed}) {
    ScopedTempDir model_dir, tmux_dir;
    ModelRun model = RunDemoInModel(Program::kSkelda, *script, model_dir, tmux_dir);
    ASSERT_EQ("", model.failure);
    ASSERT_TRUE(model.reads.back().key_press_test);
    auto session = StartInTmux(Program::kSkelda, tmux_dir.path(), 80, 25);
    ASSERT_EQ("", FollowModel(*session, *script, model));
    EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));
  }
}

// Ctrl-S holds the slow table as the pause key would, Ctrl-Q lets it go on.
TEST_F(TerminalTest, CtrlSHoldsTheTableAndCtrlQReleasesIt) {
  ScopedTempDir dir;
  CopyDemo(dir);
  auto session = StartInTmux(Program::kSkelda, dir.path(), 80, 25);
  ASSERT_TRUE(session->WaitForText("of your PAF data files"));
  session->Type("C:");
  session->Keys({"Enter"});
  ASSERT_TRUE(session->WaitForText("printer output"));
  session->Type("y");
  ASSERT_TRUE(session->WaitForText("<S>low screen"));
  session->Type("s");
  ASSERT_TRUE(session->WaitForText("disk file"));
  session->Type("n");
  ASSERT_TRUE(session->WaitForText("bir  R1"));
  session->Keys({"C-s"});
  // Lines already on their way may still land; then nothing moves.
  bool reached = false;
  PaneScreen held = session->WaitFor([](const PaneScreen&) { return false; }, reached, 700);
  PaneScreen later = session->WaitFor([](const PaneScreen&) { return false; }, reached, 1000);
  EXPECT_EQ(held, later) << later.Describe();
  session->Keys({"C-q"});
  session->WaitFor([&](const PaneScreen& screen) { return screen.rows != held.rows; }, reached);
  EXPECT_TRUE(reached) << "the table did not go on after Ctrl-Q";
}

// Line editing at the path prompt of a UTF-8 terminal: Ctrl-W and Ctrl-U
// erase as in a shell, Backspace takes a wrapped line back over the row
// boundary, ö is its code page byte, € (not in the code page) is refused and
// Tab goes nowhere; the echo and the message are the model's.
TEST_F(TerminalTest, SkeldaPathLineEditsAsInTheModel) {
  Script script;
  script.Type("C:\\one two").Key(0x17).Key(0x17);
  script.Type(std::string(40, 'x'));
  for (int i = 0; i < 20; ++i) script.Key(platform::kBackspaceKey);
  script.Key(0x15);
  script.Type("K").Key(0x94, "ö").Type("ln").Key(platform::kKeyOther, "€").Key(0xE1, "ß");
  script.Key(platform::kBackspaceKey).Key('\t').Line("");
  script.Mark("not found").Type("a");
  ScopedTempDir model_dir, tmux_dir;
  ModelRun model = RunDemoInModel(Program::kSkelda, script, model_dir, tmux_dir);
  ASSERT_EQ("", model.failure);
  auto session = StartInTmux(Program::kSkelda, tmux_dir.path(), 80, 25);
  ASSERT_EQ("", FollowModel(*session, script, model));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));

  const PaneScreen& not_found = model.ScreenAt(script.mark("not found"));
  EXPECT_EQ(At(12, kPathPrompt + std::string("Köln")), not_found.rows[11]);
  EXPECT_EQ(std::string::npos, not_found.rows[12].find('x')) << not_found.Describe();
  bool message = false;
  for (const std::string& row : not_found.rows) {
    message = message || row.find("PAF data files not found in Köln") != std::string::npos;
  }
  EXPECT_TRUE(message) << not_found.Describe();
}

// Every byte of a place text, the control codes included, shows as its one
// code page 437 glyph in the cell where the model has it, and none acts on
// the terminal.
TEST_F(TerminalTest, EveryByteOfAPlaceShowsAsOneGlyph) {
  testsupport::DatabaseBuilder database{testsupport::Padding::kZeros};
  std::vector<paf::NamePointer> names;
  for (int first = 1; first <= 255; first += 16) {
    std::string text;
    for (int c = first; c < first + 16 && c <= 255; ++c) text.push_back(static_cast<char>(c));
    names.push_back(database.AddName(text));
  }
  for (std::size_t i = 0; i < names.size(); i += 4) {
    database.AddIndividual(
        {{6, names[i]}, {7, names[i + 1]}, {8, names[i + 2]}, {9, names[i + 3]}});
  }
  Script script;
  script.Line("C:").Type("nn");
  ScopedTempDir model_dir, tmux_dir;
  database.WriteTo(model_dir);
  database.WriteTo(tmux_dir);
  ModelRun model = RunInModel(Program::kSkelda, script, model_dir.path());
  ASSERT_EQ("", model.failure);
  auto session = StartInTmux(Program::kSkelda, tmux_dir.path(), 80, 25);
  ASSERT_EQ("", FollowModel(*session, script, model));
  EXPECT_EQ("exit=0", WaitForExitStatus(tmux_dir));

  std::string glyphs;
  for (int c = 1; c <= 16; ++c)
    platform::AppendCp437Glyph(static_cast<unsigned char>(c), true, glyphs);
  EXPECT_EQ(0u, ExitPrompt(model).rows[3].find(glyphs)) << ExitPrompt(model).rows[3];
}

}  // namespace
}  // namespace terminal_test
