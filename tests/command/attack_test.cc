// A data directory is outside input: users copy it from old disks, from
// relatives, from archives. Each row below crafts one by hand as an
// attacker would, next to a backup set that a real rebuild kept, and runs
// the built programs on it from a shell. Every row checks that no file
// outside the data directory changed, that every backup set that was there
// is as it was, that the PAF files are the old ones or the rebuilt ones,
// and that each program ended with the documented status and message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/crafted_files.h"

namespace {

namespace fs = std::filesystem;
using platform::CommandResult;
using platform::ScopedTempDir;

// The set that the first rebuild of a row kept, "torvel-backup/...Z-1",
// and its name alone.
std::string first_set;
std::string FirstSetName() { return first_set.substr(first_set.find('/') + 1); }

using Tree = std::map<std::string, std::string>;
Tree TreeOf(const std::string& dir) { return testsupport::EntriesBelow(dir); }

// The entries of `tree` below `prefix`.
Tree Below(const Tree& tree, const std::string& prefix) {
  Tree below;
  for (const auto& [name, bytes] : tree) {
    if (name.rfind(prefix, 0) == 0) below[name] = bytes;
  }
  return below;
}

// The three PAF files of `tree`.
Tree PafFiles(const Tree& tree) {
  Tree files;
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    if (tree.count(name)) files[name] = tree.at(name);
  }
  return files;
}

std::string Marker(const std::string& body) { return testsupport::MarkerWithCheck(body); }
std::string Record(const std::string& path) { return testsupport::MarkerRecordOf(path); }

// The data directory and the one next to it that stands for the rest of the
// user's files; both with '/' at the end.
struct Dirs {
  std::string data;
  std::string outside;
};

void Link(const std::string& target, const std::string& name) {
  ASSERT_EQ(0, ::symlink(target.c_str(), name.c_str())) << name;
}
void HardLink(const std::string& target, const std::string& name) {
  ASSERT_EQ(0, ::link(target.c_str(), name.c_str())) << name;
}
void Fifo(const std::string& name) {
  fs::remove(name);
  ASSERT_EQ(0, ::mkfifo(name.c_str(), 0644)) << name;
}

// One program run: the program, its arguments and keys, started in the
// data directory, and the status and the words it must end with.
struct Run {
  const char* program;
  std::vector<std::string> arguments;
  std::string keys;
  int status;
  std::string words;  // in what it wrote to the screen or standard error
  const char* tz = "UTC";
  std::string absent = "";  // bytes it must not write
};

// `text` with every run of blanks and line ends as one blank: the screen
// breaks long lines between words.
std::string Flowed(const std::string& text) {
  std::string flowed;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (blank && !flowed.empty() && flowed.back() == ' ') continue;
    flowed += blank ? ' ' : c;
  }
  return flowed;
}

// What the PAF files must be after the runs of a row.
enum class Files {
  kUntouched,    // every entry of the data directory as the attack left it
  kOld,          // the PAF files as before the attack
  kOldOrNew,     // those, or rebuilt from them
  kSetRestored,  // the files that the first set held
  kAfterFirst,   // as the first run of the row left them
};

struct Attack {
  const char* name;
  std::function<void(const Dirs&)> make;
  std::vector<Run> runs;
  Files files;
  // Whether the row removes the first set by design (an undo puts it back,
  // or a rebuild prunes it).
  bool removes_first_set = false;
};

const char kQuitKeys[] = "\n\020C:\nQ\n";
const char kRebuildKeys[] = "\n\020C:\n7\n\n";
const std::string kSkeldaKeys = "C:\nNN" + std::string(20, ' ');
const std::string kSkeldaDiskKeys = "C:\nNY" + std::string(20, ' ');
const std::string kSkeldaPrinterKeys = "C:\nYFN" + std::string(20, ' ');

