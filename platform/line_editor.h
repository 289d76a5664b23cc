// The editing of a line typed at a prompt, the same on the terminal, on
// piped input and in the screen model: characters go in with echo up to the
// line's longest length; Backspace (or DEL) takes back the last one, Ctrl-U
// the whole line and Ctrl-W the last word with the blanks after it, as the
// shells do. No other control code and no special key goes into a line.
#ifndef PLATFORM_LINE_EDITOR_H_
#define PLATFORM_LINE_EDITOR_H_

#include <cstddef>
#include <string>

namespace platform {

// Where the line being typed shows.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  // Shows `c` at the cursor and moves on, as written text does.
  virtual void Echo(unsigned char c) = 0;
  // Blanks the character that Echo showed last and puts the cursor on it,
  // on the row above when that character ended a wrapped row.
  virtual void EraseBack() = 0;
};

class LineEditor {
 public:
  LineEditor(std::size_t max_length, LineEcho& echo) : max_length_(max_length), echo_(echo) {}

  // Takes one key of the line (Enter, which ends it, is the caller's).
  void Take(int key);
  const std::string& line() const { return line_; }

 private:
  void EraseLast();

  std::size_t max_length_;
  LineEcho& echo_;
  std::string line_;
};

}  // namespace platform

#endif  // PLATFORM_LINE_EDITOR_H_
