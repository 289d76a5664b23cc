#include "platform/data_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

// Marks what reached the program's own DOS rule.
std::string MarkDos(std::string typed) { return "dos:" + typed; }

TEST(DataPathTest, HostPathsGetOnlyTheirFinalSlashAndTheHomeDirectory) {
  const char* saved = getenv("HOME");
  const std::string saved_home = saved ? saved : "";
  setenv("HOME", "/home/ann", 1);
  struct passwd* me = getpwuid(getuid());
  ASSERT_NE(nullptr, me);
  const std::string my_name = me->pw_name;
  const std::string my_home = me->pw_dir;
  struct Case {
    std::string typed;
    std::string data_path;
  } cases[] = {
      {"/home/ann/paf", "/home/ann/paf/"},
      {"/home/ann/paf/", "/home/ann/paf/"},
      {"/", "/"},
      {".", "./"},
      {"..", "../"},
      {"./paf", "./paf/"},
      {".paf", ".paf/"},
      {"paf/data", "paf/data/"},
      {"C:/PAF", "C:/PAF/"},      // a '/' makes it a host path, drive or not
      {"a\\b/c d", "a\\b/c d/"},  // nothing else is changed
      {"~", "/home/ann/"},
      {"~/", "/home/ann/"},
      {"~/paf", "/home/ann/paf/"},
      {"~" + my_name + "/paf", my_home + "/paf/"},
      {"~no-such-user-x/paf", "~no-such-user-x/paf/"},
      // Everything else is the program's: DOS forms, blanks and the empty line.
      {"C:", "dos:C:"},
      {"C:\\PAF", "dos:C:\\PAF"},
      {"C:PAF", "dos:C:PAF"},
      {"PAF", "dos:PAF"},
      {"..\\PAF", "..\\PAF/"},  // begins with '.'
      {"", "dos:"},
      {" ~", "dos: ~"},  // only a first character counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.data_path, NormaliseTypedPath(c.typed, MarkDos)) << c.typed;
    EXPECT_EQ(c.data_path.find('/') != std::string::npos, IsHostPath(c.typed)) << c.typed;
  }
  if (saved) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

// A command line's path: only the '/' that file names follow is added, so
// that the file system takes it for a host path.
TEST(DataPathTest, CommandLinePathsAreHostPathsAsGiven) {
  const struct {
    std::string given;
    std::string directory;
  } kCases[] = {
      {"", "./"},
      {".", "./"},
      {"lower", "lower/"},
      {"my paf", "my paf/"},
      {"lo\\wer", "lo\\wer/"},
      {"C:", "C:/"},
      {"~/paf", "~/paf/"},
      {"/data/paf/", "/data/paf/"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.directory, HostDirectory(c.given)) << c.given;
}

}  // namespace
}  // namespace platform