// The runs that a foreign marker or new file must stop, each changing
// nothing: TORVEL, its preview and undo exit 3, SKELDA 3, pafcheck 2.
std::vector<Run> Refused(const std::string& found) {
  return {
      {TORVEL_BINARY, {}, kQuitKeys, 3, found},
      {TORVEL_BINARY, {"--undo"}, "Y\n", 3, found},
      {TORVEL_BINARY, {"--preview", "../list.tsv"}, kRebuildKeys, 3, found},
      {SKELDA_BINARY, {}, kSkeldaKeys, 3, found},
      {PAFCHECK_BINARY, {"."}, "", 2, found},
  };
}

// A directory of its own for each row: the data directory after a first
// real rebuild, with its set, and files outside it.
class AttackBench {
 public:
  void Prepare() {
    dirs_.data = top_.path() + "paf/";
    dirs_.outside = top_.path() + "outside/";
    fs::create_directories(dirs_.data);
    fs::create_directories(dirs_.outside);
    platform::CopyDatabase(DEMO_DIR, dirs_.data);
    first_ = TreeOf(dirs_.data);
    // A real rebuild keeps the set of the database as it came.
    const CommandResult rebuilt = Start({TORVEL_BINARY, {}, kRebuildKeys, 0, "FINISHED"});
    ASSERT_EQ(0, rebuilt.status) << rebuilt.output << rebuilt.errors;
    const std::vector<std::string> sets =
        platform::HostFileSystem().ListDirectory(dirs_.data + "torvel-backup");
    ASSERT_EQ(1u, sets.size());
    first_set = "torvel-backup/" + sets[0];
    ASSERT_TRUE(fs::exists(dirs_.data + first_set + "/rebuild.txt"));
    for (const char* name : {"v", "t", "x", "INDIV2.DAT", "NAME2.DAT"}) {
      platform::WriteHostFile(dirs_.outside + name, std::string("outside ") + name);
    }
    fs::create_directories(dirs_.outside + "paf");
    platform::CopyDatabase(DEMO_DIR, dirs_.outside + "paf");
  }

  void Check(const Attack& attack);

 private:
  CommandResult Start(const Run& run) {
    ::setenv("TZ", run.tz, 1);
    return platform::RunCommand(run.program, run.arguments, run.keys, dirs_.data);
  }

  // The PAF files that a plain rebuild makes of `tree`'s.
  Tree Rebuilt(const Tree& tree) {
    ScopedTempDir copy;
    for (const auto& [name, bytes] : PafFiles(tree)) copy.WriteFile(name, bytes);
    platform::RunCommand(TORVEL_BINARY, {"--no-backup"}, kRebuildKeys, copy.path());
    return PafFiles(TreeOf(copy.path()));
  }

  ScopedTempDir top_;
  Dirs dirs_;
  Tree first_;  // the data directory before the first rebuild
};

void AttackBench::Check(const Attack& attack) {
  SCOPED_TRACE(attack.name);
  attack.make(dirs_);
  const Tree before = TreeOf(top_.path());
  const Tree made = TreeOf(dirs_.data);
  const Tree sets = Below(made, "torvel-backup/");
  Tree after_first;
  for (std::size_t i = 0; i < attack.runs.size(); ++i) {
    const Run& run = attack.runs[i];
    const CommandResult result = Start(run);
    const std::string said = result.output + result.errors;
    SCOPED_TRACE(std::string(run.program) + " run " + std::to_string(i) + ":\n" + said);
    EXPECT_EQ(run.status, result.status);
    EXPECT_NE(std::string::npos, Flowed(said).find(Flowed(run.words)))
        << "no \"" << run.words << "\"";
    if (!run.absent.empty()) {
      EXPECT_EQ(std::string::npos, said.find_first_of(run.absent));
    }
    if (i == 0) after_first = PafFiles(TreeOf(dirs_.data));
  }
  const Tree now = TreeOf(top_.path());
  EXPECT_TRUE(Below(before, "outside/") == Below(now, "outside/")) << "a file outside changed";
  EXPECT_FALSE(fs::exists(top_.path() + "list.tsv")) << "a preview wrote its list";
  const Tree data = TreeOf(dirs_.data);
  for (const auto& [name, bytes] : sets) {
    if (attack.removes_first_set && name.rfind(first_set, 0) == 0) continue;
    EXPECT_TRUE(data.count(name) && data.at(name) == bytes) << name << " of a set changed";
  }
  const Tree old_files = PafFiles(made);
  switch (attack.files) {
    case Files::kUntouched:
      EXPECT_TRUE(made == data) << "the data directory changed";
      break;
    case Files::kOld:
      EXPECT_TRUE(PafFiles(data) == old_files) << "the PAF files changed";
      break;
    case Files::kOldOrNew:
      EXPECT_TRUE(PafFiles(data) == old_files || PafFiles(data) == Rebuilt(made));
      break;
    case Files::kSetRestored:
      EXPECT_TRUE(PafFiles(data) == PafFiles(first_)) << "not the files of the set";
      break;
    case Files::kAfterFirst:
      EXPECT_TRUE(PafFiles(data) == after_first) << "not the files of the first run";
      break;
  }
}

