// The power-loss file system's folders: a change of a folder's entries
// reaches the disk at that folder's sync and, until then, each change on its
// own or not at all.
#include "platform/crash_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(CrashFileSystemTest, EachUnsyncedFolderChangeReachesTheDiskOnItsOwn) {
  CrashFileSystem files(DiskFiles{{"A.DAT", "a"}});
  files.MakeDirectory("C:\\PAF\\sets");
  auto b = files.Create("C:\\PAF\\SETS\\b.dat", 1);
  b->WriteRecords(0, 1, reinterpret_cast<const uint8_t*>("b"));
  b->Flush();
  // The folder's own entry of b.dat, not the entry of the folder in its parent.
  files.SyncDirectory("C:\\PAF\\sets\\b.dat");
  ASSERT_TRUE(files.Rename("C:\\PAF\\a.dat", "C:\\PAF\\C.DAT"));
  files.CrashAtCall(files.calls() + 1, Loss::kUnsyncedLost);
  EXPECT_THROW(files.Exists("C:\\PAF\\C.DAT"), PowerLoss);

  ASSERT_EQ((std::vector<std::string>{"make sets/", "rename A.DAT C.DAT"}),
            files.UnsyncedChanges());
  const struct {
    uint64_t reached;
    DiskFiles disk;
  } cases[] = {
      // A folder whose entry never reached the disk takes what it holds along.
      {0b00, {{"A.DAT", "a"}}},
      {0b01, {{"A.DAT", "a"}, {"sets/", ""}, {"sets/b.dat", "b"}}},
      {0b10, {{"C.DAT", "a"}}},
      {0b11, {{"C.DAT", "a"}, {"sets/", ""}, {"sets/b.dat", "b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.disk, files.Disk(c.reached)) << c.reached;
}

TEST(CrashFileSystemTest, ASyncedFolderKeepsItsEntriesAndLinksAreOptional) {
  CrashFileSystem files(DiskFiles{{"A.DAT", "a"}, {"sets/", ""}});
  EXPECT_TRUE(files.Link("C:\\PAF\\A.DAT", "C:\\PAF\\sets\\A.DAT"));
  EXPECT_FALSE(files.Link("C:\\PAF\\A.DAT", "C:\\PAF\\sets\\A.DAT")) << "the name is taken";
  files.set_links(false);
  EXPECT_FALSE(files.Link("C:\\PAF\\A.DAT", "C:\\PAF\\sets\\B.DAT"));
  EXPECT_FALSE(files.Exists("C:\\PAF\\sets\\B.DAT"));
  EXPECT_FALSE(files.Exists("C:\\OTHER\\A.DAT")) << "outside the data directory";
  files.SyncDirectory("C:\\PAF\\sets\\");
  EXPECT_TRUE(files.Erase("C:\\PAF\\a.dat"));
  EXPECT_FALSE(files.RemoveDirectory("C:\\PAF\\sets")) << "it is not empty";
  files.CrashAtCall(files.calls() + 1, Loss::kUnsyncedLost);
  EXPECT_THROW(files.ListDirectory("C:\\PAF"), PowerLoss);
  EXPECT_EQ((std::vector<std::string>{"erase A.DAT"}), files.UnsyncedChanges());
  EXPECT_EQ((DiskFiles{{"A.DAT", "a"}, {"sets/", ""}, {"sets/A.DAT", "a"}}), files.Disk());
  EXPECT_EQ((DiskFiles{{"sets/", ""}, {"sets/A.DAT", "a"}}), files.Disk(1));
}

}  // namespace
}  // namespace platform
