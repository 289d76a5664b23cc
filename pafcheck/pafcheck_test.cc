/*
 * Runs the pafcheck command inside the test process, on files in temporary directories, and
 * compares its exit status and its text. The fixture writes a demo database that is sound, and its
 * tests use it as it is, damage it, or copy parts of it elsewhere. One test builds a tiny database
 * by hand, so that each count can be worked out from the records. An interrupted commit and files
 * in use are brought about with a file system whose second rename fails and with a directory lock.
 */
#include "pafcheck/pafcheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paf/backup_sets.h"
#include "paf/commit.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"

namespace pafcheck {
namespace {

// What one run gave; out and err are kept apart so that a test can tell on which of them a message
// came.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Calls RunPafcheck directly, without the catch that main puts around it, so a platform::Failure
// that escapes fails the test instead of turning into a status.
Outcome Pafcheck(const std::vector<std::string>& args) {
  Outcome run;
  run.status = RunPafcheck(args, platform::HostFileSystem(), run.out, run.err);
  return run;
}

// The newline ends a line and is not part of it: "a\nb\n" gives "a" and "b" with no empty line
// after them, and empty text gives no lines. The reports end each line this way, so back() is the
// verdict.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The host file system, but the second rename of a run fails.
class SecondRenameFails : public platform::FaultFileSystem {
 public:
  SecondRenameFails() : FaultFileSystem(platform::HostFileSystem()) {}
  bool Rename(const std::string& from, const std::string& to) override {
    // The count goes up on every call, the failing one too. The second call returns false without
    // reaching the host, so nothing is moved; the first and those from the third on go through.
    return ++renames_ != 2 && FaultFileSystem::Rename(from, to);
  }

