// The torvel command as a user starts it: the data path in every form a
// user types it, from a shell in some directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/testing.h"

namespace torvel {
namespace {

using platform::CommandResult;
using platform::RunCommand;

// <dir>/home is the home directory; <dir>/home/paf holds the demo database.
class TorvelCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"home", "home/paf", "home/paf/old", "elsewhere"}) {
      ::mkdir((dir_.path() + sub).c_str(), 0755);
    }
    platform::CopyDatabase(DEMO_DIR, dir_.path() + "home/paf");
  }

  // A plain rebuild with `typed` at the path prompt, started in `cwd`; more
  // path answers may follow in `typed`, each after the title and the warning.
  CommandResult Rebuild(const std::string& cwd, const std::string& typed) {
    return RunCommand(TORVEL_BINARY, {}, "\n\020" + typed + "\n7\n\n", dir_.path() + cwd,
                      dir_.path() + "home");
  }

  platform::ScopedTempDir dir_;
};

TEST_F(TorvelCommandTest, FindsTheDatabaseUnderHostAndDosPaths) {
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
      {"home/paf", "c"},
      {"elsewhere", dos_dir},
      {"elsewhere", dos_dir + "\\"},
  };
  for (const Case& c : cases) {
    CommandResult result = Rebuild(c.cwd, c.typed);
    EXPECT_EQ(0, result.status) << c.typed << "\n" << result.errors;
    EXPECT_NE(std::string::npos, result.output.find(" your NAME2.DAT file.")) << c.typed;
    EXPECT_EQ(212u * 21, dir_.ReadFile("home/paf/NAME2.DAT").size()) << c.typed;
  }
}

TEST_F(TorvelCommandTest, AWrongPathIsShownAsTheProgramUsesIt) {
  // "PAF" keeps its DOS meaning: the third character becomes a backslash.
  CommandResult result = Rebuild("home", "~/nowhere\n\n\020PAF\n\n\020paf/");
  EXPECT_EQ(0, result.status) << result.errors;
  EXPECT_NE(std::string::npos,
            result.output.find("Data Files not found in " + dir_.path() + "home/nowhere/"));
  EXPECT_NE(std::string::npos, result.output.find("Data Files not found in PA\\F\\"));
  EXPECT_EQ(212u * 21, dir_.ReadFile("home/paf/NAME2.DAT").size());
}

}  // namespace
}  // namespace torvel
