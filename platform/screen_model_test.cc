#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace platform {
namespace {

TEST(ScreenModelTest, WritesWrapAfterColumn80AndLineEndsScrollTheWindowOnly) {
  ScreenModel screen;
  screen.GotoXY(1, 1);
  screen.Write("top");
  screen.GotoXY(75, 3);
  screen.Write("0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345", screen.Row(3));
  EXPECT_EQ("6789", screen.TrimmedRow(4));

  screen.SetWindow(1, 4, 80, 6);
  screen.Write("a");
  screen.EndLine();
  screen.Write("b");
  screen.EndLine();
  screen.Write("c");
  screen.EndLine();  // on the window's last row: rows 4 to 6 scroll
  screen.Write("d");
  EXPECT_EQ("top", screen.TrimmedRow(1));
  EXPECT_EQ("b", screen.TrimmedRow(4));
  EXPECT_EQ("c", screen.TrimmedRow(5));
  EXPECT_EQ("d", screen.TrimmedRow(6));
  EXPECT_EQ("", screen.TrimmedRow(7));
  EXPECT_EQ(2, screen.grid().cursor_column());
  EXPECT_EQ(6, screen.grid().cursor_row());
}

TEST(ScreenModelTest, ReadLineEchoesEditsAndEndsTheLine) {
  ScreenModel screen;
  screen.GotoXY(10, 5);
  screen.Write("> ");
  screen.PushKeys("C:\\PAX");
  screen.PushKey(kBackspaceKey);
  screen.PushKey(kSpecialKey + 3);
  screen.PushLine("F");
  EXPECT_EQ("C:\\PAF", screen.ReadLine(255));
  EXPECT_EQ(std::string(9, ' ') + "> C:\\PAF", screen.TrimmedRow(5));
  EXPECT_EQ(1, screen.grid().cursor_column());
  EXPECT_EQ(6, screen.grid().cursor_row());
  EXPECT_THROW(screen.ReadKey(), InputEnded);
}

TEST(ScreenModelTest, ReadLineKeepsAtMostTheGivenLength) {
  ScreenModel screen;
  screen.PushLine("abcdef");
  EXPECT_EQ("abc", screen.ReadLine(3));
}

TEST(ScreenModelTest, ClearScreenBlanksTheWindowOnly) {
  ScreenModel screen;
  screen.GotoXY(1, 1);
  screen.Write("frame");
  screen.SetWindow(1, 4, 80, 22);
  screen.Write("inside");
  screen.ClearScreen();
  EXPECT_EQ("frame", screen.TrimmedRow(1));
  EXPECT_EQ("", screen.TrimmedRow(4));
}

}  // namespace
}  // namespace platform
