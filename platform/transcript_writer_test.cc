/*
 * Feeds screen calls to TranscriptWriter and compares the exact bytes that TakeBytes then gives.
 * TakeBytes also empties the output, so an expectation covers just what went out since the
 * previous one. The random test runs CopyingTranscript beside the writer, gives both the same
 * calls and needs equal bytes and equal grids after each step. CopyingTranscript reaches the same
 * lines in the same order by plainer bookkeeping: it compares whole rows with kept copies and
 * refreshes those copies after a scroll.
 */
#include "platform/transcript_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"

namespace platform {
namespace {

TEST(TranscriptWriterTest, ALineGoesOutWhenALineEndOrAWrapCompletesIt) {
  TranscriptWriter writer(true);
  writer.GotoXY(30, 2);
  writer.Write("TITLE\x01");
  EXPECT_EQ("", writer.TakeBytes());
  writer.EndLine();
  EXPECT_EQ(std::string(29, ' ') + "TITLE☺\n", writer.TakeBytes());
  // An empty line ended is an empty line.
  writer.EndLine();
  EXPECT_EQ("\n", writer.TakeBytes());
  // Columns 75 to 80 take six characters, so the wrap completes row 5 with "012345"; "6789" starts
  // row 6 and waits there until Finish.
  writer.GotoXY(75, 5);
  writer.Write("0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345\n", writer.TakeBytes());
  writer.Finish();
  EXPECT_EQ("6789\n", writer.TakeBytes());
  // WriteRow has taken row 6 off the waiting rows, so a second Finish finds nothing.
  writer.Finish();
  EXPECT_EQ("", writer.TakeBytes());

  TranscriptWriter ascii(false);
  ascii.Write("\x01\xe9x");
  ascii.EndLine();
  EXPECT_EQ("??x\n", ascii.TakeBytes());
}

TEST(TranscriptWriterTest, RowsNeverEndedGoOutInTheirOrderWhenTheScreenIsCleared) {
  TranscriptWriter writer(true);
  // Rows 10, 3 and 20 get the touch numbers 1, 2 and 3 and go out by these, not from the top down.
  writer.GotoXY(1, 10);
  writer.Write("written first");
  writer.GotoXY(1, 3);
  writer.Write("then this");
  writer.GotoXY(1, 20);
  writer.Write("Prompt ? ");
  writer.Echo('y');
  writer.Echo('x');
  writer.EraseBack();
  writer.ClearScreen();
  EXPECT_EQ("written first\nthen this\nPrompt ? y\n", writer.TakeBytes());
  // Rows that have not changed since do not go out again.
  writer.GotoXY(1, 1);
  writer.Write("again");
  writer.EndLine();
  writer.GotoXY(1, 1);
  // This touches row 1 but leaves its bytes as sent, so SetWindow drops the row without a line.
  writer.Write("again");
  writer.SetWindow(1, 4, 80, 22);
  EXPECT_EQ("again\n", writer.TakeBytes());
}

TEST(TranscriptWriterTest, ACounterEndedInPlaceGoesOutAsItStandsWhenSomethingElseDoes) {
  TranscriptWriter writer(true);
  writer.GotoXY(20, 5);
  writer.Write("Individual record  RIN # ");
  writer.EndLine();
  // The first line end sent the header and left last_completed_ at 5, so Complete returns at once
  // for these 300 line ends, and row 5 just stays touched.
  for (int rin = 1; rin <= 300; ++rin) {
    writer.GotoXY(47, 5);
    writer.Write(std::to_string(rin));
    writer.EndLine();
  }
  const std::string header = std::string(19, ' ') + "Individual record  RIN #";
  EXPECT_EQ(header + "\n", writer.TakeBytes());
  writer.GotoXY(25, 8);
  writer.Write("Processing names in");
  // Completing row 8 first sends row 5, which was touched earlier. Its "#" stands in column 43 and
  // the number starts in column 47, hence the three blanks before 300.
  writer.EndLine();
  EXPECT_EQ(header + "   300\n" + std::string(24, ' ') + "Processing names in\n",
            writer.TakeBytes());
}

TEST(TranscriptWriterTest, AScrollingWindowGivesEachLineOnceAndTheFrameFirst) {
  TranscriptWriter writer(true);
  writer.GotoXY(25, 1);
  writer.Write("HEAD");
  writer.GotoXY(1, 5);
  writer.Write("FOOT");
  writer.SetWindow(1, 2, 80, 4);
  EXPECT_EQ(std::string(24, ' ') + "HEAD\nFOOT\n", writer.TakeBytes());
  // The window has three rows: "one" and "two" go out through Complete, and from "three" on the
  // scroll sends the bottom row, the empty line included.
  for (const char* line : {"one", "two", "three", "four", "", "six"}) {
    writer.Write(line);
    writer.EndLine();
  }
  writer.Write(std::string(80, 'x') + "y");
  EXPECT_EQ("one\ntwo\nthree\nfour\n\nsix\n" + std::string(80, 'x') + "\n", writer.TakeBytes());
  writer.EndLine();
  EXPECT_EQ("y\n", writer.TakeBytes());
  writer.Finish();
  EXPECT_EQ("", writer.TakeBytes());
}

// The transcript as it was made before the rows as sent scrolled with the
// screen: the window's rows as sent are copied from the screen after every
// scroll, and every row is a string of its own.
class CopyingTranscript final : public ScreenWriter, private ScreenGrid::ScrollListener {
 public:
  CopyingTranscript() {
    // Waiting compares without looking at touched_, so the copies must start as the blank screen
    // does.
    sent_.fill(std::string(kScreenColumns, ' '));
    grid_.set_scroll_listener(this);
  }
  void ClearScreen() override {
    WriteWaitingRows(kScreenRows + 1);
    grid_.Clear();
    WindowSent();
    last_completed_ = 0;
  }
  void GotoXY(int column, int row) override { grid_.GotoXY(column, row); }
  void Write(std::string_view text) override {
    grid_.Write(text, [this](std::string_view, bool wraps, int row_before) {
      // A wrap that leaves the cursor on the same row was a scroll: BeforeScroll has already sent
      // the row, and only the copies need refreshing.
      if (wraps && grid_.cursor_row() == row_before) return AfterScroll();
      Touch(row_before);
      if (wraps) Complete(row_before);
    });
  }
  void EndLine() override {
    int row = grid_.cursor_row();
    // Read before grid_.EndLine moves the cursor. AfterScroll has to come after it, when the rows
    // have moved.
    const bool scrolls = row == grid_.window_bottom();
    if (!scrolls) Complete(row);
    grid_.EndLine();
    if (scrolls) AfterScroll();
  }
  void SetWindow(int left, int top, int right, int bottom) override {
    WriteWaitingRows(kScreenRows + 1);
    grid_.SetWindow(left, top, right, bottom);
    last_completed_ = 0;
  }
  void Echo(unsigned char c) override {
    const char byte = static_cast<char>(c);
    Write(std::string_view(&byte, 1));
  }
  void EraseBack() override {
    // The row is taken after the step back, which may have gone to the row above. Touch only gives
    // a number here, so it may follow the change; TranscriptWriter copies the row and must touch
    // it first.
    if (grid_.BackSpace()) Touch(grid_.cursor_row());
  }
  void Finish() override { WriteWaitingRows(kScreenRows + 1); }
  void Redraw() override {}

