/*
 * Runs the options menu as a loop: draw the whole screen, wait for an accepted key, change a field
 * of the caller's EditChoices, draw again. Options 1 and 2, 3 and 4, 5 and 6 share one field per
 * pair, so choosing one replaces the other. Switching on a county or state option leads through
 * three level questions before the menu comes back.
 */
#include "torvel/menu.h"

#include <string>

namespace torvel {
namespace {

struct MenuLine {
  int column, row;
  const char* text;
};

// Columns and rows count from 1. OptionRow computes rows 5 to 15 of options 1 to 6 on its own, so
// moving one of those lines means changing it too. Column 5 stays free for the marks.
constexpr MenuLine kMenu[] = {
    {4, 2, "You may make several Name changes while running this program."},
    {7, 3, "The following options are available:"},
    {7, 5, "1> Add the term 'Co.' to the County names."},
    {7, 7, "2> Delete the term 'Co.' from County names."},
    {7, 9, "3> Replace full State names with Two Letter Postal Codes."},
    {7, 11, "4> Replace Two Letter Postal Codes with full State names."},
    {7, 13, "5> Put 'USA' in level four for United States locations."},
    {7, 15, "6> Remove 'USA' from level four for United States locations."},
    {7, 17, "7> No More Selections-- Begin Processing."},
    {7, 19, "Q> Exit program without processing any names. "},
};

// The menu row of an option digit.
int OptionRow(char digit) { return 5 + 2 * (digit - '1'); }

void Mark(platform::Console& console, char choice) {
  // A blank field, which means no choice, stops here. '5' goes on to row 5 + 2 * 4 = 13.
  if (choice < '1' || choice > '6') return;
  console.GotoXY(5, OptionRow(choice));
  console.Write("*");
  console.EndLine();
}

// Reads keys until one of `accepted` comes.
char ReadOneOf(platform::Console& console, const std::string& accepted) {
  for (;;) {
    int key = console.ReadKey();
    // Special keys are sorted out before the cast, because narrowing one to char could make it
    // look like an accepted key.
    if (key < platform::kSpecialKey && accepted.find(static_cast<char>(key)) != std::string::npos) {
      return static_cast<char>(key);
    }
  }
}

// Sets `field` to `digit`, or to blank when it already holds it; true when set.
bool Toggle(char& field, char digit) {
  // With '1' in the field, the digit '2' replaces it and gives true; a second '2' blanks the field
  // and gives false.
  field = field == digit ? ' ' : digit;
  return field == digit;
}

// Asks in which place level counties ('C') or states ('S') stand, for birth
// and death, christening and burial places, in that order on the screen.
void AskLevels(platform::Console& console, char kind, char& birth_death, char& burial,
               char& christening) {
  const std::string word = kind == 'C' ? "Counties" : "States";
  const std::string range = kind == 'C' ? "2 or 3" : "3 or 4";
  const std::string accepted = kind == 'C' ? "23" : "34";
  const std::string tail = word + " entered in " + range + " ? ";
  console.ClearScreen();
  console.GotoXY(7, 4);
  console.Write("What level are your birth & death " + tail);
  birth_death = ReadOneOf(console, accepted);
  console.GotoXY(7, 6);
  console.Write("What level are your christening " + tail);
  console.EndLine();
  // Christening is asked second but is the last parameter: the keys 4, 3, 4 leave birth_death '4',
  // burial '4' and christening '3'. All three are char references, so swapped arguments would
  // still compile.
  christening = ReadOneOf(console, accepted);
  console.GotoXY(7, 8);
  console.Write("What level are your burial " + tail);
  burial = ReadOneOf(console, accepted);
}

}  // namespace

// quit_answer is written only for Q or q; after 7 it still holds what the caller put there.
// Options already set in `choices` on entry show their marks on the first screen.
void AskEditChoices(platform::Console& console, EditChoices& choices, char& quit_answer) {
  console.ClearScreen();
  const char* prompt = "Enter the number of your choice.  ";
  for (;;) {
    console.ClearScreen();
    // The redraw is also what removes a mark: Mark writes stars but never blanks one out.
    for (const MenuLine& line : kMenu) {
      console.GotoXY(line.column, line.row);
      console.Write(line.text);
      console.EndLine();
    }
    Mark(console, choices.CountyTermChoice);
    Mark(console, choices.StateFormChoice);
    Mark(console, choices.UsaLevelFourChoice);
    console.GotoXY(7, 21);
    console.Write(prompt);
    char key = ReadOneOf(console, "1234567Qq");
    prompt = "Enter number of your next choice.  ";
    switch (key) {
      case 'Q':
      case 'q':
        quit_answer = key;
        return;
      case '7':
        return;
      case '5':
      case '6':
        Toggle(choices.UsaLevelFourChoice, key);
        break;
      case '1':
      case '2':
        // Going from 1 to 2 asks for the levels again. Switching the option off asks nothing and
        // leaves the old levels in place, so a level that is set does not show that the option is
        // on.
        if (Toggle(choices.CountyTermChoice, key)) {
          AskLevels(console, 'C', choices.CountyLevelBirthDeath, choices.CountyLevelBurial,
                    choices.CountyLevelChristening);
        }
        break;
      default:  // '3' or '4'
        if (Toggle(choices.StateFormChoice, key)) {
          AskLevels(console, 'S', choices.StateLevelBirthDeath, choices.StateLevelBurial,
                    choices.StateLevelChristening);
        }
        break;
    }
  }
}

}  // namespace torvel
