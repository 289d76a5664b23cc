#include "platform/transcript_writer.h"

#include <cstring>

#include "platform/cp437.h"

namespace platform {

TranscriptWriter::TranscriptWriter(bool utf8) : utf8_(utf8) { grid_.set_scroll_listener(this); }

void TranscriptWriter::Touch(int row) {
  if (touched_[row - 1] != 0) return;
  touched_[row - 1] = ++touches_;
  ++touched_rows_;
  std::memcpy(sent_[row - 1].data(), grid_.RowBytes(row).data(), kScreenColumns);
}

void TranscriptWriter::Untouch(int row) {
  if (touched_[row - 1] == 0) return;
  touched_[row - 1] = 0;
  --touched_rows_;
}

void TranscriptWriter::WriteRow(int row) {
  AppendCp437Glyphs(grid_.TrimmedRowBytes(row), utf8_, out_);
  out_ += '\n';
  Untouch(row);
  last_completed_ = 0;
}

void TranscriptWriter::WriteWaitingRows(int before) {
  // Mostly nothing waits but the row in hand.
  const bool before_touched = before <= kScreenRows && touched_[before - 1] != 0;
  if (touched_rows_ == (before_touched ? 1 : 0)) return;
  const unsigned long limit = before > kScreenRows ? touches_ + 1 : touched_[before - 1];
  for (;;) {
    int first = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      unsigned long touched = touched_[row - 1];
      if (row == before || touched == 0 || (limit != 0 && touched >= limit)) continue;
      if (first == 0 || touched < touched_[first - 1]) first = row;
    }
    if (first == 0) return;
    if (Waiting(first)) {
      WriteRow(first);
    } else {
      Untouch(first);
    }
  }
}

void TranscriptWriter::Complete(int row) {
  // The same line ended again in place: it goes out when something else does.
  if (row == last_completed_) return;
  WriteWaitingRows(row);
  // A line end on a blank row is an empty line of its own.
  if (Waiting(row) || grid_.TrimmedRowBytes(row).empty()) WriteRow(row);
  last_completed_ = row;
}

void TranscriptWriter::BeforeScroll() {
  // The window's rows move: everything written goes out first, and the row
  // that the scroll leaves is complete.
  int bottom = grid_.window_bottom();
  WriteWaitingRows(bottom);
  if (Waiting(bottom) || grid_.TrimmedRowBytes(bottom).empty()) WriteRow(bottom);
  WriteWaitingRows(kScreenRows + 1);
  // Every row is as sent now, and stays so as the rows move.
  last_completed_ = 0;
}

void TranscriptWriter::ClearScreen() {
  // With nothing left waiting, the rows cleared count as sent.
  WriteWaitingRows(kScreenRows + 1);
  grid_.Clear();
  last_completed_ = 0;
}

void TranscriptWriter::SetWindow(int left, int top, int right, int bottom) {
  WriteWaitingRows(kScreenRows + 1);
  grid_.SetWindow(left, top, right, bottom);
  last_completed_ = 0;
}

void TranscriptWriter::Write(std::string_view text) {
  if (text.empty()) return;
  // Each row is noted before the text goes on it, which keeps its text as sent.
  Touch(grid_.cursor_row());
  const char* end = text.data() + text.size();
  grid_.Write(text, [this, end](std::string_view piece, bool wraps, int row_before) {
    if (!wraps) return;
    // On the window's last row the scroll has completed the row already.
    if (grid_.cursor_row() != row_before) Complete(row_before);
    // The rest of the text goes on the next row.
    if (piece.data() + piece.size() != end) Touch(grid_.cursor_row());
  });
}

void TranscriptWriter::Echo(unsigned char c) {
  const char byte = static_cast<char>(c);
  Write(std::string_view(&byte, 1));
}

void TranscriptWriter::EraseBack() {
  const int row = grid_.RowBeforeCursor();
  if (row == 0) return;
  Touch(row);
  grid_.BackSpace();
}

void TranscriptWriter::EndLine() {
  int row = grid_.cursor_row();
  // On the window's last row the scroll completes it.
  if (row != grid_.window_bottom()) Complete(row);
  grid_.EndLine();
}

}  // namespace platform