 private:
  void BeforeScroll() override {
    int bottom = grid_.window_bottom();
    WriteWaitingRows(bottom);
    if (Waiting(bottom) || grid_.TrimmedRowBytes(bottom).empty()) WriteRow(bottom);
    WriteWaitingRows(kScreenRows + 1);
  }
  void AfterScroll() {
    WindowSent();
    last_completed_ = 0;
  }
  void Touch(int row) {
    // A row keeps the number of its first touch, which sets its place in the output.
    if (touched_[row - 1] == 0) touched_[row - 1] = ++touches_;
  }
  bool Waiting(int row) const { return grid_.RowBytes(row) != sent_[row - 1]; }
  void Complete(int row) {
    if (row == last_completed_) return;
    WriteWaitingRows(row);
    if (Waiting(row) || grid_.TrimmedRowBytes(row).empty()) WriteRow(row);
    // Set last, because WriteRow resets it to 0.
    last_completed_ = row;
  }
  void WriteWaitingRows(int before) {
    // A limit of 0 means that row `before` was not touched, and then every other touched row goes
    // out. For kScreenRows + 1 the limit lies above all numbers given so far. With rows 10, 3 and
    // 20 numbered 1, 2 and 3, completing row 20 sends rows 10 and 3 first.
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
        // Either branch clears the number of the row found, so the search ends after at most one
        // pass for each touched row and a last empty one.
        touched_[first - 1] = 0;
      }
    }
  }
  void WriteRow(int row) {
    for (unsigned char c : grid_.TrimmedRowBytes(row)) AppendCp437Glyph(c, true, out_);
    out_ += '\n';
    sent_[row - 1] = grid_.RowBytes(row);
    touched_[row - 1] = 0;
    last_completed_ = 0;
  }
  // After a scroll a row number stands for other text, so the whole window is copied anew and none
  // of its rows waits.
  void WindowSent() {
    for (int row = grid_.window_top(); row <= grid_.window_bottom(); ++row) {
      sent_[row - 1] = grid_.RowBytes(row);
      touched_[row - 1] = 0;
    }
  }

