/*
 * Checks the screen model through its console calls, then the row ring beneath it against a plain
 * array whose cells really move. The console tests look at both the text and the cursor, since a
 * wrong wrap or scroll can show in either.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "platform/error.h"

namespace platform {
namespace {

TEST(ScreenModelTest, WritesWrapAfterColumn80AndLineEndsScrollTheWindowOnly) {
  ScreenModel screen;
  screen.GotoXY(1, 1);
  screen.Write("top");
  screen.GotoXY(75, 3);
  // Columns 75 to 80 take six bytes, 0 to 5; the other four wrap to row 4.
  screen.Write("0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345", screen.Row(3));
  EXPECT_EQ("6789", screen.TrimmedRow(4));

  screen.SetWindow(1, 4, 80, 6);
  // SetWindow has put the cursor at the window's top left, so this lands on screen row 4 and later
  // overwrites the "6789" left there.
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
  // Backspace has taken the X; this special key must leave no trace in the line or on the screen.
  screen.PushKey(kSpecialKey + 3);
  screen.PushLine("F");
  EXPECT_EQ("C:\\PAF", screen.ReadLine(255));
  EXPECT_EQ(std::string(9, ' ') + "> C:\\PAF", screen.TrimmedRow(5));
  EXPECT_EQ(1, screen.grid().cursor_column());
  EXPECT_EQ(6, screen.grid().cursor_row());
  // The Enter of PushLine was the last key in the script.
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

// The generator has a fixed seed, so a failing step fails again on the next run. Writes hit rows
// inside and outside the window, which shows a row mapped to the wrong cells.
TEST(ScreenModelTest, RowsScrolledInAnyWindowReadAsCellsMovedOneByOne) {
  std::mt19937 random(80);
  ScreenRows rows;
  std::array<std::array<unsigned char, kScreenColumns>, kScreenRows> moved;
  for (auto& row : moved) row.fill(' ');
  for (int step = 0; step < 5000; ++step) {
    const int row = 1 + static_cast<int>(random() % kScreenRows);
    const int column = 1 + static_cast<int>(random() % kScreenColumns);
    const auto c = static_cast<unsigned char>('a' + step % 26);
    rows.Cells(row)[column - 1] = c;
    moved[row - 1][column - 1] = c;
    // The same window many times over, as a table scrolls, then another:
    // whole rows or a part of them.
    const int window = step / 500;
    // Ten windows of 500 steps each, with tops 1, 3 and so on to 19. Windows 3 and 7 span columns
    // 10 to 60 and so move cells while an earlier ring is still turned.
    const int top = 1 + window * 2;
    const int bottom = window % 3 == 0 ? kScreenRows : top + window;
    const int left = window % 4 == 3 ? 10 : 1;
    const int right = window % 4 == 3 ? 60 : kScreenColumns;
    if (random() % 3 != 0) {
      rows.ScrollUp(left, top, right, bottom);
      for (int r = top; r < bottom; ++r) {
        std::copy(moved[r].begin() + (left - 1), moved[r].begin() + right,
                  moved[r - 1].begin() + (left - 1));
      }
      std::fill(moved[bottom - 1].begin() + (left - 1), moved[bottom - 1].begin() + right, ' ');
    }
    // Every row is compared, not just the window's, since a change of ring must leave the rows
    // outside it alone.
    for (int r = 1; r <= kScreenRows; ++r) {
      ASSERT_EQ(std::string(moved[r - 1].begin(), moved[r - 1].end()), rows.Bytes(r))
          << "step " << step << " row " << r;
    }
  }
}

}  // namespace
}  // namespace platform
