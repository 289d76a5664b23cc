// The text console: an 80-column, 25-row screen and a keyboard.
//
// Positions are column, row, counted from 1, relative to the active window
// (the whole screen unless SetWindow confined output). Writing past the
// window's right edge wraps to the next row; a line end or a wrap on the
// window's last row scrolls the window, and only the window, up by one row.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Keys are the byte codes 0 to 255 of ordinary keys (Ctrl-P is 16, Enter 13).
// A special key (arrow, function key, Home, Insert, ...) reads as one key of
// kSpecialKey or above, which no prompt accepts.
constexpr int kSpecialKey = 0x100;
constexpr int kEnterKey = 13;
constexpr int kBackspaceKey = 8;

class Console {
 public:
  virtual ~Console() = default;

  // Blanks the active window and puts the cursor at its top left.
  virtual void ClearScreen() = 0;
  // Puts the cursor at `column`, `row` of the active window.
  virtual void GotoXY(int column, int row) = 0;
  // Writes `text` from the cursor on; every byte shows as one glyph, never as a control.
  virtual void Write(std::string_view text) = 0;
  // Ends the line: the cursor goes to column 1 of the next row of the window.
  virtual void EndLine() = 0;
  // Reads one key without echo, after all output has reached the screen.
  // Throws InputEnded when the input has ended.
  virtual int ReadKey() = 0;
  // Whether a key is waiting to be read (also true once the input has ended).
  virtual bool KeyPressed() = 0;
  // Reads a line with echo and backspace editing, keeping at most
  // `max_length` characters; Enter echoes as a line end. Throws InputEnded.
  virtual std::string ReadLine(std::size_t max_length) = 0;
  // Confines output to the window from `left`, `top` to `right`, `bottom`
  // (screen positions) with the cursor at its top left.
  virtual void SetWindow(int left, int top, int right, int bottom) = 0;
  // Makes the whole screen the window again, cursor at its top left.
  void ResetWindow() { SetWindow(1, 1, kScreenColumns, kScreenRows); }
  // Waits `milliseconds`, after all output has reached the screen.
  virtual void Wait(int milliseconds) = 0;
};

// Writes `text` at `column`, `row`, and with WriteLineAt a line end after it.
void WriteAt(Console& console, int column, int row, std::string_view text);
void WriteLineAt(Console& console, int column, int row, std::string_view text);

// Writes `text` right-aligned in a field of `width` columns (wider texts whole).
void WriteRightAligned(Console& console, std::string_view text, int width);

// `text` in lines of at most `width` characters, broken at blanks (a word
// longer than a line at the line's end); each line end in `text` ends a
// line too. No line begins or ends with a blank that stood at a break.
std::vector<std::string> WrapAtWords(std::string_view text, std::size_t width);

// Writes `text` wrapped at words to lines of kScreenColumns - 1 characters,
// each from column 1 of the cursor's row on, with a line end: a long message
// breaks between words, never inside one.
void WriteWrapped(Console& console, std::string_view text);

}  // namespace platform

#endif  // PLATFORM_CONSOLE_H_
