// TORVEL checks its own result before it replaces anything: a new name file
// made wrong on its way to the disk stops the rebuild with the data
// directory as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "paf/coding.h"
#include "paf/name_file.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "testsupport/database.h"
#include "testsupport/torvel_runner.h"

namespace torvel {
namespace {

using platform::RecordFile;

// A new name file whose root loses its left link on every write: each text
// that sorts before "NAME" falls out of the tree.
class RootWithoutLeftLink : public RecordFile {
 public:
  explicit RootWithoutLeftLink(std::unique_ptr<RecordFile> file) : file_(std::move(file)) {}
  const std::string& name() const override { return file_->name(); }
  std::size_t record_size() const override { return file_->record_size(); }
  uint64_t SizeInBytes() override { return file_->SizeInBytes(); }
  void Read(uint64_t n, uint8_t* record) override { file_->Read(n, record); }
  void Write(uint64_t n, const uint8_t* record) override {
    paf::NameRecord written;
    std::copy_n(record, written.size(), written.begin());
    if (n == 1) paf::EncodeFixed16(written.data() + paf::kLeftLinkOffset, 0);
    file_->Write(n, written.data());
  }
  void Flush() override { file_->Flush(); }
  void Close() override { file_->Close(); }

 private:
  std::unique_ptr<RecordFile> file_;
};

class BrokenTreeFileSystem : public platform::FaultFileSystem {
 public:
  BrokenTreeFileSystem() : FaultFileSystem(platform::HostFileSystem()) {}
  std::unique_ptr<RecordFile> Create(const std::string& name, std::size_t record_size) override {
    std::unique_ptr<RecordFile> file = FaultFileSystem::Create(name, record_size);
    if (name.size() < 9 || name.compare(name.size() - 9, 9, "name2.tmp") != 0) return file;
    return std::make_unique<RootWithoutLeftLink>(std::move(file));
  }
};

TEST(SelfCheckTest, ANewNameFileMadeWrongStopsTheRebuildAndChangesNothing) {
  testsupport::DatabaseBuilder builder(testsupport::Padding::kBlanks);
  const paf::NamePointer smith = builder.AddName("SMITH");
  const paf::NamePointer adams = builder.AddName("Adams");
  builder.AddIndividual({{1, smith}, {2, adams}});
  builder.AddMarriage({{1, smith}});
  // The check comes before the backup set: a failed one leaves no set.
  for (const bool keep_backup : {false, true}) {
    SCOPED_TRACE(keep_backup ? "backup" : "no backup");
    platform::ScopedTempDir dir;
    builder.WriteTo(dir);
    const testsupport::DirectoryFiles before = testsupport::ReadDirectoryTree(dir.path());
    testsupport::TorvelRunOptions options;
    options.keep_backup = keep_backup;
    BrokenTreeFileSystem files;
    const testsupport::TorvelOutcome failed = testsupport::RunTorvel(files, dir.DosPath(), options);
    // SMITH went in as record 2, right of the root; Adams as record 3, left of it.
    EXPECT_EQ(
        "Runtime error 202: checking record 3 of DIR\\name2.tmp: the rebuilt files fail their "
        "check, and no file has been changed: the record is not reached from the root",
        failed.error);
    EXPECT_EQ(before, testsupport::ReadDirectoryTree(dir.path()));

    // The same rebuild through the file system as it is goes through.
    const testsupport::TorvelOutcome rebuilt = testsupport::RunTorvel(dir, options);
    EXPECT_EQ("", rebuilt.error);
    EXPECT_EQ(keep_backup, rebuilt.files.count("torvel-backup/") == 1);
    EXPECT_NE(before.at("NAME2.DAT"), rebuilt.database().names);
  }
}

}  // namespace
}  // namespace torvel
