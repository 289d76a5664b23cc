// The commit as the users meet it: one program at a time on a data
// directory, a rebuild cut short after its commit point, and a replacement
// that the file system refuses.
#include "paf/commit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/crash_files.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "skelda/skelda.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"
#include "torvel/driver.h"

namespace torvel {
namespace {

using platform::ScopedTempDir;
using platform::ScreenModel;
using testsupport::Database;

Database SmallDatabase() {
  testsupport::DatabaseBuilder db(testsupport::Padding::kBlanks);
  const paf::NamePointer smith = db.AddName("Smith");
  const paf::NamePointer john = db.AddName("John");
  const paf::NamePointer essex = db.AddName("Essex");
  const paf::NamePointer state = db.AddName("Massachusetts");
  const paf::NamePointer unused = db.AddName("Unused");
  db.AddIndividual({{1, smith}, {2, john}, {7, essex}, {8, state}});
  db.AddIndividual({{1, unused}}, /*deleted=*/true);
  db.AddMarriage({{2, essex}});
  return db.files();
}

std::set<std::string> Entries(const ScopedTempDir& dir) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    entries.insert(entry.path().filename().string());
  }
  return entries;
}

const std::set<std::string> kPafFiles = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};

// TORVEL with the data path and then `keys` at the menu, keeping no backup
// set, through `files`.
testsupport::TorvelOutcome RunTorvelOn(const ScopedTempDir& dir, const std::string& keys,
                                       platform::FileSystem& files = platform::HostFileSystem()) {
  testsupport::TorvelRunOptions options;
  options.menu_keys = keys;
  options.keep_backup = false;
  return testsupport::RunTorvel(files, dir.DosPath(), options);
}

// Keeps the screen as it stood when SKELDA waited for its last key.
class ExitWatchingScreen : public ScreenModel {
 public:
  bool KeyPressed() override {
    at_exit = Text();
    return true;
  }
  std::string at_exit;
};

// SKELDA with the data path and no printer or disk file; its screen at the
// exit prompt, and its exit status in `*status` when given.
std::string RunSkeldaOn(const ScopedTempDir& dir, int* status = nullptr) {
  ExitWatchingScreen screen;
  screen.PushLine(dir.DosPath());
  screen.PushKeys("NN");
  testsupport::RecordingPrinter printer;
  const int ended = skelda::RunSkelda(screen, platform::HostFileSystem(), printer);
  if (status != nullptr) *status = ended;
  return screen.at_exit;
}

bool Shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST(DirectoryLockTest, TorvelWorksAloneAndSkeldasTogether) {
  ScopedTempDir dir;
  const Database old_db = SmallDatabase();
  old_db.WriteTo(dir);
  platform::FileSystem& files = platform::HostFileSystem();
  const std::string busy = "Another program is using the data files in DIR\\";
  {
    // A TORVEL at work.
    auto lock = files.LockDirectory(dir.DosPath() + "indiv2.dat", platform::LockMode::kExclusive);
    ASSERT_NE(nullptr, lock);
    const testsupport::TorvelOutcome refused = RunTorvelOn(dir, "7");
    EXPECT_TRUE(Shows(refused.screen, busy));
    EXPECT_EQ(kUnchangedExitStatus, refused.exit_status);
    int skelda_status = 0;
    EXPECT_TRUE(
        Shows(RunSkeldaOn(dir, &skelda_status), "Another program is using the PAF data files in"));
    EXPECT_EQ(skelda::kRefusedExitStatus, skelda_status);
    EXPECT_EQ(old_db, Database::ReadFrom(dir));
  }
  {
    // A SKELDA at work: another SKELDA reads, a TORVEL waits its turn.
    auto lock = files.LockDirectory(dir.DosPath() + "indiv2.dat", platform::LockMode::kShared);
    ASSERT_NE(nullptr, lock);
    int skelda_status = -1;
    EXPECT_FALSE(Shows(RunSkeldaOn(dir, &skelda_status), "Another program"));
    EXPECT_EQ(0, skelda_status);
    EXPECT_TRUE(Shows(RunTorvelOn(dir, "7").screen, busy));
    EXPECT_EQ(old_db, Database::ReadFrom(dir));
  }
  // Once the others are gone, TORVEL rebuilds; the new files keep the
  // permissions of the old ones.
  namespace fs = std::filesystem;
  const fs::perms kinds[] = {fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                             fs::perms::all};
  const char* names[] = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"};
  for (int i = 0; i < 3; ++i) fs::permissions(dir.path() + names[i], kinds[i]);
  const testsupport::TorvelOutcome rebuilt = RunTorvelOn(dir, "7");
  EXPECT_TRUE(Shows(rebuilt.screen, "FINISHED"));
  EXPECT_EQ(0, rebuilt.exit_status);
  EXPECT_NE(old_db, Database::ReadFrom(dir));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kinds[i], fs::status(dir.path() + names[i]).permissions()) << names[i];
  }
}

