// The torvel program driven through standard input, as a script drives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/testing.h"

namespace torvel {
namespace {

using platform::ScopedTempDir;

const char* const kDemoFiles[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

// Each run works on copies in its own directory, so the files in DEMO_DIR stay as they are and can
// serve for comparison afterwards.
void CopyDemo(const ScopedTempDir& dir) {
  for (const char* name : kDemoFiles) {
    dir.WriteFile(name, platform::ReadHostFile(std::string(DEMO_DIR) + "/" + name));
  }
}

// Runs torvel in `dir` with `input` on standard input and `options` on its
// command line; returns its exit status.
int RunPiped(const ScopedTempDir& dir, const std::string& input, const std::string& options = "") {
  dir.WriteFile("input", input);
  std::string command =
      "cd '" + dir.path() + "' && '" TORVEL_BINARY "' " + options + " <input >screen 2>errors";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With --no-backup the rebuild is the same; only the set is not kept.
TEST(PipedRunTest, AScriptRebuildsTheDemoDatabase) {
  for (const bool keep_backup : {true, false}) {
    SCOPED_TRACE(keep_backup ? "a set kept" : "--no-backup");
    ScopedTempDir dir;
    CopyDemo(dir);
    ASSERT_EQ(0, RunPiped(dir, "\n\020C:\n7\n\n", keep_backup ? "" : "--no-backup"));
    EXPECT_EQ(212u * 21, dir.ReadFile("NAME2.DAT").size());  // 17 name records fewer
    EXPECT_FALSE(dir.Exists("name2.tmp"));
    EXPECT_NE(std::string::npos,
              dir.ReadFile("screen").find("You deleted   17  records from your NAME2.DAT file."));
    EXPECT_EQ("", dir.ReadFile("errors"));
    EXPECT_EQ(keep_backup, dir.Exists("torvel-backup"));
  }
}

TEST(PipedRunTest, TheEndOfInputAtTheExitPromptEndsNormally) {
  ScopedTempDir dir;
  CopyDemo(dir);
  EXPECT_EQ(0, RunPiped(dir, "\n\020C:\n7"));
  EXPECT_EQ(212u * 21, dir.ReadFile("NAME2.DAT").size());
}

TEST(PipedRunTest, InputThatEndsEarlyStopsBeforeAnyFileIsChanged) {
  for (const char* input : {"", "\n", "\n\020", "\n\020C:\n", "\n\020C:\n1", "\n\020C:\n12"}) {
    ScopedTempDir dir;
    CopyDemo(dir);
    EXPECT_EQ(1, RunPiped(dir, input)) << input;
    for (const char* name : kDemoFiles) {
      EXPECT_TRUE(dir.ReadFile(name) == platform::ReadHostFile(std::string(DEMO_DIR) + "/" + name))
          << name;
    }
    EXPECT_FALSE(dir.Exists("name2.tmp"));
    EXPECT_NE(std::string::npos, dir.ReadFile("errors").find("standard input ended")) << input;
  }
}

}  // namespace
}  // namespace torvel
