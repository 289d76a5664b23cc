#include "platform/transcript_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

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
  writer.GotoXY(75, 5);
  writer.Write("0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345\n", writer.TakeBytes());
  writer.Finish();
  EXPECT_EQ("6789\n", writer.TakeBytes());
  writer.Finish();
  EXPECT_EQ("", writer.TakeBytes());

  TranscriptWriter ascii(false);
  ascii.Write("\x01\xe9x");
  ascii.EndLine();
  EXPECT_EQ("??x\n", ascii.TakeBytes());
}

TEST(TranscriptWriterTest, RowsNeverEndedGoOutInTheirOrderWhenTheScreenIsCleared) {
  TranscriptWriter writer(true);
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
  writer.Write("again");
  writer.SetWindow(1, 4, 80, 22);
  EXPECT_EQ("again\n", writer.TakeBytes());
}

TEST(TranscriptWriterTest, ACounterEndedInPlaceGoesOutAsItStandsWhenSomethingElseDoes) {
  TranscriptWriter writer(true);
  writer.GotoXY(20, 5);
  writer.Write("Individual record  RIN # ");
  writer.EndLine();
  for (int rin = 1; rin <= 300; ++rin) {
    writer.GotoXY(47, 5);
    writer.Write(std::to_string(rin));
    writer.EndLine();
  }
  const std::string header = std::string(19, ' ') + "Individual record  RIN #";
  EXPECT_EQ(header + "\n", writer.TakeBytes());
  writer.GotoXY(25, 8);
  writer.Write("Processing names in");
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

}  // namespace
}  // namespace platform
