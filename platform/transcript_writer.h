// The screen's text as plain lines, for an output that is not a terminal:
// a scripted run leaves a readable transcript, with no control sequences.
//
// A row of the screen goes out as one line (its text without trailing
// blanks, each byte as its code page 437 glyph, then '\n') once it is
// complete: when a line end or a wrap leaves it, and, for the rows written
// but never ended, when the screen is cleared, the window is set, the
// window scrolls or the output ends; those go out in the order in which they
// were first written to. A row goes out again only when its text has changed
// since. A line ended again and again on the same row with nothing else in
// between (a counter) goes out once, as it stands when something else does.
#ifndef PLATFORM_TRANSCRIPT_WRITER_H_
#define PLATFORM_TRANSCRIPT_WRITER_H_

#include <array>
#include <cstring>
#include <string_view>

#include "platform/screen_writer.h"

namespace platform {

class TranscriptWriter final : public ScreenWriter, private ScreenGrid::ScrollListener {
 public:
  // Glyphs in UTF-8 when `utf8`, otherwise in ASCII.
  explicit TranscriptWriter(bool utf8);
  TranscriptWriter(const TranscriptWriter&) = delete;
  TranscriptWriter& operator=(const TranscriptWriter&) = delete;

  void ClearScreen() override;
  void GotoXY(int column, int row) override { grid_.GotoXY(column, row); }
  void Write(std::string_view text) override;
  void EndLine() override;
  void SetWindow(int left, int top, int right, int bottom) override;
  void Echo(unsigned char c) override;
  void EraseBack() override;
  void Finish() override { WriteWaitingRows(kScreenRows + 1); }
  // A transcript never loses its lines.
  void Redraw() override {}

 private:
  void BeforeScroll() override;

  // Notes that row `row` is about to be written to.
  void Touch(int row);
  // Forgets that row `row` was written to.
  void Untouch(int row);
  bool Waiting(int row) const {
    return touched_[row - 1] != 0 &&
           std::memcmp(grid_.RowBytes(row).data(), sent_[row - 1].data(), kScreenColumns) != 0;
  }
  // A line end or a wrap left row `row`.
  void Complete(int row);
  // Writes the rows with text not yet sent that were first written to
  // before row `before` was (all of them for kScreenRows + 1), in that order.
  void WriteWaitingRows(int before);
  void WriteRow(int row);

  bool utf8_;
  // Each row written to since it was sent, as it stood before that: as it
  // was sent. A row not written to is as sent, so it needs no copy.
  std::array<std::array<unsigned char, kScreenColumns>, kScreenRows> sent_;
  // When each row was first written to since it was sent, by a count of
  // touches; 0 for none.
  std::array<unsigned long, kScreenRows> touched_{};
  unsigned long touches_ = 0;
  int touched_rows_ = 0;  // rows with touched_ not 0
  // The row that the last completed line stood on, while nothing else was
  // sent; 0 for none.
  int last_completed_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_TRANSCRIPT_WRITER_H_
