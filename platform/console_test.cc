#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/program.h"
#include "platform/screen_model.h"

namespace platform {
namespace {

TEST(WrapAtWordsTest, BreaksAtTheLastBlankThatFits) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"", {""}},
      {"one two", {"one two"}},
      {"one two three", {"one two", "three"}},           // "one two" is 7 of 10
      {"one two   three", {"one two", "three"}},         // the blanks at a break go
      {"one two th", {"one two th"}},                    // exactly 10
      {"abcdefghijklmn op", {"abcdefghij", "klmn op"}},  // a word longer than a line
      {"a\nb c d e f g h", {"a", "b c d e f", "g h"}},
      {"/home/ann/my paf/marr2.dat", {"/home/ann/", "my", "paf/marr2.", "dat"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.lines, WrapAtWords(c.text, 10)) << c.text;
}

// A failure clears whatever screen and window the program had, and its
// report and advice break between words.
TEST(ShowFailureTest, ReportAndAdviceOnACleanScreenWrappedAtWords) {
  ScreenModel screen;
  WriteLineAt(screen, 1, 10, "a stale table line");
  screen.SetWindow(1, 4, 80, 22);
  RunError error{kAccessDenied,
                 Operation::kCreate,
                 "/home/ann/a rather long directory name/paf/name2.tmp",
                 -1,
                 "Permission denied",
                 ""};
  error.advice = "Your files are unchanged. Make the directory writable and start TORVEL again.";
  ShowFailure(screen, error);
  EXPECT_EQ("", screen.TrimmedRow(1));
  EXPECT_EQ("Runtime error 5: creating /home/ann/a rather long directory name/paf/name2.tmp:",
            screen.TrimmedRow(3));
  EXPECT_EQ("Permission denied", screen.TrimmedRow(4));
  EXPECT_EQ("", screen.TrimmedRow(5));
  EXPECT_EQ("Your files are unchanged. Make the directory writable and start TORVEL again.",
            screen.TrimmedRow(6));
  EXPECT_EQ("", screen.TrimmedRow(10));
}

}  // namespace
}  // namespace platform
