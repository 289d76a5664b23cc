#include "platform/vt100_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

TEST(Vt100WriterTest, StartsWithTheTerminalBlankAndScrollingLike25Rows) {
  Vt100Writer writer(true);
  EXPECT_EQ("\x1b[1;25r\x1b[2J\x1b[H", writer.TakeBytes());
}

TEST(Vt100WriterTest, TextGoesOutAsGlyphsAndWrapsAndLineEndsAreCrLf) {
  Vt100Writer writer(true);
  writer.TakeBytes();
  writer.GotoXY(78, 2);
  writer.Write(
      "ab\x01\x1b"
      "c");
  // Column 80 wraps with an explicit CR LF, also on a wider terminal.
  EXPECT_EQ("\x1b[2;78Hab☺\r\n←c", writer.TakeBytes());
  EXPECT_EQ(3, writer.grid().cursor_column());
  EXPECT_EQ(3, writer.grid().cursor_row());
  writer.EndLine();
  EXPECT_EQ("\r\n", writer.TakeBytes());

  Vt100Writer ascii(false);
  ascii.TakeBytes();
  ascii.Write("\x01\xe9 \xff");
  EXPECT_EQ("?? ", ascii.TakeBytes().substr(0, 3));
}

TEST(Vt100WriterTest, AFullWidthWindowScrollsThroughTheScrollRegion) {
  Vt100Writer writer(true);
  writer.TakeBytes();
  writer.SetWindow(1, 4, 80, 22);
  EXPECT_EQ("\x1b[4;22r\x1b[4;1H", writer.TakeBytes());
  writer.GotoXY(1, 19);
  writer.TakeBytes();
  writer.Write("last");
  writer.EndLine();
  // The terminal scrolls rows 4 to 22 itself.
  EXPECT_EQ("last\r\n", writer.TakeBytes());
  EXPECT_EQ("last", writer.grid().TrimmedRow(21));
  writer.ClearScreen();
  std::string cleared;
  for (int row = 4; row <= 22; ++row) cleared += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
  EXPECT_EQ(cleared + "\x1b[4;1H", writer.TakeBytes());
  writer.SetWindow(1, 1, 80, 25);
  EXPECT_EQ("\x1b[1;25r\x1b[1;1H", writer.TakeBytes());
}

TEST(Vt100WriterTest, ANarrowWindowIsRedrawnWhenItScrolls) {
  Vt100Writer writer(true);
  writer.TakeBytes();
  writer.GotoXY(1, 1);
  writer.Write("outside");
  writer.SetWindow(3, 2, 5, 3);
  // No scroll region fits a window narrower than the screen.
  EXPECT_EQ("\x1b[1;1Houtside\x1b[1;25r\x1b[2;3H", writer.TakeBytes());
  writer.Write("abcd");
  // The wrap puts the cursor on the next row by position.
  EXPECT_EQ("abc\x1b[3;3Hd", writer.TakeBytes());
  writer.EndLine();
  // A line end on the last row scrolls the window: its cells are sent again.
  EXPECT_EQ("\x1b[2;3Hd  \x1b[3;3H   \x1b[3;3H", writer.TakeBytes());
  writer.ClearScreen();
  EXPECT_EQ("\x1b[2;3H   \x1b[3;3H   \x1b[2;3H", writer.TakeBytes());
  EXPECT_EQ("outside", writer.grid().TrimmedRow(1));
}

TEST(Vt100WriterTest, EchoAndEraseBackShowALineBeingTyped) {
  Vt100Writer writer(true);
  writer.TakeBytes();
  writer.Write("> ");
  writer.Echo('a');
  writer.Echo('b');
  writer.EraseBack();
  EXPECT_EQ("> ab\x1b[1;4H \x1b[1;4H", writer.TakeBytes());
  EXPECT_EQ("> a", writer.grid().TrimmedRow(1));

  // Over a wrapped row: back to column 80 of the row above.
  writer.GotoXY(80, 2);
  writer.Echo('x');
  writer.Echo('y');
  writer.EraseBack();
  writer.EraseBack();
  EXPECT_EQ("\x1b[2;80Hx\r\ny\x1b[3;1H \x1b[3;1H\x1b[2;80H \x1b[2;80H", writer.TakeBytes());
  // At the window's top left there is nothing to take back.
  writer.GotoXY(1, 1);
  writer.TakeBytes();
  writer.EraseBack();
  EXPECT_EQ("", writer.TakeBytes());
  EXPECT_EQ("> a", writer.grid().TrimmedRow(1));
}

TEST(Vt100WriterTest, RedrawSendsTheWholeScreenInPlaceOfWhatWaits) {
  Vt100Writer writer(true);
  writer.GotoXY(2, 1);
  writer.Write("\x02x");
  writer.SetWindow(1, 4, 80, 22);
  writer.Redraw();
  std::string screen = "\x1b[1;25r\x1b[2J\x1b[H\x1b[1;1H ☻x" + Blanks(77);
  for (int row = 2; row <= 25; ++row) screen += "\x1b[" + std::to_string(row) + ";1H" + Blanks(80);
  EXPECT_EQ(screen + "\x1b[4;22r\x1b[4;1H", writer.TakeBytes());
}

}  // namespace
}  // namespace platform
