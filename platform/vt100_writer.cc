/*
 * Keeps the grid and the terminal in step: a call changes grid_ and appends to out_ the bytes that
 * have the same effect on the terminal. Cursor positions are read back from the grid after the
 * change. Write, Echo and EndLine share NewRow, which either leaves the scroll to the terminal or
 * sends the window's cells again.
 */
#include "platform/vt100_writer.h"

#include <algorithm>
#include <iterator>

#include "platform/cp437.h"

namespace platform {
namespace {

// Scroll region rows 1 to 25 (a taller terminal then scrolls like 25 rows),
// the whole terminal blank, cursor home.
constexpr char kStartSequence[] = "\x1b[1;25r\x1b[2J\x1b[H";

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

Vt100Writer::Vt100Writer(bool utf8) : utf8_(utf8) { out_ = kStartSequence; }

// A scroll region covers whole rows and needs at least two of them, so a narrow or one-row window
// does not qualify.
bool Vt100Writer::RegionScrolls() const {
  return grid_.window_left() == 1 && grid_.window_right() == kScreenColumns &&
         grid_.window_bottom() > grid_.window_top();
}

void Vt100Writer::EmitCursor() { out_ += CursorTo(grid_.cursor_column(), grid_.cursor_row()); }

// Setting the region also moves the terminal's cursor to the top left, so callers send EmitCursor
// afterwards.
void Vt100Writer::EmitScrollRegion() {
  if (RegionScrolls()) {
    out_ += "\x1b[" + std::to_string(grid_.window_top()) + ";" +
            std::to_string(grid_.window_bottom()) + "r";
  } else {
    out_ += "\x1b[1;25r";
  }
}

void Vt100Writer::EmitCells(int left, int top, int right, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    out_ += CursorTo(left, row);
    for (int column = left; column <= right; ++column) {
      AppendCp437Glyph(grid_.Cell(column, row), utf8_, out_);
    }
  }
}

void Vt100Writer::Redraw() {
  // The grid already holds the effect of the bytes not yet sent.
  out_ = kStartSequence;
  EmitCells(1, 1, kScreenColumns, kScreenRows);
  EmitScrollRegion();
  EmitCursor();
}

void Vt100Writer::Echo(unsigned char c) {
  // Both values are read before Put, which moves the cursor on.
  bool wraps = grid_.cursor_column() == grid_.window_right();
  int row_before = grid_.cursor_row();
  grid_.Put(c);
  AppendCp437Glyph(c, utf8_, out_);
  if (wraps) NewRow(row_before);
}

void Vt100Writer::NewRow(int row_before) {
  if (RegionScrolls()) {
    // CR also ends an 80-column terminal's pending wrap after column 80.
    out_ += "\r\n";
    return;
  }
  // The grid has scrolled by now, so its cells are the new picture; on a higher row only the
  // cursor moves.
  if (row_before == grid_.window_bottom()) {
    EmitCells(grid_.window_left(), grid_.window_top(), grid_.window_right(), grid_.window_bottom());
  }
  EmitCursor();
}

void Vt100Writer::EraseBack() {
  if (!grid_.BackSpace()) return;
  EmitCursor();
  out_ += ' ';
  // The blank moved the cursor one column right, so it is placed again.
  EmitCursor();
}

void Vt100Writer::ClearScreen() {
  grid_.Clear();
  for (int row = grid_.window_top(); row <= grid_.window_bottom(); ++row) {
    out_ += CursorTo(grid_.window_left(), row);
    if (grid_.window_left() == 1 && grid_.window_right() == kScreenColumns) {
      out_ += "\x1b[K";
    } else {
      out_.append(static_cast<std::size_t>(grid_.window_right() - grid_.window_left() + 1), ' ');
    }
  }
  EmitCursor();
}

void Vt100Writer::GotoXY(int column, int row) {
  grid_.GotoXY(column, row);
  // The grid adds the window's offset: (1, 19) in a window from row 4 is row 22.
  EmitCursor();
}

void Vt100Writer::Write(std::string_view text) {
  grid_.Write(text, [this](std::string_view piece, bool wraps, int row_before) {
    AppendCp437Glyphs(piece, utf8_, out_);
    if (wraps) NewRow(row_before);
  });
}

void Vt100Writer::EndLine() {
  int row_before = grid_.cursor_row();
  grid_.EndLine();
  NewRow(row_before);
}

std::string TooSmallMessage(std::string_view program, int columns, int rows) {
  const std::string lines[] = {
      std::string(program) + " needs a terminal of " + std::to_string(kScreenColumns) + "x" +
          std::to_string(kScreenRows) + ".",
      "This one is " + std::to_string(columns) + "x" + std::to_string(rows) + ".",
      "Make it larger, or press Q to quit.",
  };
  constexpr int kLines = static_cast<int>(std::size(lines));
  // The whole terminal scrolls and is blank.
  std::string message = "\x1b[r\x1b[2J";
  // With 20 rows, (20 - 3) / 2 + 1 = 9, so the lines stand on rows 9 to 11; a smaller terminal
  // than the text starts at 1.
  const int top = std::max(1, (rows - kLines) / 2 + 1);
  for (int i = 0; i < kLines; ++i) {
    const int width = static_cast<int>(lines[i].size());
    message += CursorTo(std::max(1, (columns - width) / 2 + 1), top + i) + lines[i];
  }
  return message;
}

void Vt100Writer::SetWindow(int left, int top, int right, int bottom) {
  grid_.SetWindow(left, top, right, bottom);
  EmitScrollRegion();
  EmitCursor();
}

}  // namespace platform
