// The skelda command as a user starts it: the data path in every form a
// user types it, from a shell in some directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/testing.h"

namespace skelda {
namespace {

using platform::CommandResult;
using platform::RunCommand;

// <dir>/home is the home directory; <dir>/home/paf holds the demo database.
class SkeldaCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"home", "home/paf", "home/paf/old", "elsewhere"}) {
      ::mkdir((dir_.path() + sub).c_str(), 0755);
    }
    platform::CopyDatabase(DEMO_DIR, dir_.path() + "home/paf");
  }

  // A report to skelda.dat with `typed` at the path prompt, started in
  // `cwd`; the blanks go on through the pauses and the exit prompt.
  CommandResult Report(const std::string& cwd, const std::string& typed) {
    return RunCommand(SKELDA_BINARY, {}, typed + "\nNY" + std::string(20, ' '), dir_.path() + cwd,
                      dir_.path() + "home");
  }

  platform::ScopedTempDir dir_;
};

TEST_F(SkeldaCommandTest, FindsTheDatabaseUnderHostAndDosPaths) {
  const std::string dos_dir = dir_.DosPath() + "home\\paf";
  struct Case {
    const char* cwd;
    std::string typed;
  } cases[] = {
      {"elsewhere", dir_.path() + "home/paf"},  // absolute
      {"home/paf", "."},
      {"home/paf/old", ".."},
      {"home", "paf/"},  // relative
      {"home", "./paf"},
      {"elsewhere", "~/paf"},
      {"home/paf", "C:"},  // DOS: the current directory
      {"home/paf", ""},
      {"home", "PAF"},  // DOS: a directory of the current one
      {"home", "C:PAF"},
      {"elsewhere", dos_dir},
      {"elsewhere", dos_dir + "\\"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(dir_.Exists("home/paf/skelda.dat"));
    CommandResult result = Report(c.cwd, c.typed);
    EXPECT_EQ(0, result.status) << c.typed << "\n" << result.errors;
    EXPECT_EQ(0u, dir_.ReadFile("home/paf/skelda.dat").size() % 81) << c.typed;
    EXPECT_LT(81u, dir_.ReadFile("home/paf/skelda.dat").size()) << c.typed;
    ::unlink((dir_.path() + "home/paf/skelda.dat").c_str());
  }
}

TEST_F(SkeldaCommandTest, AWrongPathIsShownAsTheProgramUsesIt) {
  CommandResult result = Report("home", "~/nowhere\nRNOPAF\nR./paf");
  EXPECT_EQ(0, result.status) << result.errors;
  EXPECT_NE(std::string::npos,
            result.output.find("PAF data files not found in " + dir_.path() + "home/nowhere/"));
  EXPECT_NE(std::string::npos, result.output.find("PAF data files not found in NOPAF\\   "));
  EXPECT_TRUE(dir_.Exists("home/paf/skelda.dat"));
}

}  // namespace
}  // namespace skelda
