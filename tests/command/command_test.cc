// TORVEL and SKELDA started from a shell in some directory, with the data
// path typed in every form a user types it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing.h"

namespace {

using platform::CommandResult;
using platform::RunCommand;

// <dir>/home is the home directory; <dir>/home/paf holds the demo database.
class CommandTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"home", "home/paf", "home/paf/old", "elsewhere"}) {
      ::mkdir((dir_.path() + sub).c_str(), 0755);
    }
    platform::CopyDatabase(DEMO_DIR, dir_.path() + "home/paf");
  }

  // A plain rebuild with the path answers `typed`, started in `cwd`; each
  // answer after the first follows the title and the warning again.
  CommandResult Rebuild(const std::string& cwd, const std::string& typed) {
    return RunCommand(TORVEL_BINARY, {}, "\n\020" + typed + "\n7\n\n", dir_.path() + cwd,
                      dir_.path() + "home");
  }

  // A report into skelda.dat with the path answers `typed`, started in
  // `cwd`; the blanks go on through the pauses and the exit prompt.
  CommandResult Report(const std::string& cwd, const std::string& typed) {
    return RunCommand(SKELDA_BINARY, {}, typed + "\nNY" + std::string(20, ' '), dir_.path() + cwd,
                      dir_.path() + "home");
  }

  platform::ScopedTempDir dir_;
};

TEST_F(CommandTest, BothProgramsTakeHostPathsAndDosPaths) {
  const std::string dos_dir = dir_.DosPath() + "home\\paf";
  struct Case {
    const char* cwd;
    std::string typed;
    bool torvel_finds;
    bool skelda_finds;
  } cases[] = {
      // Host paths.
      {"elsewhere", dir_.path() + "home/paf", true, true},
      {"home/paf", ".", true, true},
      {"home/paf/old", "..", true, true},
      {"home", "paf/", true, true},
      {"home", "./paf", true, true},
      {"elsewhere", "~/paf", true, true},
      {"elsewhere", "~", false, false},
      // DOS paths, each program by its own rule.
      {"home/paf", "C:", true, true},
      {"home/paf", "c", true, false},  // SKELDA looks for cindiv2.dat
      {"home/paf", "", false, true},   // TORVEL asks again
      {"home", "PAF", true, true},     // not PA\F\: TORVEL finds the directory paf
      {"home", "C:PAF", false, true},  // TORVEL makes it C:\PAF\, at the root
      {"elsewhere", dos_dir, true, true},
      {"elsewhere", dos_dir + "\\", true, true},
  };
  for (const Case& c : cases) {
    CommandResult torvel = Rebuild(c.cwd, c.typed);
    if (c.torvel_finds) {
      EXPECT_EQ(0, torvel.status) << c.typed << "\n" << torvel.errors;
      EXPECT_NE(std::string::npos, torvel.output.find(" your NAME2.DAT file.")) << c.typed;
      EXPECT_EQ(212u * 21, dir_.ReadFile("home/paf/NAME2.DAT").size()) << c.typed;
    } else {
      EXPECT_EQ(1, torvel.status) << c.typed;  // input ends at the second title
    }

    CommandResult skelda = Report(c.cwd, c.typed);
    if (c.skelda_finds) {
      EXPECT_EQ(0, skelda.status) << c.typed << "\n" << skelda.errors;
      EXPECT_EQ(0u, dir_.ReadFile("home/paf/skelda.dat").size() % 81) << c.typed;
      EXPECT_LT(81u, dir_.ReadFile("home/paf/skelda.dat").size()) << c.typed;
    } else {
      EXPECT_EQ(1, skelda.status) << c.typed;  // input ends at "<R>e-enter or <A>bort"
      EXPECT_FALSE(dir_.Exists("home/paf/skelda.dat")) << c.typed;
    }
    ::unlink((dir_.path() + "home/paf/skelda.dat").c_str());
  }
}

TEST_F(CommandTest, AWrongPathIsShownAsTheProgramUsesIt) {
  CommandResult torvel = Rebuild("home", "~/nowhere\n\n\020NOPAF\n\n\020paf/");
  EXPECT_EQ(0, torvel.status) << torvel.errors;
  EXPECT_NE(std::string::npos,
            torvel.output.find("Data Files not found in " + dir_.path() + "home/nowhere/"));
  EXPECT_NE(std::string::npos, torvel.output.find("Data Files not found in NO\\PAF\\"));

  CommandResult skelda = Report("home", "~/nowhere\nRNOPAF\nR./paf");
  EXPECT_EQ(0, skelda.status) << skelda.errors;
  EXPECT_NE(std::string::npos,
            skelda.output.find("PAF data files not found in " + dir_.path() + "home/nowhere/"));
  EXPECT_NE(std::string::npos, skelda.output.find("PAF data files not found in NOPAF\\   "));
  EXPECT_TRUE(dir_.Exists("home/paf/skelda.dat"));
}

