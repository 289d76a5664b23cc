// An in-memory 80x25 screen with a scripted keyboard, for tests.
//
// It follows the console's rules exactly (window, wrap, scroll, cursor); the
// terminal console keeps one as its copy of the screen, so the two cannot
// drift apart. Keys come from a script; when the script runs out, reads throw
// InputEnded. Waits are recorded, not slept.
#ifndef PLATFORM_SCREEN_MODEL_H_
#define PLATFORM_SCREEN_MODEL_H_

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

// The cells of an 80x25 screen, row by row. A scroll of a window as wide as
// the screen moves the window's entries in a table of where each row's cells
// are instead of moving the cells, so that a long table scrolls at the cost
// of one row a line.
class ScreenRows {
 public:
  ScreenRows();

  // The 80 cells of screen row `row` (1 to 25), valid until the next scroll.
  unsigned char* Cells(int row) { return cells_[order_[row - 1]].data(); }
  const unsigned char* Cells(int row) const { return cells_[order_[row - 1]].data(); }
  std::string_view Bytes(int row) const {
    return std::string_view(reinterpret_cast<const char*>(Cells(row)), kScreenColumns);
  }
  // Moves columns `left` to `right` of rows `top` + 1 to `bottom` up by one
  // row and blanks them on row `bottom`.
  void ScrollUp(int left, int top, int right, int bottom);

 private:
  std::array<std::array<unsigned char, kScreenColumns>, kScreenRows> cells_;
  // The index in cells_ of each screen row.
  std::array<unsigned char, kScreenRows> order_;
};

// The cells and cursor of an 80x25 screen with a window; no keyboard.
class ScreenGrid {
 public:
  // Told of every scroll of the window, just before it.
  class ScrollListener {
   public:
    virtual void BeforeScroll() = 0;

   protected:
    ~ScrollListener() = default;
  };

  ScreenGrid();
  void set_scroll_listener(ScrollListener* listener) { listener_ = listener; }

  void Clear();
  void GotoXY(int column, int row);
  // Puts one byte at the cursor and moves on, wrapping and scrolling.
  void Put(unsigned char c);
  // Puts `count` bytes at the cursor, which they must not carry to the
  // window's right edge (count < window_right() - cursor_column() + 1).
  void PutWithinRow(const unsigned char* bytes, std::size_t count);
  // How many bytes PutWithinRow takes from the cursor on.
  std::size_t RoomWithinRow() const { return static_cast<std::size_t>(right_ - column_); }
  // Puts `text` from the cursor on as Put does, a piece at a time: after
  // each piece put, `piece(bytes, wraps, row_before)` learns its bytes and
  // whether it ended at the window's right edge, so that the cursor went on
  // to the next row from `row_before`.
  template <typename Piece>
  void Write(std::string_view text, Piece&& piece);
  void EndLine();
  // Removes the character before the cursor, the last one of the row above
  // when the cursor stands at the window's left edge (line editing); false
  // at the window's top left, where nothing changes.
  bool BackSpace();
  // The row of the character that BackSpace removes; 0 for none.
  int RowBeforeCursor() const {
    if (column_ > left_) return row_;
    return row_ > top_ ? row_ - 1 : 0;
  }
  void SetWindow(int left, int top, int right, int bottom);

  // The 80 bytes of screen row `row` (1 to 25).
  std::string Row(int row) const;
  // The same bytes in place, valid until the grid changes.
  std::string_view RowBytes(int row) const { return cells_.Bytes(row); }
  // RowBytes without the trailing blanks.
  std::string_view TrimmedRowBytes(int row) const {
    std::string_view bytes = RowBytes(row);
    return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
  }
  // Row `row` without its trailing blanks.
  std::string TrimmedRow(int row) const;
  // All 25 trimmed rows, each followed by '\n'.
  std::string Text() const;
  // Cursor as screen column and row.
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  int window_top() const { return top_; }
  int window_bottom() const { return bottom_; }
  int window_left() const { return left_; }
  int window_right() const { return right_; }
  unsigned char Cell(int column, int row) const { return cells_.Cells(row)[column - 1]; }

 private:
  void NextRow();

  ScreenRows cells_;
  int column_ = 1, row_ = 1;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  ScrollListener* listener_ = nullptr;
};

template <typename Piece>
void ScreenGrid::Write(std::string_view text, Piece&& piece) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t done = 0;
  while (done < text.size()) {
    // What fits before the right edge goes in one piece; the byte at the
    // edge wraps.
    const std::size_t room = RoomWithinRow() + 1;
    const std::size_t run = std::min(room, text.size() - done);
    const bool wraps = run == room;
    const int row_before = row_;
    PutWithinRow(bytes + done, wraps ? run - 1 : run);
    if (wraps) Put(bytes[done + run - 1]);
    piece(text.substr(done, run), wraps, row_before);
    done += run;
  }
}

class ScreenModel : public Console {
 public:
  ScreenModel() = default;

  // Script: each byte of `keys` is one key.
  void PushKeys(const std::string& keys);
  void PushKey(int key);
  // A typed line: its bytes and Enter.
  void PushLine(const std::string& line);
  // Keys left in the script.
  std::size_t keys_left() const { return keys_.size(); }

  void ClearScreen() override { grid_.Clear(); }
  void GotoXY(int column, int row) override { grid_.GotoXY(column, row); }
  void Write(std::string_view text) override;
  void EndLine() override { grid_.EndLine(); }
  int ReadKey() override;
  bool KeyPressed() override { return true; }
  std::string ReadLine(std::size_t max_length) override;
  void SetWindow(int left, int top, int right, int bottom) override {
    grid_.SetWindow(left, top, right, bottom);
  }
  void Wait(int milliseconds) override { waits_.push_back(milliseconds); }

  const ScreenGrid& grid() const { return grid_; }
  std::string Row(int row) const { return grid_.Row(row); }
  std::string TrimmedRow(int row) const { return grid_.TrimmedRow(row); }
  std::string Text() const { return grid_.Text(); }
  const std::vector<int>& waits() const { return waits_; }
  // The whole screen (Text()) at each key or line read, in order.
  const std::vector<std::string>& screens_at_reads() const { return screens_at_reads_; }
  // Number of calls that read a key or a line.
  std::size_t reads() const { return screens_at_reads_.size(); }

 private:
  int NextScriptKey();

  ScreenGrid grid_;
  std::deque<int> keys_;
  std::vector<int> waits_;
  std::vector<std::string> screens_at_reads_;
};

}  // namespace platform

#endif  // PLATFORM_SCREEN_MODEL_H_
