/*
 * Checks the runner itself on a tiny database: that an ordinary rebuild is reported in full with
 * neutral paths, that the chosen file call fails, and that a run on files in memory leaves its
 * result in that file system and not in the outcome.
 */
#include "testsupport/torvel_runner.h"

#include <gtest/gtest.h>

#include "platform/crash_files.h"

namespace testsupport {
namespace {

Database SmallDatabase() {
  return {IndividualFile({Individual({{1, 2}, {2, 1}})}), MarriageFile({}),
          NameFile({"John", "Smith", "Unused", "Orphan"}, Padding::kBlanks)};
}

TEST(TorvelRunnerTest, TellsWhatARebuildLeft) {
  const TorvelOutcome rebuilt = RunTorvel(SmallDatabase());
  EXPECT_EQ("", rebuilt.error);
  EXPECT_EQ(0, rebuilt.exit_status);
  EXPECT_NE(std::string::npos, rebuilt.screen.find("You deleted    1  records from"));
  // At 21 bytes a record this is 84 bytes: the two names the individual does not point to are
  // gone.
  EXPECT_EQ(4u * 21, rebuilt.database().names.size());  // header, NAME, Smith, John
  EXPECT_EQ(1u, rebuilt.files.count("torvel-backup/"));
  const std::string set_text = rebuilt.files.at("torvel-backup/20261224-043012Z-1/rebuild.txt");
  EXPECT_NE(std::string::npos, set_text.find(" in DIR\\\n")) << set_text;
  EXPECT_EQ("open DIR\\indiv2.dat", rebuilt.file_calls.at(0));
}

TEST(TorvelRunnerTest, FailsTheCallAskedAndRunsOnFilesGiven) {
  TorvelRunOptions options;
  options.failing_call = 1;
  const TorvelOutcome failed = RunTorvel(SmallDatabase(), options);
  EXPECT_EQ("open DIR\\indiv2.dat", failed.failed_call);
  // The opening again, over the message, which gives the cause.
  ASSERT_LE(2u, failed.screens.size());
  // The check above also keeps the unsigned size() - 2 from wrapping.
  EXPECT_NE(std::string::npos, failed.screens[failed.screens.size() - 2].find(
                                   "INDIV2.DAT in DIR\\ cannot be opened: Input/output error."));
  EXPECT_TRUE(failed.input_ended);  // no keys for a second opening

  platform::CrashFileSystem disk(SmallDatabase().Files());
  // Fresh options clear `failing_call`, which would otherwise fail the first call of this run too.
  options = TorvelRunOptions();
  options.menu_keys = "57";
  options.keep_backup = false;  // the files in memory hold no folder
  const TorvelOutcome in_memory = RunTorvel(disk, "C:\\PAF\\", options);
  EXPECT_EQ("", in_memory.error);
  EXPECT_TRUE(in_memory.files.empty());
  EXPECT_EQ(5u * 21, disk.Disk().at("NAME2.DAT").size());  // and USA
}

}  // namespace
}  // namespace testsupport