TEST(InterruptedCommitTest, SkeldaRefusesAndTheNextTorvelCompletesIt) {
  ScopedTempDir dir;
  const Database old_db = SmallDatabase();
  old_db.WriteTo(dir);
  // A rebuild whose second rename fails is past its commit point: NAME2.DAT
  // is new, INDIV2.DAT and MARR2.DAT are still old.
  platform::FaultFileSystem faults(platform::HostFileSystem());
  ScopedTempDir reference;
  old_db.WriteTo(reference);
  RunTorvelOn(reference, "7");
  const Database new_db = Database::ReadFrom(reference);

  uint64_t second_rename = 0;
  {
    platform::FaultFileSystem counting(platform::HostFileSystem());
    ScopedTempDir probe;
    old_db.WriteTo(probe);
    RunTorvelOn(probe, "7", counting);
    int renames = 0;
    for (std::size_t i = 0; i < counting.log().size() && second_rename == 0; ++i) {
      if (counting.log()[i].rfind("rename ", 0) == 0 && ++renames == 2) second_rename = i + 1;
    }
  }
  ASSERT_NE(0u, second_rename);
  faults.FailCall(second_rename);
  EXPECT_NE("", RunTorvelOn(dir, "7", faults).error);
  ASSERT_EQ(paf::UnfinishedRebuild::kCommitBegun,
            paf::FindUnfinishedRebuild(platform::HostFileSystem(), dir.DosPath()).kind);

  int skelda_status = 0;
  const std::string skelda = RunSkeldaOn(dir, &skelda_status);
  EXPECT_EQ(skelda::kRefusedExitStatus, skelda_status);
  EXPECT_TRUE(Shows(skelda, "was interrupted.")) << skelda;
  EXPECT_TRUE(Shows(skelda, "Starting TORVEL on the same directory completes it.")) << skelda;
  EXPECT_FALSE(Shows(skelda, "bir")) << "SKELDA listed a database in the middle of a rebuild";

  const std::string torvel = RunTorvelOn(dir, "Q").screen;
  EXPECT_TRUE(Shows(torvel, "An interrupted rebuild was completed: your files are rebuilt."))
      << torvel;
  EXPECT_EQ(kPafFiles, Entries(dir));
  EXPECT_EQ(new_db, Database::ReadFrom(dir));
  EXPECT_EQ(paf::UnfinishedRebuild::kNone,
            paf::FindUnfinishedRebuild(platform::HostFileSystem(), dir.DosPath()).kind);
}

TEST(InterruptedCommitTest, LeftoversBeforeTheCommitPointAreRemoved) {
  ScopedTempDir dir;
  const Database old_db = SmallDatabase();
  old_db.WriteTo(dir);
  dir.WriteFile("name2.tmp", "half a name file");
  dir.WriteFile("indiv2.tmp", "half a record file");
  // A marker torn before it reached the disk counts as none.
  dir.WriteFile("torvel.commit", "TORVEL COMMIT\nname2.tmp name2.dat\nindiv2.tmp ind");
  EXPECT_EQ(paf::UnfinishedRebuild::kLeftovers,
            paf::FindUnfinishedRebuild(platform::HostFileSystem(), dir.DosPath()).kind);
  EXPECT_FALSE(Shows(RunSkeldaOn(dir), "was interrupted"));
  const std::string torvel = RunTorvelOn(dir, "Q").screen;
  EXPECT_TRUE(Shows(torvel, "An interrupted rebuild was undone: your files are as they were."))
      << torvel;
  EXPECT_EQ(kPafFiles, Entries(dir));
  EXPECT_EQ(old_db, Database::ReadFrom(dir));
}

