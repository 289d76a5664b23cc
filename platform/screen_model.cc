/*
 * Keeps an 80x25 screen in memory and answers reads from a queue of scripted keys. Output lands in
 * cells at the cursor; a full row or an ended line goes through NextRow, which steps down or
 * scrolls the window. A read first records the whole screen, then takes keys from the front, so
 * keys must be pushed before the read that needs them. A line read echoes its edits into the same
 * grid.
 */
#include "platform/screen_model.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/line_editor.h"

namespace platform {
namespace {

// A line typed into the model echoes into its cells.
class GridEcho final : public LineEcho {
 public:
  explicit GridEcho(ScreenGrid& grid) : grid_(grid) {}
  void Echo(unsigned char c) override { grid_.Put(c); }
  void EraseBack() override { grid_.BackSpace(); }

 private:
  ScreenGrid& grid_;
};

}  // namespace

ScreenRows::ScreenRows() {
  for (auto& row : cells_) row.fill(' ');
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<unsigned char>(i);
}

void ScreenRows::ScrollUp(int left, int top, int right, int bottom) {
  // Only a full-width window can move whole rows; a narrower one shares its rows with cells
  // outside it, which must stay put.
  if (left == 1 && right == kScreenColumns) {
    // The top row's cells go round to the bottom.
    const unsigned char top_cells = order_[top - 1];
    // With top 1 and bottom 3, entries 0, 1, 2 become 1, 2, 0.
    std::memmove(&order_[top - 1], &order_[top], static_cast<std::size_t>(bottom - top));
    order_[bottom - 1] = top_cells;
    // Cells(bottom) now finds the old top row, so this must follow the table update.
    std::memset(Cells(bottom), ' ', kScreenColumns);
    return;
  }
  // Going downwards, each row is copied up before it is overwritten.
  for (int r = top; r < bottom; ++r) {
    std::copy(Cells(r + 1) + (left - 1), Cells(r + 1) + right, Cells(r) + (left - 1));
  }
  std::fill(Cells(bottom) + (left - 1), Cells(bottom) + right, ' ');
}

ScreenGrid::ScreenGrid() = default;

void ScreenGrid::Clear() {
  for (int r = top_; r <= bottom_; ++r) {
    std::fill(cells_.Cells(r) + (left_ - 1), cells_.Cells(r) + right_, ' ');
  }
  column_ = left_;
  row_ = top_;
}

void ScreenGrid::GotoXY(int column, int row) {
  int c = left_ + column - 1;
  // Positions count from the window's corner: with top_ 5, row 3 is screen row 7.
  int r = top_ + row - 1;
  // A position outside the window is not taken, as on the PC console.
  if (column < 1 || row < 1 || c > right_ || r > bottom_) return;
  column_ = c;
  row_ = r;
}

void ScreenGrid::NextRow() {
  if (row_ < bottom_) {
    ++row_;
    return;
  }
  // The listener can still read the top row here.
  if (listener_ != nullptr) listener_->BeforeScroll();
  cells_.ScrollUp(left_, top_, right_, bottom_);
}

void ScreenGrid::Put(unsigned char c) {
  cells_.Cells(row_)[column_ - 1] = c;
  // The wrap comes at once, so filling the window's bottom right cell scrolls it.
  if (column_ < right_) {
    ++column_;
    return;
  }
  column_ = left_;
  NextRow();
}

void ScreenGrid::PutWithinRow(const unsigned char* bytes, std::size_t count) {
  std::copy(bytes, bytes + count, cells_.Cells(row_) + (column_ - 1));
  column_ += static_cast<int>(count);
}

void ScreenGrid::EndLine() {
  column_ = left_;
  NextRow();
}

bool ScreenGrid::BackSpace() {
  if (column_ > left_) {
    --column_;
  } else if (row_ > top_) {
    --row_;
    column_ = right_;
  } else {
    return false;
  }
  cells_.Cells(row_)[column_ - 1] = ' ';
  return true;
}

void ScreenGrid::SetWindow(int left, int top, int right, int bottom) {
  // A refused window leaves the old one and the cursor unchanged.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  column_ = left_;
  row_ = top_;
}

std::string ScreenGrid::Row(int row) const { return std::string(RowBytes(row)); }

std::string ScreenGrid::TrimmedRow(int row) const {
  std::string text = Row(row);
  // For a blank row npos + 1 wraps to 0, and everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenGrid::Text() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += TrimmedRow(r) + '\n';
  return text;
}

void ScreenModel::PushKeys(const std::string& keys) {
  // Unsigned, so bytes above 127 don't become negative keys.
  for (unsigned char c : keys) keys_.push_back(c);
}

void ScreenModel::PushKey(int key) { keys_.push_back(key); }

void ScreenModel::PushLine(const std::string& line) {
  PushKeys(line);
  keys_.push_back(kEnterKey);
}

void ScreenModel::Write(std::string_view text) {
  grid_.Write(text, [](std::string_view, bool, int) {});
}

int ScreenModel::NextScriptKey() {
  if (keys_.empty()) throw InputEnded();
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

int ScreenModel::ReadKey() {
  // Recorded first, so a read that throws InputEnded still leaves its screen.
  screens_at_reads_.push_back(grid_.Text());
  return NextScriptKey();
}

std::string ScreenModel::ReadLine(std::size_t max_length) {
  screens_at_reads_.push_back(grid_.Text());
  GridEcho echo(grid_);
  LineEditor editor(max_length, echo);
  for (int key = NextScriptKey(); key != kEnterKey && key != '\n'; key = NextScriptKey()) {
    editor.Take(key);
  }
  grid_.EndLine();
  return editor.line();
}

}  // namespace platform
