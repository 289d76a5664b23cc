// The line editor, through the screen model's ReadLine: the line it gives
// and the echo the screen shows.
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/screen_model.h"

namespace platform {
namespace {

TEST(LineEditorTest, KeysEditTheLineAndItsEcho) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // Enter follows
    std::size_t max_length;
    std::string line;
    std::string echo;  // row 1 after the prompt "> "
  };
  const Case cases[] = {
      {"plain", {'C', ':'}, 255, "C:", "C:"},
      {"backspace and DEL", {'a', 'b', kBackspaceKey, 'c', 0x7F, 'd'}, 255, "ad", "ad"},
      {"backspace on an empty line", {kBackspaceKey, 0x7F, 'x'}, 255, "x", "x"},
      {"special keys are ignored", {'a', kKeyLeft, kKeyF1, 'b'}, 255, "ab", "ab"},
      {"longer lines are cut", {'1', '2', '3', '4'}, 3, "123", "123"},
      {"room again after a backspace", {'1', '2', '3', kBackspaceKey, '4'}, 3, "124", "124"},
      {"Ctrl-U erases the line", {'C', ':', '\\', 0x15, 'D', ':'}, 255, "D:", "D:"},
      {"Ctrl-U on an empty line", {0x15, 'x'}, 255, "x", "x"},
      {"Ctrl-W erases the last word",
       {'a', 'b', ' ', 'c', '\\', 'd', 0x17, 'e'},
       255,
       "ab e",
       "ab e"},
      {"Ctrl-W erases the blanks after the word too",
       {'a', ' ', 'b', 'c', ' ', ' ', 0x17},
       255,
       "a ",
       "a"},
      {"Ctrl-W with one word", {'a', 'b', 0x17, 0x17, 'c'}, 255, "c", "c"},
      {"no control code goes in", {'a', '\t', 0x01, 0x10, 0x1B, 0x04, 'b'}, 255, "ab", "ab"},
      {"code page bytes go in", {'K', 0x94, 'l', 'n', 0xFF}, 255, "K\x94ln\xff", "K\x94ln\xff"},
      {"a refused character leaves no trace", {'K', kKeyOther, 'n'}, 255, "Kn", "Kn"},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.Write("> ");
    for (int key : c.keys) screen.PushKey(key);
    screen.PushKey(kEnterKey);
    EXPECT_EQ(c.line, screen.ReadLine(c.max_length)) << c.name;
    EXPECT_EQ("> " + c.echo, screen.TrimmedRow(1)) << c.name;
    // Enter ends the line.
    EXPECT_EQ(1, screen.grid().cursor_column()) << c.name;
    EXPECT_EQ(2, screen.grid().cursor_row()) << c.name;
  }
}

// A line that wrapped past the window's right edge is taken back over the
// row boundary, and the cells of both rows follow the line.
TEST(LineEditorTest, BackspaceCrossesAWrappedRow) {
  ScreenModel screen;
  screen.GotoXY(75, 25);
  screen.PushKeys("abcdefgh");  // wraps after "abcdef" and scrolls the screen
  for (int i = 0; i < 4; ++i) screen.PushKey(kBackspaceKey);
  screen.PushKeys("XY");
  screen.PushKey(0x15);  // Ctrl-U: all of it, back to column 75 of the row above
  screen.PushKeys("z");
  screen.PushKey(kEnterKey);
  EXPECT_EQ("z", screen.ReadLine(255));
  EXPECT_EQ(std::string(74, ' ') + "z", screen.TrimmedRow(24));
  EXPECT_EQ("", screen.TrimmedRow(25));

  ScreenModel typed;
  typed.GotoXY(78, 1);
  typed.PushKeys("abcde");
  typed.PushKey(kBackspaceKey);
  typed.PushKey(kBackspaceKey);
  typed.PushKey(kBackspaceKey);
  typed.PushKey(kEnterKey);
  EXPECT_EQ("ab", typed.ReadLine(255));
  EXPECT_EQ(std::string(77, ' ') + "ab", typed.TrimmedRow(1));
  EXPECT_EQ("", typed.TrimmedRow(2));
}

}  // namespace
}  // namespace platform
