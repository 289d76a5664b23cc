/*
 * Checks the path rules directly and the opening screens through a ScreenModel fed with lines and
 * keys in the order the dialogue reads them. The model keeps one picture for each read, whether of
 * a line or a key, so a test can tell which screen stood there at each step and that ignored input
 * changed nothing.
 */
#include "torvel/opening.h"

#include <gtest/gtest.h>

#include "platform/screen_model.h"

namespace torvel {
namespace {

// The cases cover the lengths at which the DOS rules change: one character, two, and more, with
// and without the backslashes already in place.
TEST(NormaliseDataPathTest, TypedPaths) {
  struct Case {
    const char* typed;
    const char* data_path;
  } cases[] = {
      {"C", "C:"},           {"C:", "C:"},           {"C:\\", "C:\\"},
      {"C:\\PAF", "C:\\PAF\\"}, {"C:PAF", "C:\\PAF\\"}, {"C:\\PAF\\", "C:\\PAF\\"},
      {"d:\\paf\\data", "d:\\paf\\data\\"}, {"PAF", "PA\\F\\"},
      // Host paths get only their final '/'.
      {"/home/ann/paf", "/home/ann/paf/"}, {".", "./"}, {"paf/data/", "paf/data/"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.data_path, NormaliseDataPath(c.typed)) << c.typed;
}

TEST(AskDataPathTest, TitleWarningAndPathScreens) {
  platform::ScreenModel screen;
  screen.PushLine("ignored");
  // A plain p or P does not proceed although the prompt shows a P; only code 16, queued after the
  // special key, does.
  screen.PushKeys("pPx");
  screen.PushKey(platform::kSpecialKey + 5);
  screen.PushKey(16);
  // The empty line is refused, which gives the path prompt two pictures, 6 and 7.
  screen.PushLine("");
  screen.PushLine("C:PAF");
  std::string data_path;
  char quit_answer = ' ';
  AskDataPath(screen, data_path, quit_answer);
  EXPECT_EQ("C:\\PAF\\", data_path);
  EXPECT_EQ(16, quit_answer);

  const auto& screens = screen.screens_at_reads();
  ASSERT_EQ(8u, screens.size());  // title, five keys, two path lines
  EXPECT_EQ(
      "\n\n\n\n"
      "                                   TORVEL\n"
      "                              Version 2.0, 14 Feb 1994\n"
      "\n\n\n"
      "                   Removes unused names from PAF NAME2.DAT file\n"
      "\n\n\n"
      "                           Press <ENTER> to continue\n"
      "\n\n\n\n\n\n\n\n\n\n\n",
      screens[0]);
  const std::string warning =
      "\n\n\n\n"
      "                          *****  WARNING  *****\n"
      "\n"
      "TORVEL may give unpredictable results on data that fails the VIREZ.\n"
      "\n"
      "TORVEL makes pointer modifications to the INDIV2.DAT and MARR2.dat\n"
      "files.  The NAME2.DAT file is completely restructured.  Be sure you\n"
      "have a good current backup of your PAF data files before proceding.\n"
      "\n\n"
      "             Press <^P>rocede to continue or <Q>uit to terminate\n"
      "\n\n\n\n\n\n\n\n\n\n\n";
  // 'p', 'P', 'x' and a special key change nothing on the screen.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(warning, screens[i]) << i;
  // An empty line brings the prompt back on a cleared screen.
  EXPECT_EQ("\n\n\n\n         Enter drive:\\path\\  of PAF data files\n" + std::string(20, '\n'),
            screens[7]);
  // The row as it stands after the run: the typed text follows the prompt and is still in its raw
  // form, while data_path holds the normalised one.
  EXPECT_EQ("         Enter drive:\\path\\  of PAF data files C:PAF", screen.TrimmedRow(5));
}

TEST(AskDataPathTest, QLeavesThePathAlone) {
  platform::ScreenModel screen;
  screen.PushLine("");
  screen.PushKeys("q");
  // A path set beforehand shows that quitting does not write to it; an empty string could not tell
  // that apart from being cleared.
  std::string data_path = "C:\\OLD\\";
  char quit_answer = ' ';
  AskDataPath(screen, data_path, quit_answer);
  EXPECT_EQ('Q', quit_answer);
  EXPECT_EQ("C:\\OLD\\", data_path);
  EXPECT_EQ(0u, screen.keys_left());
}

}  // namespace
}  // namespace torvel
