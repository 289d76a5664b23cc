// A file system that fails one chosen operation, as a full disk or a bad
// sector would, and passes every other one on to the host.
#ifndef FUZZ_FAULTY_FILES_H_
#define FUZZ_FAULTY_FILES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

namespace fuzzing {

// Counts the calls of the files and of the file system together; call
// number `fail_at` (from 1; 0 for none) fails: with a Failure, or with
// false for Erase and Rename. A failed write writes nothing.
class FaultyFileSystem : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(uint32_t fail_at) : fail_at_(fail_at) {}

  // Whether the fault hit an erase.
  bool erase_failed() const { return erase_failed_; }

  // Whether the call in hand is the one to fail.
  bool Fails() { return ++calls_ == fail_at_; }
  [[noreturn]] void Fail(platform::Operation op, const std::string& name) {
    platform::Fail(platform::kDiskWriteError, op, name, -1, "injected fault");
  }

  std::unique_ptr<platform::RecordFile> Open(const std::string& name, std::size_t record_size,
                                             platform::OpenMode mode) override {
    if (Fails()) Fail(platform::Operation::kOpen, name);
    return Wrap(platform::HostFileSystem().Open(name, record_size, mode));
  }
  std::unique_ptr<platform::RecordFile> Create(const std::string& name,
                                               std::size_t record_size) override {
    if (Fails()) Fail(platform::Operation::kCreate, name);
    return Wrap(platform::HostFileSystem().Create(name, record_size));
  }
  bool Erase(const std::string& name) override {
    if (Fails()) {
      erase_failed_ = true;
      return false;
    }
    return platform::HostFileSystem().Erase(name);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return !Fails() && platform::HostFileSystem().Rename(from, to);
  }
  void SyncDirectory(const std::string& name) override {
    if (Fails()) Fail(platform::Operation::kFlush, name);
    platform::HostFileSystem().SyncDirectory(name);
  }
  bool Exists(const std::string& name) override { return platform::HostFileSystem().Exists(name); }

 private:
  class File : public platform::RecordFile {
   public:
    File(FaultyFileSystem& files, std::unique_ptr<platform::RecordFile> file)
        : files_(files), file_(std::move(file)) {}
    const std::string& name() const override { return file_->name(); }
    std::size_t record_size() const override { return file_->record_size(); }
    uint64_t SizeInBytes() override {
      if (files_.Fails()) files_.Fail(platform::Operation::kSize, name());
      return file_->SizeInBytes();
    }
    void Read(uint64_t n, uint8_t* record) override {
      if (files_.Fails()) files_.Fail(platform::Operation::kRead, name());
      file_->Read(n, record);
    }
    void Write(uint64_t n, const uint8_t* record) override {
      if (files_.Fails()) files_.Fail(platform::Operation::kWrite, name());
      file_->Write(n, record);
    }
    void Flush() override {
      if (files_.Fails()) files_.Fail(platform::Operation::kFlush, name());
      file_->Flush();
    }
    void Close() override {
      if (files_.Fails()) files_.Fail(platform::Operation::kClose, name());
      file_->Close();
    }

   private:
    FaultyFileSystem& files_;
    std::unique_ptr<platform::RecordFile> file_;
  };

  std::unique_ptr<platform::RecordFile> Wrap(std::unique_ptr<platform::RecordFile> file) {
    return std::make_unique<File>(*this, std::move(file));
  }

  uint32_t fail_at_;
  uint32_t calls_ = 0;
  bool erase_failed_ = false;
};

}  // namespace fuzzing

#endif  // FUZZ_FAULTY_FILES_H_
