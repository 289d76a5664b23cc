#include "platform/screen_model.h"

#include <algorithm>
#include <cstring>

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

ScreenGrid::ScreenGrid() {
  for (auto& row : cells_) row.fill(' ');
}

void ScreenGrid::Clear() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = left_; c <= right_; ++c) cells_[r - 1][c - 1] = ' ';
  }
  column_ = left_;
  row_ = top_;
}

void ScreenGrid::GotoXY(int column, int row) {
  int c = left_ + column - 1;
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
  if (listener_ != nullptr) listener_->BeforeScroll();
  if (left_ == 1 && right_ == kScreenColumns) {
    // Full-width rows lie side by side: the window moves up in one piece.
    std::memmove(cells_[top_ - 1].data(), cells_[top_].data(),
                 static_cast<std::size_t>(bottom_ - top_) * kScreenColumns);
  } else {
    for (int r = top_; r < bottom_; ++r) {
      std::copy(cells_[r].begin() + (left_ - 1), cells_[r].begin() + right_,
                cells_[r - 1].begin() + (left_ - 1));
    }
  }
  std::fill(cells_[bottom_ - 1].begin() + (left_ - 1), cells_[bottom_ - 1].begin() + right_, ' ');
  if (listener_ != nullptr) listener_->AfterScroll();
}

void ScreenGrid::Put(unsigned char c) {
  cells_[row_ - 1][column_ - 1] = c;
  if (column_ < right_) {
    ++column_;
    return;
  }
  column_ = left_;
  NextRow();
}

void ScreenGrid::PutWithinRow(const unsigned char* bytes, std::size_t count) {
  std::copy(bytes, bytes + count, cells_[row_ - 1].begin() + (column_ - 1));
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
  cells_[row_ - 1][column_ - 1] = ' ';
  return true;
}

void ScreenGrid::SetWindow(int left, int top, int right, int bottom) {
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

std::string ScreenGrid::Row(int row) const {
  const auto& cells = cells_[row - 1];
  return std::string(cells.begin(), cells.end());
}

std::string ScreenGrid::TrimmedRow(int row) const {
  std::string text = Row(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenGrid::Text() const {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += TrimmedRow(r) + '\n';
  return text;
}

void ScreenModel::PushKeys(const std::string& keys) {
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
