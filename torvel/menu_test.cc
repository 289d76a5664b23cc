/*
 * Drives the menu with scripted keys on a ScreenModel and checks both what it leaves in
 * EditChoices and what the screen showed. The model keeps a picture of the screen for each read,
 * so index 0 is what stood there when the first key was taken, and the last picture is the menu
 * that took 7 or Q. Keys have to be queued before the menu starts.
 */
#include "torvel/menu.h"

#include <gtest/gtest.h>

#include "platform/screen_model.h"

namespace torvel {
namespace {

// One character per field, blank when unset. The levels stand as birth and death, burial,
// christening, which is not the order in which the menu asks for them; the expected texts below
// follow this order.
std::string Choices(const EditChoices& c) {
  return {c.CountyTermChoice,       c.StateFormChoice,      c.UsaLevelFourChoice,
          c.CountyLevelBirthDeath,  c.CountyLevelBurial,    c.CountyLevelChristening,
          c.StateLevelBirthDeath,   c.StateLevelBurial,     c.StateLevelChristening};
}

// The column-5 marks of the menu screen `text`, as the rows that hold "*".
std::string Marks(const std::string& text) {
  std::string rows;
  int row = 1;
  std::size_t start = 0;
  // Only rows that end in a newline are looked at. Column 5 is offset 4 from the start of a row,
  // and the length test skips shorter rows, whose offset 4 would lie in a later row. Stars on rows
  // 5 and 9 give "5 9 ".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end - start >= 5 && text[start + 4] == '*') rows += std::to_string(row) + " ";
    ++row;
  }
  return rows;
}

struct MenuRun {
  EditChoices choices;
  char quit_answer = ' ';
  platform::ScreenModel screen;
};

// The keys must end in 7, Q or q, as nothing else makes AskEditChoices return.
void RunMenu(MenuRun& run, const std::string& keys) {
  run.screen.PushKeys(keys);
  AskEditChoices(run.screen, run.choices, run.quit_answer);
}

// The key strings are split by question. In "1232" "7" the 1 switches the county term on, then 2
// answers birth and death, 3 christening and 2 burial, which reads "223" in field order. The third
// case switches the option off again, and its levels stay.
TEST(MenuTest, ChoicesAndMarks) {
  struct Case {
    const char* keys;
    const char* choices;  // the nine fields in order
    const char* marks;    // rows marked on the last menu screen
  } cases[] = {
      {"7", "         ", ""},
      {"1232" "7", "1  223   ", "5 "},
      {"1232" "1" "7", "   223   ", ""},
      {"1232" "2333" "7", "2  333   ", "7 "},
      {"56" "7", "  6      ", "15 "},
      {"55" "7", "         ", ""},
      {"3" "434" "6" "7", " 36   443", "9 15 "},
      // Keys a question does not take are ignored: 1 and 4 for counties, 2 and 5 for states.
      {"1" "14" "232" "3" "52" "434" "7", "13 223443", "5 9 "},
      {"890aQ", "         ", ""},
  };
  for (const Case& c : cases) {
    MenuRun run;
    RunMenu(run, c.keys);
    EXPECT_EQ(c.choices, Choices(run.choices)) << c.keys;
    EXPECT_EQ(c.marks, Marks(run.screen.screens_at_reads().back())) << c.keys;
    // No key may be left over: this catches a question that was not asked, which the fields alone
    // might not show.
    EXPECT_EQ(0u, run.screen.keys_left()) << c.keys;
  }
}

TEST(MenuTest, QuitLeavesTheKeyInTheQuitAnswer) {
  MenuRun run;
  // The quit key is kept as typed, so a small q stays small. The 5 before it shows that quitting
  // also works after a choice.
  RunMenu(run, "5q");
  EXPECT_EQ('q', run.quit_answer);
}

TEST(MenuTest, MenuScreenAndPrompts) {
  MenuRun run;
  RunMenu(run, "57");
  const auto& screens = run.screen.screens_at_reads();
  const std::string menu =
      "\n"
      "   You may make several Name changes while running this program.\n"
      "      The following options are available:\n"
      "\n"
      "      1> Add the term 'Co.' to the County names.\n"
      "\n"
      "      2> Delete the term 'Co.' from County names.\n"
      "\n"
      "      3> Replace full State names with Two Letter Postal Codes.\n"
      "\n"
      "      4> Replace Two Letter Postal Codes with full State names.\n"
      "\n"
      "      5> Put 'USA' in level four for United States locations.\n"
      "\n"
      "      6> Remove 'USA' from level four for United States locations.\n"
      "\n"
      "      7> No More Selections-- Begin Processing.\n"
      "\n"
      "      Q> Exit program without processing any names.\n"
      "\n";
  EXPECT_EQ(menu + "      Enter the number of your choice.\n\n\n\n\n", screens[0]);
  std::string marked = menu;
  // Six blanks before "5>" become four blanks, a star and a blank, so the star lands in column 5
  // and the option text does not move.
  marked.replace(marked.find("      5>"), 6, "    * ");
  EXPECT_EQ(marked + "      Enter number of your next choice.\n\n\n\n\n", screens[1]);
  // The prompt starts in column 7 and is 35 characters long with its blanks, and 7 + 35 = 42.
  EXPECT_EQ(42, run.screen.grid().cursor_column());  // behind the two trailing blanks
  EXPECT_EQ(21, run.screen.grid().cursor_row());
}

TEST(MenuTest, LevelQuestions) {
  MenuRun run;
  // Picture 0 is the menu, and 1 to 3 are the level questions. Each expected text adds up to 25
  // rows; the first has 3 empty rows, the question and 21 more. The digits typed do not appear in
  // them, and earlier questions stay visible.
  RunMenu(run, "3" "4" "3" "3" "7");
  const auto& screens = run.screen.screens_at_reads();
  EXPECT_EQ("\n\n\n      What level are your birth & death States entered in 3 or 4 ?\n" +
                std::string(21, '\n'),
            screens[1]);
  EXPECT_EQ(
      "\n\n\n      What level are your birth & death States entered in 3 or 4 ?\n\n"
      "      What level are your christening States entered in 3 or 4 ?\n" +
          std::string(19, '\n'),
      screens[2]);
  EXPECT_NE(std::string::npos,
            screens[3].find("\n\n      What level are your burial States entered in 3 or 4 ?\n"));

}

}  // namespace
}  // namespace torvel
