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

}  // namespace
}  // namespace platform
