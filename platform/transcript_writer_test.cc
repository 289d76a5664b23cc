#include "platform/transcript_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace platform {
namespace {

// The lines the writer has made since the last call, taken.
std::string Taken(TranscriptWriter& writer) {
  std::string bytes = writer.bytes();
  writer.bytes().clear();
  return bytes;
}

TEST(TranscriptWriterTest, ALineGoesOutWhenALineEndOrAWrapCompletesIt) {
  TranscriptWriter writer(true);
  writer.GotoXY(30, 2);
  writer.Write("TITLE\x01");
  EXPECT_EQ("", Taken(writer));
  writer.EndLine();
  EXPECT_EQ(std::string(29, ' ') + "TITLE☺\n", Taken(writer));
  // An empty line ended is an empty line.
  writer.EndLine();
  EXPECT_EQ("\n", Taken(writer));
  writer.GotoXY(75, 5);
  writer.Write("0123456789");
  EXPECT_EQ(std::string(74, ' ') + "012345\n", Taken(writer));
  writer.Finish();
  EXPECT_EQ("6789\n", Taken(writer));
  writer.Finish();
  EXPECT_EQ("", Taken(writer));

  TranscriptWriter ascii(false);
  ascii.Write("\x01\xe9x");
  ascii.EndLine();
  EXPECT_EQ("??x\n", Taken(ascii));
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
  EXPECT_EQ("written first\nthen this\nPrompt ? y\n", Taken(writer));
  // Rows that have not changed since do not go out again.
  writer.GotoXY(1, 1);
  writer.Write("again");
  writer.EndLine();
  writer.GotoXY(1, 1);
  writer.Write("again");
  writer.SetWindow(1, 4, 80, 22);
  EXPECT_EQ("again\n", Taken(writer));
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
  EXPECT_EQ(header + "\n", Taken(writer));
  writer.GotoXY(25, 8);
  writer.Write("Processing names in");
  writer.EndLine();
  EXPECT_EQ(header + "   300\n" + std::string(24, ' ') + "Processing names in\n", Taken(writer));
}

TEST(TranscriptWriterTest, AScrollingWindowGivesEachLineOnceAndTheFrameFirst) {
  TranscriptWriter writer(true);
  writer.GotoXY(25, 1);
  writer.Write("HEAD");
  writer.GotoXY(1, 5);
  writer.Write("FOOT");
  writer.SetWindow(1, 2, 80, 4);
  EXPECT_EQ(std::string(24, ' ') + "HEAD\nFOOT\n", Taken(writer));
  for (const char* line : {"one", "two", "three", "four", "", "six"}) {
    writer.Write(line);
    writer.EndLine();
  }
  writer.Write(std::string(80, 'x') + "y");
  EXPECT_EQ("one\ntwo\nthree\nfour\n\nsix\n" + std::string(80, 'x') + "\n", Taken(writer));
  writer.EndLine();
  EXPECT_EQ("y\n", Taken(writer));
  writer.Finish();
  EXPECT_EQ("", Taken(writer));
}

}  // namespace
}  // namespace platform