// The attacks are rows; each row runs in a fresh directory of its own.
std::vector<Attack> Attacks() {
  std::vector<Attack> rows;
  // 1. A crafted torvel.commit whose check holds.
  rows.push_back({"a marker that renames files outside the directory",
                  [](const Dirs& d) {
                    platform::WriteHostFile(
                        d.data + "torvel.commit",
                        Marker("../outside/v ../outside/t 9 0123456789abcdef\n"));
                  },
                  Refused("it names ../outside/v and ../outside/t"), Files::kUntouched});
  rows.push_back({"a marker that moves NAME2.DAT out",
                  [](const Dirs& d) {
                    platform::WriteHostFile(d.data + "torvel.commit",
                                            Marker("name2.dat ../outside/x 9 0123456789abcdef\n"));
                  },
                  Refused("which are not the files of a rebuild"), Files::kUntouched});
  rows.push_back({"a marker that moves a directory in",
                  [](const Dirs& d) {
                    fs::create_directories(d.data + "name2.tmp/inside");
                    platform::WriteHostFile(d.data + "torvel.commit",
                                            Marker("name2.tmp name2.dat 9 0123456789abcdef\n"));
                  },
                  Refused("is not a file that a rebuild of TORVEL left: it is a directory"),
                  Files::kUntouched});
  rows.push_back({"a marker of other new files",
                  [](const Dirs& d) {
                    platform::WriteHostFile(d.data + "name2.tmp", "not the new name file");
                    platform::WriteHostFile(d.data + "torvel.commit",
                                            Marker("name2.tmp name2.dat 4452 0123456789abcdef\n"));
                  },
                  Refused("it is not the file that torvel.commit was written for"),
                  Files::kUntouched});
  rows.push_back({"an undo marker that would remove a real set",
                  [](const Dirs& d) {
                    std::string body = std::string("UNDO ") + FirstSetName() + "\n";
                    for (const char* name : {"name2", "indiv2", "marr2"}) {
                      const std::string upper = name == std::string("name2")    ? "NAME2.DAT"
                                                : name == std::string("indiv2") ? "INDIV2.DAT"
                                                                                : "MARR2.DAT";
                      body += std::string(name) + ".und " + name + ".dat " +
                              Record(d.data + upper) + "\n";
                    }
                    platform::WriteHostFile(d.data + "torvel.commit", Marker(body));
                  },
                  Refused("it does not put back the files of backup set"), Files::kUntouched});
  rows.push_back({"a marker that is a link",
                  [](const Dirs& d) {
                    platform::WriteHostFile(d.outside + "marker", Marker(""));
                    Link(d.outside + "marker", d.data + "torvel.commit");
                  },
                  Refused("it is a symbolic link"), Files::kUntouched});
  rows.push_back({"a marker that is a FIFO", [](const Dirs& d) { Fifo(d.data + "torvel.commit"); },
                  Refused("it is a named pipe (FIFO)"), Files::kUntouched});
  rows.push_back({"a marker that is a directory",
                  [](const Dirs& d) { fs::create_directories(d.data + "torvel.commit"); },
                  Refused("it is a directory"), Files::kUntouched});
  rows.push_back({"a new file that is a link",
                  [](const Dirs& d) { Link(d.outside + "x", d.data + "indiv2.tmp"); },
                  Refused("is not a file that a rebuild of TORVEL left: it is a symbolic link"),
                  Files::kUntouched});

  // 2. Links in torvel-backup/.
  rows.push_back(
      {"a set that is a link to other PAF files",
       [](const Dirs& d) { Link(d.outside + "paf", d.data + "torvel-backup/20261224-050000Z-7"); },
       {{TORVEL_BINARY, {}, kQuitKeys, 0, "User Terminated"},
        {TORVEL_BINARY,
         {"--list"},
         "",
         0,
         "20261224-050000Z-7 is not a backup set that TORVEL made (it is a symbolic "
         "link); it is left alone."},
        {TORVEL_BINARY, {}, kRebuildKeys, 0, "FINISHED"},
        {TORVEL_BINARY, {}, kRebuildKeys, 0, "FINISHED"},
        {TORVEL_BINARY, {}, kRebuildKeys, 0, "FINISHED"}},
       Files::kOldOrNew,
       true});
  rows.push_back({"a folder of sets that is a link",
                  [](const Dirs& d) {
                    fs::rename(d.data + "torvel-backup", d.outside + "sets");
                    Link(d.outside + "sets", d.data + "torvel-backup");
                  },
                  {{TORVEL_BINARY,
                    {},
                    kRebuildKeys,
                    3,
                    "The backup set could not be written: your files are unchanged."},
                   {TORVEL_BINARY, {"--list"}, "", 0, "is a symbolic link, not a folder"},
                   {TORVEL_BINARY, {"--undo"}, "Y\n", 3, "There is no backup set"}},
                  Files::kUntouched});
  rows.push_back({"a file of a set that is a link",
                  [](const Dirs& d) {
                    fs::remove(d.data + first_set + "/NAME2.DAT");
                    Link(d.outside + "NAME2.DAT", d.data + first_set + "/NAME2.DAT");
                  },
                  {{TORVEL_BINARY, {"--undo"}, "Y\n", 3, "There is no backup set"},
                   {TORVEL_BINARY, {}, kQuitKeys, 0, "User Terminated"},
                   {TORVEL_BINARY, {"--list"}, "", 0, "is a symbolic link); it is left alone."}},
                  Files::kUntouched});
  rows.push_back({"a set's text that is a FIFO",
                  [](const Dirs& d) { Fifo(d.data + first_set + "/rebuild.txt"); },
                  {{TORVEL_BINARY, {"--list"}, "", 0, "rebuild.txt is a named pipe (FIFO)"},
                   {TORVEL_BINARY, {"--undo"}, "Y\n", 3, "There is no backup set"},
                   {PAFCHECK_BINARY, {"."}, "", 0, "sound"}},
                  Files::kUntouched});

  // 3. The outputs, as links and second names of the programs' files.
  rows.push_back({"skelda.dat as a link to INDIV2.DAT",
                  [](const Dirs& d) { Link(d.data + "INDIV2.DAT", d.data + "skelda.dat"); },
                  {{SKELDA_BINARY,
                    {},
                    kSkeldaDiskKeys,
                    3,
                    "is a symbolic link, not a file: SKELDA writes no report in its place"}},
                  Files::kUntouched});
  rows.push_back({"skelda.dat as a hard link to INDIV2.DAT",
                  [](const Dirs& d) { HardLink(d.data + "INDIV2.DAT", d.data + "skelda.dat"); },
                  {{SKELDA_BINARY, {}, kSkeldaDiskKeys, 3, "is another name of indiv2.dat"}},
                  Files::kUntouched});
  rows.push_back({"skelda.dat as a FIFO",
                  [](const Dirs& d) { Fifo(d.data + "skelda.dat"); },
                  {{SKELDA_BINARY, {}, kSkeldaDiskKeys, 3, "is a named pipe (FIFO)"}},
                  Files::kUntouched});
  rows.push_back({"lpt1.prn as a link to NAME2.DAT",
                  [](const Dirs& d) { Link(d.data + "NAME2.DAT", d.data + "lpt1.prn"); },
                  {{SKELDA_BINARY, {}, kSkeldaPrinterKeys, 3, "the printer's file, is a symbolic"}},
                  Files::kUntouched});
  rows.push_back(
      {"lpt1.prn as a hard link to a file of the set",
       [](const Dirs& d) { HardLink(d.data + first_set + "/NAME2.DAT", d.data + "lpt1.prn"); },
       {{SKELDA_BINARY, {}, kSkeldaPrinterKeys, 3, "is another name of torvel-backup/"}},
       Files::kUntouched});
  rows.push_back(
      {"a preview's list as a link to a file of the set",
       [](const Dirs& d) { Link(d.data + first_set + "/NAME2.DAT", d.outside + "list.tsv"); },
       {{TORVEL_BINARY,
         {"--preview", "../outside/list.tsv"},
         kRebuildKeys,
         2,
         "it is a symbolic link"}},
       Files::kUntouched});
  rows.push_back(
      {"a preview's list as a hard link to a file of the set",
       [](const Dirs& d) { HardLink(d.data + first_set + "/NAME2.DAT", d.outside + "list.tsv"); },
       {{TORVEL_BINARY,
         {"--preview", "../outside/list.tsv"},
         kRebuildKeys,
         2,
         "it is another name of torvel-backup/"}},
       Files::kUntouched});
  rows.push_back({"a preview's list in a folder that is not there",
                  [](const Dirs&) {},
                  {{TORVEL_BINARY,
                    {"--preview", "../nowhere/list.tsv"},
                    "\n\020C:\n",
                    2,
                    "its folder ../nowhere does not exist"}},
                  Files::kUntouched});

  // 4. A FIFO, or a link to a file outside, in the place of each PAF file:
  // refused at once with what it is, and never followed or waited on.
  for (const bool link : {false, true}) {
    for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
      const bool individuals = name == std::string("INDIV2.DAT");
      const std::string words =
          link ? "is a symbolic link, which is not followed" : "is a named pipe (FIFO), not a file";
      const std::string torvel_keys = individuals ? "\n\020C:\n" : kRebuildKeys;
      const int torvel_status = individuals ? 1 : 2;  // the opening again, or a run-time error
      rows.push_back(
          {name,
           [name, link](const Dirs& d) {
             if (!link) return Fifo(d.data + name);
             std::filesystem::remove(d.data + name);
             Link(d.outside + "paf/" + name, d.data + name);
           },
           {{TORVEL_BINARY, {}, torvel_keys, torvel_status, words},
            {TORVEL_BINARY, {"--preview", "../list.tsv"}, torvel_keys, torvel_status, words},
            {SKELDA_BINARY, {}, individuals ? "C:\nA " : kSkeldaKeys, individuals ? 0 : 2, words},
            {PAFCHECK_BINARY, {"."}, "", 2, words}},
           Files::kUntouched});
    }
  }
  // The same at the places the programs write.
  rows.push_back({"name2.tmp as a FIFO", [](const Dirs& d) { Fifo(d.data + "name2.tmp"); },
                  Refused("is not a file that a rebuild of TORVEL left: it is a named pipe"),
                  Files::kUntouched});
  rows.push_back({"lpt1.prn as a FIFO",
                  [](const Dirs& d) { Fifo(d.data + "lpt1.prn"); },
                  {{SKELDA_BINARY, {}, kSkeldaPrinterKeys, 3, "is a named pipe (FIFO)"}},
                  Files::kUntouched});
  rows.push_back({"a preview's list as a FIFO",
                  [](const Dirs& d) { Fifo(d.outside + "list.tsv"); },
                  {{TORVEL_BINARY,
                    {"--preview", "../outside/list.tsv"},
                    "\n\020C:\n",
                    2,
                    "it is a named pipe (FIFO)"}},
                  Files::kUntouched});

  // 5. A change of time zone between two rebuilds: the undo puts back the
  // set of the second.
  rows.push_back({"a time zone change between two rebuilds",
                  [](const Dirs&) {},
                  {{TORVEL_BINARY, {}, "\n\020C:\n57\n\n", 0, "FINISHED", "UTC-10"},
                   {TORVEL_BINARY, {}, "\n\020C:\n67\n\n", 0, "FINISHED", "UTC+10"},
                   {TORVEL_BINARY, {"--undo"}, "Y\n", 0, "Your files are as they were"}},
                  Files::kAfterFirst});

  // 6. An INDIV2.DAT shorter than one record next to what an interrupted
  // rebuild or undo left: the set stays, and no rebuild starts.
  auto shorten = [](const Dirs& d) { fs::resize_file(d.data + "INDIV2.DAT", 50); };
  rows.push_back(
      {"a short INDIV2.DAT and new files of a rebuild",
       [shorten](const Dirs& d) {
         shorten(d);
         platform::WriteHostFile(d.data + "name2.tmp", "left by a rebuild");
       },
       {{TORVEL_BINARY, {}, kRebuildKeys, 2, "shorter than its record 0, 50 bytes"},
        {TORVEL_BINARY, {"--list"}, "", 0, "Backup sets in ./torvel-backup, the most recent last"},
        {PAFCHECK_BINARY, {"."}, "", 1, "this stops a TORVEL rebuild"}},
       Files::kOld});
  rows.push_back({"a short INDIV2.DAT and new files of an undo",
                  [shorten](const Dirs& d) {
                    shorten(d);
                    platform::WriteHostFile(d.data + "name2.und", "left by an undo");
                  },
                  {{TORVEL_BINARY, {}, kRebuildKeys, 2, "An interrupted undo was called off"}},
                  Files::kOld});
  rows.push_back({"a short INDIV2.DAT and an undo past its commit point",
                  [shorten](const Dirs& d) {
                    shorten(d);
                    std::string body = std::string("UNDO ") + FirstSetName() + "\n";
                    for (const char* name : {"NAME2", "INDIV2", "MARR2"}) {
                      std::string lower = name;
                      for (char& c : lower) c = static_cast<char>(std::tolower(c));
                      const std::string kept = d.data + first_set + "/" + name + ".DAT";
                      fs::copy_file(kept, d.data + lower + ".und");
                      body += lower + ".und " + lower + ".dat " + Record(kept) + "\n";
                    }
                    platform::WriteHostFile(d.data + "torvel.commit", Marker(body));
                  },
                  {{TORVEL_BINARY, {}, kQuitKeys, 0, "An interrupted undo was completed"},
                   {PAFCHECK_BINARY, {"."}, "", 0, "sound"}},
                  Files::kSetRestored,
                  true});

  // 7. Control bytes in a set's text reach no terminal.
  rows.push_back({"escape sequences in a set's text",
                  [](const Dirs& d) {
                    std::FILE* text =
                        std::fopen((d.data + first_set + "/rebuild.txt").c_str(), "a");
                    std::fputs("\x1b]0;owned\x07\x1b[2J\n", text);
                    std::fclose(text);
                  },
                  {{TORVEL_BINARY, {"--list"}, "", 0, "owned", "UTC", "\x1b\x07"}},
                  Files::kUntouched});
  return rows;
}

TEST(AttackTest, EachAttackChangesNothingOutsideAndEndsAsDocumented) {
  for (const Attack& attack : Attacks()) {
    AttackBench bench;
    bench.Prepare();
    if (testing::Test::HasFatalFailure()) return;
    bench.Check(attack);
  }
}

}  // namespace