  std::array<std::string, kScreenRows> sent_;
  std::array<unsigned long, kScreenRows> touched_{};
  unsigned long touches_ = 0;
  int last_completed_ = 0;
};

TEST(TranscriptWriterTest, RandomScreensGiveTheTranscriptOfCopyingEveryScrolledRow) {
  // The fixed seed makes a failing round and step come back on the next run.
  std::mt19937 random(25);
  for (int round = 0; round < 200; ++round) {
    TranscriptWriter writer(true);
    CopyingTranscript copying;
    std::vector<ScreenWriter*> both = {&writer, &copying};
    auto pick = [&](int from, int to) {
      return from + static_cast<int>(random() % (to - from + 1));
    };
    for (int step = 0; step < 300; ++step) {
      std::string text;
      int a = 0, b = 0, c = 0, d = 0;
      const int op = pick(0, 19);
      if (op <= 6) {
        // Mostly table lines and short words; some are longer than a row,
        // some repeat what the row holds.
        const int length = op == 0 ? pick(81, 200) : op <= 3 ? 79 : pick(0, 12);
        const char letter = static_cast<char>(pick(0, 3) == 0 ? '\xE9' : 'a' + pick(0, 2));
        for (int i = 0; i < length; ++i) text += pick(0, 3) == 0 ? ' ' : letter;
      } else if (op == 15) {
        // The whole width, a frame's window or a part of the screen; at
        // times a window that is no window.
        const int kind = pick(0, 3);
        a = kind == 3 ? pick(0, 81) : kind == 2 ? pick(1, 40) : 1;
        b = kind == 0 ? 1 : pick(0, 25);
        c = kind == 3 ? pick(0, 81) : kind == 2 ? pick(41, 80) : 80;
        d = kind == 0 ? 25 : pick(b, 26);
      } else {
        // Both ranges reach past the screen's 80 columns and 25 rows, and down to 0.
        a = pick(0, 82);
        b = pick(0, 26);
      }
      // The random values are drawn before this loop, so both writers get identical calls.
      for (ScreenWriter* w : both) {
        if (op <= 6) w->Write(text);
        if (op >= 7 && op <= 11) w->EndLine();
        if (op == 12) w->GotoXY(a, b);
        if (op == 13) w->ClearScreen();
        if (op == 14) w->GotoXY(1, b);
        if (op == 15) w->SetWindow(a, b, c, d);
        if (op == 16) w->Echo(static_cast<unsigned char>('A' + a % 26));
        if (op == 17) w->EraseBack();
        if (op == 18) w->Finish();
        if (op == 19) w->Write("\x01");
      }
      ASSERT_EQ(copying.TakeBytes(), writer.TakeBytes()) << "round " << round << " step " << step;
      ASSERT_EQ(copying.grid().Text(), writer.grid().Text()) << "round " << round;
    }
  }
}

TEST(TranscriptWriterTest, ALongScrollOfTableLinesGivesEachLineOnceInOrder) {
  TranscriptWriter writer(true);
  writer.GotoXY(1, 1);
  writer.Write("HEAD");
  writer.GotoXY(1, 23);
  writer.Write("FOOT");
  writer.SetWindow(1, 4, 80, 22);
  std::string expected = "HEAD\nFOOT\n";
  for (int i = 0; i < 5000; ++i) {
    // The longest line, for 4999, has 9 + 60 + 1 = 70 characters, so none wraps. Every seventh has
    // blanks inside, which must stay, as the last byte is not a blank.
    std::string line =
        "line " + std::to_string(i) + std::string(60, i % 7 == 0 ? ' ' : '.') + "\xB3";
    writer.Write(line);
    writer.EndLine();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::string shown;
    AppendCp437Glyphs(line, true, shown);
    expected += shown + "\n";
  }
  // Each line has already gone out, by Complete on rows 4 to 21 or by the scroll on row 22, so
  // this adds nothing.
  writer.Finish();
  EXPECT_EQ(expected, writer.TakeBytes());
}

}  // namespace
}  // namespace platform