// A marker as the commit point leaves it, then changed in one byte, at each
// place in turn: every change makes it torn, so the next start removes the
// new files and keeps the old database, whatever the byte was.
TEST(InterruptedCommitTest, AMarkerChangedInAnyOneByteIsTorn) {
  const platform::DiskFiles old_files = SmallDatabase().Files();
  testsupport::TorvelRunOptions rebuild;
  rebuild.keep_backup = false;
  platform::DiskFiles at_commit;
  for (uint64_t n = 1; at_commit.count(paf::kCommitMarkerName) == 0; ++n) {
    platform::CrashFileSystem files(old_files);
    files.CrashAtCall(n, platform::Loss::kUnsyncedLost);
    try {
      testsupport::RunTorvel(files, "C:\\PAF", rebuild);
    } catch (const platform::PowerLoss&) {
    }
    ASSERT_TRUE(files.crashed()) << "no marker on the disk before the run ended";
    at_commit = files.Disk();
  }
  const std::string marker = at_commit.at(paf::kCommitMarkerName);
  {
    platform::CrashFileSystem files(at_commit);
    ASSERT_EQ(paf::Recovery::kCompleted,
              paf::RecoverUnfinishedRebuild(files, "C:\\PAF\\").recovery);
  }
  for (std::size_t at = 0; at < marker.size(); ++at) {
    for (const int flip : {0x01, 0x80}) {
      platform::DiskFiles damaged = at_commit;
      damaged[paf::kCommitMarkerName][at] = static_cast<char>(marker[at] ^ flip);
      platform::CrashFileSystem files(damaged);
      const std::string context =
          "byte " + std::to_string(at) + " of " + testing::PrintToString(marker) + " changed";
      try {
        EXPECT_EQ(paf::Recovery::kLeftoversRemoved,
                  paf::RecoverUnfinishedRebuild(files, "C:\\PAF\\").recovery)
            << context;
      } catch (const platform::Failure& failure) {
        ADD_FAILURE() << context << ": " << failure.what();
      }
      EXPECT_TRUE(old_files == files.Disk()) << context;
    }
  }
}

// NAME2.DAT made immutable: the built program says so, leaves the files as
// they were and ends with a status that is not 0.
TEST(FailedReplaceTest, TheBuiltTorvelLeavesTheFilesUnchanged) {
  ScopedTempDir dir;
  const Database old_db = SmallDatabase();
  old_db.WriteTo(dir);
  const std::string name_file = dir.path() + "NAME2.DAT";
  if (std::system(("chattr +i '" + name_file + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  const std::string command = "cd '" + dir.path() + "' && printf '\\n\\020C:\\n7\\n\\n' | " +
                              TORVEL_BINARY + " > out.txt 2>/dev/null";
  const int status = std::system(command.c_str());
  std::system(("chattr -i '" + name_file + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(kUnchangedExitStatus, WEXITSTATUS(status));
  const std::string out = dir.ReadFile("out.txt");
  EXPECT_TRUE(Shows(out, "Error in either erasing or killing")) << out;
  EXPECT_TRUE(Shows(out, "your files are unchanged.")) << out;
  std::filesystem::remove(dir.path() + "out.txt");
  EXPECT_EQ(kPafFiles, Entries(dir));
  EXPECT_EQ(old_db, Database::ReadFrom(dir));
}

// A new file's checksum is the same in whatever records it is read: the
// commit reads a new file in its own records, the next start in bytes.
TEST(ContentChecksumTest, IsTheSameInAnyRecordSize) {
  ScopedTempDir dir;
  std::string bytes(1932 * 1100, '\0');  // whole records of 1, 21, 28 and 92 bytes, over 2 MB
  uint32_t state = 11;
  for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  dir.WriteFile("f", bytes);
  std::vector<uint64_t> sums;
  for (const std::size_t size : {1, 21, 28, 92}) {
    auto file = platform::HostFileSystem().Open(dir.path() + "f", size, platform::OpenMode::kRead);
    sums.push_back(paf::ContentChecksum(*file));
  }
  EXPECT_EQ(std::vector<uint64_t>(4, sums[0]), sums);
  bytes[1500000] ^= 1;
  dir.WriteFile("f", bytes);
  auto changed = platform::HostFileSystem().Open(dir.path() + "f", 92, platform::OpenMode::kRead);
  EXPECT_NE(sums[0], paf::ContentChecksum(*changed));
}

// The commit and the backup set read a directory once for the names its
// files have there: each name found among the entries is the one that the
// file system finds for it, in directories of random spellings.
TEST(NameAmongTest, FindsWhatTheFileSystemFinds) {
  const std::vector<std::string> names = {"name2.dat", "indiv2.dat", "torvel.commit"};
  uint32_t state = 7;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) % 1000; };
  for (int round = 0; round < 40; ++round) {
    ScopedTempDir dir;
    for (const std::string& name : names) {
      for (int spelling = 0; spelling < 3; ++spelling) {
        if (next() % 2 != 0) continue;
        std::string file = name;
        for (char& c : file) {
          if (next() % 2 == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        dir.WriteFile(file, "x");
      }
    }
    const std::vector<std::string> entries =
        platform::HostFileSystem().ListDirectory(dir.DosPath());
    for (const std::string& name : names) {
      const std::string host = platform::ResolveDosPath(dir.DosPath() + name);
      EXPECT_EQ(host.substr(host.find_last_of('/') + 1), paf::NameAmong(entries, name))
          << name << " among " << testing::PrintToString(entries);
    }
  }
}

}  // namespace
}  // namespace torvel