 private:
  int renames_ = 0;
};

class PafcheckTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so each gets its own directory with fresh
  // files and may damage them freely.
  void SetUp() override { tools::MakeDemoDatabase().Files().WriteTo(dir_); }
  platform::ScopedTempDir dir_;
};

// Unused and padded name records are counted in the report and still leave the verdict sound,
// which is why the whole output is compared, line by line.
TEST_F(PafcheckTest, TheDemoIsSoundAndEachCountIsALine) {
  const Outcome run = Pafcheck({dir_.path()});
  EXPECT_EQ(kSound, run.status) << run.out;
  const std::vector<std::string> expected = {
      "INDIV2.DAT holds 50 individuals, 3 of them deleted.",
      "MARR2.DAT holds 22 marriages, 2 of them deleted.",
      "NAME2.DAT holds 227 texts in a tree 15 deep.",
      "17 name records are used by no live record: a TORVEL rebuild removes them.",
      "224 texts are padded with blanks, as PAF pads them.",
      "sound: no problems in " + dir_.path(),
  };
  EXPECT_EQ(expected, LinesOf(run.out));
  EXPECT_EQ("", run.err);
  // The backup sets of earlier rebuilds are information, no problem.
  for (const char* started : {"2026-12-24 04:30:12", "2026-12-24 05:00:00"}) {
    // A set is first kept and then completed; both steps are done here so that the directory looks
    // as it does after two finished rebuilds.
    const std::string set = paf::KeepBackupSet(platform::HostFileSystem(), dir_.path(), started);
    paf::CompleteBackupSet(platform::HostFileSystem(), dir_.path(), set, "TORVEL\n");
  }
  const Outcome with_sets = Pafcheck({dir_.path()});
  EXPECT_EQ(kSound, with_sets.status);
  const std::vector<std::string> lines = LinesOf(with_sets.out);
  // Counted from the end: the verdict is at -1, and the sentence on the backup sets takes the two
  // lines before it.
  EXPECT_EQ(lines.end()[-3],
            "2 backup sets of earlier TORVEL rebuilds in " + dir_.path() + "torvel-backup;");
  EXPECT_EQ(lines.end()[-2], "torvel --undo puts back the most recent, 20261224-050000Z-2.");
}

// Nothing deleted, nothing unused, no padding: no line counts nothing.
TEST(PafcheckCountsTest, ACountOfNoneIsNoLine) {
  platform::ScopedTempDir dir;
  // The 3 covers the header itself, the root and "Ohio", which are appended below in this order
  // and so become records 0, 1 and 2.
  const paf::NameRecord header = paf::NameFileHeader(3);
  // The closing 2 is the record number of "Ohio", which hangs below the root and makes the tree 2
  // deep.
  const paf::NameRecord root =
      testsupport::NameRecordOf("NAME", testsupport::Padding::kZeros, 0, 2);
  const paf::NameRecord ohio = testsupport::NameRecordOf("Ohio", testsupport::Padding::kZeros);
  // Slot 6 is the first level of the birth place (1 + 4 * 1 + 1) and points to record 2, "Ohio".
  // This one use keeps the text from being counted as unused.
  testsupport::Database db{testsupport::IndividualFile({testsupport::Individual({{6, 2}})}),
                           testsupport::MarriageFile({}), ""};
  // The order decides the record numbers, so the pointers above hold only as long as it stays
  // header, root, Ohio.
  for (const paf::NameRecord& record : {header, root, ohio}) {
    db.names.append(record.begin(), record.end());
  }
  db.WriteTo(dir);
  const Outcome run = Pafcheck({dir.path()});
  EXPECT_EQ(kSound, run.status) << run.out;
  // "no marriages" stays, since each file has its line even at zero; it is the lines on unused,
  // padded and unclosed texts that vanish.
  const std::vector<std::string> expected = {
      "INDIV2.DAT holds 1 individual.",
      "MARR2.DAT holds no marriages.",
      "NAME2.DAT holds 1 text in a tree 2 deep.",
      "sound: no problems in " + dir.path(),
  };
  EXPECT_EQ(expected, LinesOf(run.out));
}

// DIR is a path of this system, as for every command: a name with a blank
// or a backslash is a directory of that name, and a DOS path names none.
TEST_F(PafcheckTest, DirIsAHostPath) {
  // The second name holds a real backslash, which a DOS path would take as a separator. Both names
  // are passed without a slash at the end, and the verdict shows them with one.
  for (const char* name : {"my paf", "lo\\wer"}) {
    tools::MakeDemoDatabase().Files().WriteTo(dir_.path() + name + "/");
    const Outcome run = Pafcheck({dir_.path() + name});
    EXPECT_EQ(kSound, run.status) << run.out;
    EXPECT_EQ("sound: no problems in " + dir_.path() + name + "/", LinesOf(run.out).back());
  }
  // The DOS form is taken literally as a host name, so it is refused although the directory it
  // stands for exists.
  const Outcome dos = Pafcheck({dir_.DosPath()});
  EXPECT_EQ(kNotChecked, dos.status);
  EXPECT_EQ("could not check " + dir_.DosPath() + "/: there is no such directory\n", dos.out);
  const Outcome missing = Pafcheck({dir_.path() + "nowhere"});
  EXPECT_EQ(kNotChecked, missing.status);
  EXPECT_EQ("could not check " + dir_.path() + "nowhere/: there is no such directory\n",
            missing.out);
}

// A NAME2.DAT that is no name file at all is one problem, not one for each
// pointer into it.
TEST_F(PafcheckTest, AFileThatIsNoNameFileIsOneProblem) {
  std::string wrong_root = dir_.ReadFile("NAME2.DAT");
  // Record 1, the root, begins one record size into the file, and its text 2 bytes further on.
  // Four letters replace four, so the file keeps its length and only the root's text is wrong.
  wrong_root.replace(paf::kNameRecordSize + 2, 4, "EMAN");
  // The cases follow the three reasons in turn: no record, the header alone, and a full file with
  // another root.
  const struct {
    std::string names;
    const char* why;
  } kCases[] = {
      {"", "it holds no whole record"},
      {dir_.ReadFile("NAME2.DAT").substr(0, paf::kNameRecordSize), "it holds no root record"},
      {wrong_root, "its first text is not \"NAME\""},
  };
  for (const auto& c : kCases) {
    dir_.WriteFile("NAME2.DAT", c.names);
    const Outcome run = Pafcheck({dir_.path()});
    EXPECT_EQ(kProblemFound, run.status);
    const std::vector<std::string> lines = LinesOf(run.out);
    // One problem line, the counts of INDIV2.DAT and MARR2.DAT, and the verdict. A fifth line
    // would mean that single pointers, or the name file's own counts, were reported as well.
    ASSERT_EQ(4u, lines.size()) << run.out;
    // rfind with position 0 can match only at the very start, so this tests how the line begins
    // and leaves its ending open.
    EXPECT_EQ(0u, lines[0].rfind(std::string("NAME2.DAT: not a PAF name file: ") + c.why, 0))
        << lines[0];
    EXPECT_EQ(
        "not sound: NAME2.DAT in " + dir_.path() + " is not a PAF name file; restore a backup",
        lines.back());
  }
}

TEST_F(PafcheckTest, AProblemIsOneLineAndTheVerdictSaysWhatRepairsIt) {
  std::string names = dir_.ReadFile("NAME2.DAT");
  names[1] = '9';  // the header's count
  dir_.WriteFile("NAME2.DAT", names);
  std::string individuals = dir_.ReadFile("INDIV2.DAT");
  // Record 1 starts at byte 92, and slot 1 holds its low byte first, so this sets the high byte.
  // The pointer becomes 255 * 256 = 65280 or up to 255 more, far past the file, and begins with 65
  // whatever the low byte is.
  individuals[92 + 1] = '\xFF';  // slot 1 of RIN 1
  dir_.WriteFile("INDIV2.DAT", individuals);
  const Outcome run = Pafcheck({dir_.path()});
  EXPECT_EQ(kProblemFound, run.status);
  const std::vector<std::string> lines = LinesOf(run.out);
  ASSERT_LE(3u, lines.size()) << run.out;
  EXPECT_EQ(0u, lines[0].rfind("NAME2.DAT record 0: the header gives 9", 0)) << lines[0];
  EXPECT_EQ(0u, lines[1].rfind("INDIV2.DAT record 1: slot 1 points to name record 65", 0))
      << lines[1];
  // The rebuild can mend the header's count, but the text that the spoilt pointer once led to is
  // lost, so that one needs a backup.
  EXPECT_EQ(
      "not sound: 2 problems in " + dir_.path() + "; a TORVEL rebuild repairs 1, 1 needs a backup",
      lines.back());
  // --quiet must give the same verdict and nothing before it.
  EXPECT_EQ(lines.back() + "\n", Pafcheck({"--quiet", dir_.path()}).out);
}

TEST_F(PafcheckTest, ManyProblemsShowTheFirstFewHundredAndCountTheRest) {
  std::string names = dir_.ReadFile("NAME2.DAT");
  // The first 92 zero bytes are record 0, the header, so the loop fills records 1 to 300.
  std::string individuals(92, '\0');
  for (int n = 0; n < 300; ++n) {
    std::string record(92, '\0');
    // Both bytes together give pointer 65535. The other slots stay 0, which means no text, so each
    // record adds exactly one problem.
    record[0] = record[1] = '\xFF';  // slot 1 beyond the file
    individuals += record;
  }
  dir_.WriteFile("INDIV2.DAT", individuals);
  const Outcome run = Pafcheck({dir_.path()});
  EXPECT_EQ(kProblemFound, run.status);
  const std::vector<std::string> lines = LinesOf(run.out);
  // The problems, the count of the rest, the five lines of counts, the verdict.
  ASSERT_EQ(kShownProblems + 1 + 5 + 1, lines.size());
  EXPECT_EQ("... and 100 problems more", lines[kShownProblems]);
  EXPECT_EQ("not sound: 300 problems in " + dir_.path() +
                "; a TORVEL rebuild repairs 0, 300 need a backup",
            lines.back());
}

TEST_F(PafcheckTest, AMissingFileCannotBeChecked) {
  platform::ScopedTempDir empty;
  // With only MARR2.DAT there, the other two files are missing: one report for each of them, then
  // the closing line that counts 2.
  empty.WriteFile("MARR2.DAT", dir_.ReadFile("MARR2.DAT"));
  const Outcome run = Pafcheck({empty.path()});
  EXPECT_EQ(kNotChecked, run.status);
  const std::vector<std::string> lines = LinesOf(run.out);
  ASSERT_EQ(3u, lines.size()) << run.out;
  EXPECT_EQ("Runtime error 2: opening " + empty.path() + "indiv2.dat: No such file or directory",
            lines[0]);
  EXPECT_EQ("could not check " + empty.path() + ": 2 files missing or unreadable", lines[2]);
}

TEST_F(PafcheckTest, WhatAnInterruptedRebuildLeftAndWhatTorvelWillDo) {
  // New files that were never committed: the old files are whole.
  dir_.WriteFile("name2.tmp", "half a new name file");
  Outcome run = Pafcheck({dir_.path()});
  // Leftovers alone do not spoil the verdict, as the files under their proper names were not
  // touched.
  EXPECT_EQ(kSound, run.status);
  EXPECT_NE(std::string::npos,
            run.out.find("A rebuild was interrupted here before its new files were committed: "
                         "the files checked are the old ones, whole; starting TORVEL removes "
                         "what it left.\n"))
      << run.out;

  // A commit cut short after its commit point: part old, part new.
  {
    // The inner block ends the life of new_files and of the failing file system, so what follows
    // sees only what they left on disk.
    SecondRenameFails files;
    paf::NewFiles new_files(files, dir_.path());
    new_files.Create("name2.dat", paf::kNameRecordSize);
    new_files.Create("indiv2.dat", paf::kIndividualRecordSize);
    // The first rename has gone through and the second fails, which stops the commit between its
    // start and its end.
    EXPECT_THROW(new_files.Commit(), platform::Failure);
  }
  // Makes sure that the directory really is in the state meant here; otherwise the message
  // compared below would prove nothing.
  ASSERT_EQ(paf::UnfinishedRebuild::kCommitBegun,
            paf::FindUnfinishedRebuild(platform::HostFileSystem(), dir_.path()).kind);
  run = Pafcheck({dir_.path()});
  EXPECT_EQ(kNotChecked, run.status);
  EXPECT_EQ(
      "A rebuild was interrupted here after the new files were committed: starting TORVEL "
      "completes it, and the rebuilt files take the place of the old ones.\n"
      "could not check " +
          dir_.path() +
          ": an interrupted rebuild is pending, and the files are part old, part new\n",
      run.out);
}

TEST_F(PafcheckTest, FilesThatTorvelHoldsAreNotChecked) {
  // The lock lasts as long as this pointer, so it is still held while pafcheck runs. It stands in
  // for a TORVEL at work.
  const std::unique_ptr<platform::DirectoryLock> torvel = platform::HostFileSystem().LockDirectory(
      dir_.path() + "indiv2.dat", platform::LockMode::kExclusive);
  // Without the lock the run would find a sound database, and the test would fail for the wrong
  // reason.
  ASSERT_NE(nullptr, torvel);
  // Run with --quiet to show that the reason for not checking is printed even then.
  const Outcome run = Pafcheck({"--quiet", dir_.path()});
  EXPECT_EQ(kNotChecked, run.status);
  EXPECT_EQ("could not check " + dir_.path() +
                ": TORVEL is at work on these files; check them when it has ended\n",
            run.out);
}

TEST(PafcheckCommandTest, HelpVersionAndWrongCommandLines) {
  for (const char* help : {"--help", "-h"}) {
    // No directory is given or needed, as the help is answered before any file is looked at.
    Outcome run = Pafcheck({help});
    EXPECT_EQ(kSound, run.status);
    EXPECT_EQ(0u, run.out.rfind("Usage: pafcheck [OPTION]... [DIR]\n", 0)) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("  -q, --quiet ")) << run.out;
  }
  EXPECT_EQ("pafcheck 1.0\n", Pafcheck({"--version"}).out);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--fast"}, "pafcheck: unknown option '--fast' (pafcheck --help lists the options)\n"},
      {{"a/", "b/"}, "pafcheck: unexpected argument 'b/' (pafcheck --help lists the options)\n"},
  };
  for (const Case& c : cases) {
    Outcome wrong = Pafcheck(c.args);
    EXPECT_EQ(kNotChecked, wrong.status);
    // A refused command line writes to err alone, so a script that reads the report finds nothing
    // there.
    EXPECT_EQ("", wrong.out);
    EXPECT_EQ(c.err, wrong.err);
  }
}

}  // namespace
}  // namespace pafcheck
