// The VT100 bytes that make a terminal show the console's 80x25 screen at
// its top left, whatever the terminal's size: a wrap or a line end is an
// explicit CR LF, and the scroll region is the window's rows, so a line end
// on the window's last row scrolls only the window. Each byte of text goes
// out as its code page 437 glyph.
#ifndef PLATFORM_VT100_WRITER_H_
#define PLATFORM_VT100_WRITER_H_

#include <string>
#include <string_view>

#include "platform/screen_writer.h"

namespace platform {

class Vt100Writer final : public ScreenWriter {
 public:
  // Starts with the bytes that blank the terminal; glyphs in UTF-8 when
  // `utf8`, otherwise in ASCII.
  explicit Vt100Writer(bool utf8);

  void ClearScreen() override;
  void GotoXY(int column, int row) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  void SetWindow(int left, int top, int right, int bottom) override;
  void Echo(unsigned char c) override;
  void EraseBack() override;
  // The terminal gets back its modes and sequences elsewhere.
  void Finish() override {}
  void Redraw() override;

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
};

// The bytes that blank a terminal of `columns` x `rows` and show, centred,
// that `program` needs one of 80x25, the size it has, and "Q to quit".
std::string TooSmallMessage(std::string_view program, int columns, int rows);

}  // namespace platform

#endif  // PLATFORM_VT100_WRITER_H_