// A directory named as a shell user names it: typed at TORVEL's prompt it is
// found where its DOS reading finds nothing, and on every command line it is
// a path of this system, whatever it holds.
TEST_F(CommandTest, DirectoriesByTheirNamesAtThePromptAndOnTheCommandLine) {
  for (const char* name : {"lower", "my paf", "lo\\wer"}) {
    ::mkdir((dir_.path() + "home/" + name).c_str(), 0755);
    platform::CopyDatabase(DEMO_DIR, dir_.path() + "home/" + name);
  }
  const std::string demo_names = dir_.ReadFile("home/lower/NAME2.DAT");
  for (const char* name : {"lower", "my paf"}) {
    SCOPED_TRACE(name);
    const std::string dir = std::string(name) + "/";
    CommandResult torvel = Rebuild("home", name);
    EXPECT_EQ(0, torvel.status) << torvel.errors;
    EXPECT_NE(std::string::npos, torvel.output.find("You deleted   17  records"));
    EXPECT_EQ(std::string::npos, torvel.output.find("not found")) << torvel.output;
    EXPECT_NE(demo_names, dir_.ReadFile("home/" + dir + "NAME2.DAT"));

    CommandResult check = RunCommand(PAFCHECK_BINARY, {"-q", name}, "", dir_.path() + "home");
    EXPECT_EQ("sound: no problems in " + dir + "\n", check.output);
    CommandResult list = RunCommand(TORVEL_BINARY, {"--list", name}, "", dir_.path() + "home");
    EXPECT_EQ(0, list.status) << list.errors;
    EXPECT_NE(std::string::npos, list.output.find("TORVEL rebuild of 2")) << list.output;
    CommandResult undo = RunCommand(TORVEL_BINARY, {"--undo", name}, "Y\n", dir_.path() + "home");
    EXPECT_EQ(0, undo.status) << undo.errors << undo.output;
    EXPECT_EQ(demo_names, dir_.ReadFile("home/" + dir + "NAME2.DAT"));
  }
  // On the command line a backslash is a letter of the name, as for every command.
  CommandResult check = RunCommand(PAFCHECK_BINARY, {"-q", "lo\\wer"}, "", dir_.path() + "home");
  EXPECT_EQ("sound: no problems in lo\\wer/\n", check.output);
  CommandResult list = RunCommand(TORVEL_BINARY, {"--list", "no such"}, "", dir_.path() + "home");
  EXPECT_EQ(2, list.status);
  EXPECT_EQ("torvel: there are no PAF data files in no such/\n", list.errors);
}

TEST_F(CommandTest, ARunTimeErrorNamesTheFileAsTypedAndTheHostPathUsed) {
  ::unlink((dir_.path() + "home/paf/MARR2.DAT").c_str());
  // SKELDA opens MARR2.DAT after the questions, and stops there.
  CommandResult skelda = Report("home", "C:PAF");
  EXPECT_EQ(2, skelda.status);
  EXPECT_EQ(
      "Runtime error 2: opening C:PAF\\marr2.dat (host path paf/marr2.dat): No such file or "
      "directory\n",
      skelda.errors);
  // A host path that is used as typed is not repeated.
  skelda = Report("elsewhere", "~/paf");
  EXPECT_EQ(2, skelda.status);
  EXPECT_EQ(
      "Runtime error 2: opening " + dir_.path() + "home/paf/marr2.dat: No such file or directory\n",
      skelda.errors);
}

TEST_F(CommandTest, PafcheckBeforeAndAfterARebuild) {
  auto pafcheck = [&](const std::string& cwd, const std::vector<std::string>& arguments) {
    return RunCommand(PAFCHECK_BINARY, arguments, "", dir_.path() + cwd, dir_.path() + "home");
  };
  CommandResult before = pafcheck("home/paf", {});
  EXPECT_EQ(0, before.status) << before.output << before.errors;
  EXPECT_NE(std::string::npos,
            before.output.find("17 name records are used by no live record: a TORVEL rebuild "
                               "removes them.\n224 texts are padded with blanks, as PAF pads "
                               "them.\nsound: no problems in the current directory\n"))
      << before.output;

  ASSERT_EQ(0, Rebuild("home/paf", ".").status);
  // DIR is a path of this system, as the shell hands it on.
  CommandResult after = pafcheck("elsewhere", {"--quiet", "../home/paf"});
  EXPECT_EQ(0, after.status) << after.output;
  EXPECT_EQ("sound: no problems in ../home/paf/\n", after.output);

  std::string names = dir_.ReadFile("home/paf/NAME2.DAT");
  names[1] = '9';
  dir_.WriteFile("home/paf/NAME2.DAT", names);
  CommandResult broken = pafcheck("home", {"-q", "PAF"});
  EXPECT_EQ(1, broken.status);
  EXPECT_EQ("not sound: 1 problem in PAF/; a TORVEL rebuild repairs it\n", broken.output);

  CommandResult missing = pafcheck("home", {"--quiet", "nowhere/"});
  EXPECT_EQ(2, missing.status);
  EXPECT_EQ("could not check nowhere/: there is no such directory\n", missing.output);
}

