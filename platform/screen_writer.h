// What the console's output makes of its 80x25 screen: the bytes for a
// terminal (Vt100Writer) or a transcript of plain lines (TranscriptWriter).
//
// A writer keeps a ScreenGrid as its copy of the screen and applies every
// console operation to it (Console has their contracts), appending the bytes
// to send. It writes nothing itself: the console sends bytes() on.
#ifndef PLATFORM_SCREEN_WRITER_H_
#define PLATFORM_SCREEN_WRITER_H_

#include <string>
#include <string_view>
#include <utility>

#include "platform/line_editor.h"
#include "platform/screen_model.h"

namespace platform {

class ScreenWriter : public LineEcho {
 public:
  virtual void ClearScreen() = 0;
  virtual void GotoXY(int column, int row) = 0;
  virtual void Write(std::string_view text) = 0;
  virtual void EndLine() = 0;
  virtual void SetWindow(int left, int top, int right, int bottom) = 0;
  // The end of the output: appends what the screen holds and has not yet
  // been sent in full.
  virtual void Finish() = 0;
  // Replaces the bytes not yet sent by the whole screen, for a terminal
  // that has lost it (after a stop, or a message in its place).
  virtual void Redraw() = 0;

  const ScreenGrid& grid() const { return grid_; }
  // The bytes not yet sent; the console empties it once they are.
  std::string& bytes() { return out_; }
  // The bytes not yet sent, taken.
  std::string TakeBytes() { return std::exchange(out_, std::string()); }

 protected:
  ScreenGrid grid_;
  std::string out_;
};

}  // namespace platform

#endif  // PLATFORM_SCREEN_WRITER_H_
