// The VT100 bytes that make a terminal show the console's 80x25 screen.
//
// The writer keeps a ScreenGrid as its picture of the screen, applies every
// console operation to it and appends the bytes that make the terminal show
// the same picture at its top left, whatever the terminal's size: a wrap or
// a line end is an explicit CR LF, and the scroll region is the window's
// rows, so a line end on the window's last row scrolls only the window. Each
// byte of text goes out as its code page 437 glyph. It writes nothing
// itself: the console sends bytes() on.
#ifndef PLATFORM_VT100_WRITER_H_
#define PLATFORM_VT100_WRITER_H_

#include <string>
#include <string_view>

#include "platform/line_editor.h"
#include "platform/screen_model.h"

namespace platform {

class Vt100Writer final : public LineEcho {
 public:
  // Starts with the bytes that blank the terminal; glyphs in UTF-8 when
  // `utf8`, otherwise in ASCII.
  explicit Vt100Writer(bool utf8);

  // The console's operations (Console has their contracts).
  void ClearScreen();
  void GotoXY(int column, int row);
  void Write(std::string_view text);
  void EndLine();
  void SetWindow(int left, int top, int right, int bottom);
  void Echo(unsigned char c) override;
  void EraseBack() override;
  // Replaces the bytes not yet sent by the whole picture, for a terminal
  // that has lost it (after a stop).
  void Redraw();

  const ScreenGrid& grid() const { return grid_; }
  // The bytes not yet sent; the console empties it once they are.
  std::string& bytes() { return out_; }

 private:
  // The cursor went to the next row of the window from `row_before`.
  void NewRow(int row_before);
  void EmitCursor();
  void EmitScrollRegion();
  void EmitCells(int left, int top, int right, int bottom);
  // Whether CR LF on the window's last row scrolls just the window, through
  // the scroll region; other windows are redrawn when they scroll.
  bool RegionScrolls() const;

  bool utf8_;
  ScreenGrid grid_;
  std::string out_;
};

}  // namespace platform

#endif  // PLATFORM_VT100_WRITER_H_