TEST(ArgumentsTest, HelpVersionAndABadArgument) {
  platform::ScopedTempDir dir;
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    const char* output_begins;  // when the status is 0
    const char* errors;
  } cases[] = {
      {TORVEL_BINARY, {"--help"}, 0, "Usage: torvel [OPTION]...\nRebuilds the PAF name file", ""},
      {TORVEL_BINARY, {"-h"}, 0, "Usage: torvel [OPTION]...\n", ""},
      {TORVEL_BINARY, {"--version"}, 0, "torvel 2.0 (14 Feb 1994)\n", ""},
      {TORVEL_BINARY,
       {"C:"},
       2,
       "",
       "torvel: unexpected argument 'C:' (torvel --help lists the options)\n"},
      {TORVEL_BINARY,
       {"--help", "--bogus"},
       2,
       "",
       "torvel: unknown option '--bogus' (torvel --help lists the options)\n"},
      {TORVEL_BINARY,
       {"--preview"},
       2,
       "",
       "torvel: option '--preview' needs FILE (torvel --help lists the options)\n"},
      {TORVEL_BINARY,
       {"--preview="},
       2,
       "",
       "torvel: option '--preview' needs FILE (torvel --help lists the options)\n"},
      // What cannot mean anything together, or twice.
      {TORVEL_BINARY,
       {"--list", "--undo"},
       2,
       "",
       "torvel: --undo and --list conflict (torvel --help lists the "
       "options)\n"},
      {TORVEL_BINARY,
       {"--undo", "--preview", "a.tsv"},
       2,
       "",
       "torvel: --undo and --preview conflict (torvel --help lists the "
       "options)\n"},
      {TORVEL_BINARY,
       {"--preview", "a.tsv", "--list"},
       2,
       "",
       "torvel: --list and --preview conflict (torvel --help lists the "
       "options)\n"},
      {TORVEL_BINARY,
       {"--preview", "a.tsv", "--preview", "b.tsv"},
       2,
       "",
       "torvel: option '--preview' given twice (torvel --help lists the options)\n"},
      {TORVEL_BINARY,
       {"--no-backup", "--undo"},
       2,
       "",
       "torvel: --no-backup and --undo conflict (torvel --help lists the "
       "options)\n"},
      {TORVEL_BINARY,
       {"--list", ".", "--no-backup"},
       2,
       "",
       "torvel: --no-backup and --list conflict (torvel --help lists the "
       "options)\n"},
      {SKELDA_BINARY, {"--help"}, 0, "Usage: skelda [OPTION]...\nLists the four place levels", ""},
      {SKELDA_BINARY, {"-h"}, 0, "Usage: skelda [OPTION]...\n", ""},
      {SKELDA_BINARY, {"--version"}, 0, "skelda 1.2 (23 Feb 1994)\n", ""},
      {SKELDA_BINARY,
       {"-v"},
       2,
       "",
       "skelda: unknown option '-v' (skelda --help lists the options)\n"},
  };
  for (const Case& c : cases) {
    // Standard input holds a whole run: an argument must not start one.
    CommandResult result = RunCommand(c.program, c.arguments, "\n\020C:\n7\n\n", dir.path());
    const std::string shown = std::string(c.program) + " " + c.arguments[0];
    EXPECT_EQ(c.status, result.status) << shown;
    if (c.status == 0) {
      EXPECT_EQ(0u, result.output.find(c.output_begins)) << shown << "\n" << result.output;
    } else {
      EXPECT_EQ("", result.output) << shown;
    }
    EXPECT_EQ(c.errors, result.errors) << shown;
  }
  // The usage says how a script drives the program, what the exit statuses
  // are and where the README is; SKELDA's also what stops the scrolling.
  for (const char* program : {TORVEL_BINARY, SKELDA_BINARY}) {
    const std::string usage = RunCommand(program, {"--help"}, "", dir.path()).output;
    for (const char* part : {"interactive", "| ", "Exit status: 0", "README.md"}) {
      EXPECT_NE(std::string::npos, usage.find(part)) << program << ": " << part;
    }
  }
  EXPECT_NE(std::string::npos,
            RunCommand(SKELDA_BINARY, {"--help"}, "", dir.path()).output.find("Ctrl-S"));
}

}  // namespace
