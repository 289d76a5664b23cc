#include "torvel/opening.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "paf/backup_sets.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

TEST(NormaliseDataPathTest, TypedPaths) {
  struct Case {
    const char* typed;
    const char* data_path;
  } cases[] = {
      {"C", "C:"},
      {"C:", "C:"},
      {"C:\\", "C:\\"},
      {"C:\\PAF", "C:\\PAF\\"},
      {"C:PAF", "C:\\PAF\\"},
      {"C:\\PAF\\", "C:\\PAF\\"},
      {"d:\\paf\\data", "d:\\paf\\data\\"},
      {"PAF", "PA\\F\\"},
      // Host paths get only their final '/'.
      {"/home/ann/paf", "/home/ann/paf/"},
      {".", "./"},
      {"paf/data/", "paf/data/"},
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

// The host file system, but opening one file, or creating any, is refused
// as a file of another owner or a read-only directory refuses it.
class RefusingFiles : public platform::FaultFileSystem {
 public:
  RefusingFiles(std::string refused_file, bool refuse_create)
      : FaultFileSystem(platform::HostFileSystem()),
        refused_file_(std::move(refused_file)),
        refuse_create_(refuse_create) {}
  std::unique_ptr<platform::RecordFile> Open(const std::string& name, std::size_t record_size,
                                             platform::OpenMode mode) override {
    if (!refused_file_.empty() && name.ends_with(refused_file_))
      Refuse(platform::Operation::kOpen, name);
    return FaultFileSystem::Open(name, record_size, mode);
  }
  std::unique_ptr<platform::RecordFile> Create(const std::string& name,
                                               std::size_t record_size) override {
    if (refuse_create_) Refuse(platform::Operation::kCreate, name);
    return FaultFileSystem::Create(name, record_size);
  }

 private:
  [[noreturn]] static void Refuse(platform::Operation op, const std::string& name) {
    throw platform::Failure(platform::PosixError(op, name, -1, EACCES));
  }
  std::string refused_file_;
  bool refuse_create_;
};

// A run up to the menu on `dir`: the opening's keys, the data path, then 7
// and the exit prompt's line. The failure that ends it, if any.
std::optional<platform::Failure> RunToTheMenu(platform::FileSystem& files, const std::string& typed,
                                              platform::ScreenModel& screen,
                                              const std::string& preview_file = "") {
  screen.PushLine("");
  screen.PushKey(kProceedKey);
  screen.PushLine(typed);
  screen.PushKeys("7");
  screen.PushLine("");
  TorvelRun run;
  run.started = "2026-12-24 04:30:12";
  run.preview_file = preview_file;
  try {
    RunTorvel(run, screen, files);
  } catch (const platform::Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

bool ShowedTheMenu(const platform::ScreenModel& screen) {
  for (const std::string& shown : screen.screens_at_reads()) {
    if (shown.find("The following options are available:") != std::string::npos) return true;
  }
  return false;
}

// What cannot work fails before the menu: on a rebuild that the user has
// not yet chosen, with words on what stays and what to do.
TEST(CheckDataDirectoryTest, AFileOrADirectoryThatCannotWorkFailsBeforeTheMenu) {
  platform::ScopedTempDir list;  // where a preview writes its list
  const struct {
    const char* what;
    const char* missing_file;  // not written into the directory
    const char* refused_file;  // opening it is refused
    bool refuse_create;
    bool preview;
    const char* report;  // after "Runtime error "
    const char* advice;  // a part of it
  } kCases[] = {
      {"no MARR2.DAT", "MARR2.DAT", "", false, false, "2: opening ", "copy the missing file there"},
      {"NAME2.DAT refused", "", "name2.dat", false, false, "5: opening ",
       "readable and writable for you"},
      {"a read-only directory", "", "", true, false, "5: creating ", "make the directory writable"},
      {"a preview, MARR2.DAT refused", "", "marr2.dat", false, true, "5: opening ",
       "readable for you (chmod u+r)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    platform::ScopedTempDir dir;
    testsupport::DirectoryFiles files = tools::MakeDemoDatabase().Files().Files();
    if (*c.missing_file != '\0') files.erase(c.missing_file);
    testsupport::WriteFiles(dir.path(), files);
    const testsupport::DirectoryFiles before = testsupport::ReadDirectory(dir.path());
    RefusingFiles refusing(c.refused_file, c.refuse_create);
    platform::ScreenModel screen;
    const std::optional<platform::Failure> failure =
        RunToTheMenu(refusing, dir.path(), screen, c.preview ? list.path() + "changes.tsv" : "");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(0u, std::string(failure->what()).find(std::string("Runtime error ") + c.report))
        << failure->what();
    EXPECT_EQ(0u, failure->error().advice.find("Your files are unchanged. "))
        << failure->error().advice;
    EXPECT_NE(std::string::npos, failure->error().advice.find(c.advice)) << failure->error().advice;
    EXPECT_FALSE(ShowedTheMenu(screen));
    EXPECT_EQ(before, testsupport::ReadDirectory(dir.path()));
  }
  // A preview creates nothing: a read-only directory is no hindrance to it.
  platform::ScopedTempDir dir;
  tools::MakeDemoDatabase().Files().WriteTo(dir.path());
  RefusingFiles read_only("", true);
  platform::ScreenModel screen;
  const std::optional<platform::Failure> failure =
      RunToTheMenu(read_only, dir.path(), screen, list.path() + "changes.tsv");
  EXPECT_FALSE(failure.has_value()) << failure->what();
  EXPECT_TRUE(ShowedTheMenu(screen));
}

// A line typed at the prompt reads as a DOS path first; where that finds no
// files, the directory of this system of that name is taken, and shown.
TEST(FindDataFilesTest, ADirectoryNamedAsTypedIsTakenWhenTheDosReadingFindsNone) {
  platform::ScopedTempDir dir;
  for (const char* name : {"lower", "my paf", "PAF"}) {
    tools::MakeDemoDatabase().Files().WriteTo(dir.path() + name + "/");
  }
  const struct {
    const char* typed;
    const char* found;  // "" for none
  } kCases[] = {
      {"lower", "lower/"},    // not lo\wer\, the DOS reading
      {"my paf", "my paf/"},  // not my\ paf\, the DOS reading
      {"PAF", "PAF/"},        // not PA\F\, the DOS reading
      {"C:PAF", ""},          // C:\PAF\ is /PAF/, and there is no C:PAF/ here
      {"nowhere", ""},
  };
  // Typed at the prompt in the directory that holds them.
  const std::string saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const auto& c : kCases) {
    EXPECT_EQ(c.found,
              FindDataFiles(platform::HostFileSystem(), NormaliseDataPath(c.typed), c.typed))
        << c.typed;
  }
  std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace torvel
