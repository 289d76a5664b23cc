// A record file held in memory: for a file that a run builds and reads but
// must not leave on the disk, such as the new name tree of a preview.
#ifndef PLATFORM_MEMORY_FILES_H_
#define PLATFORM_MEMORY_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace platform {

// Starts empty. Reads, writes and sizes behave as on the disk: a record
// that the file does not hold whole cannot be read, a write past the end
// fills the gap with zero bytes, and every call after Close is a failure.
class MemoryRecordFile : public RecordFile {
 public:
  // `name` is the name that failures give.
  MemoryRecordFile(std::string name, std::size_t record_size)
      : name_(std::move(name)), record_size_(record_size) {}

  const std::string& name() const override { return name_; }
  std::size_t record_size() const override { return record_size_; }
  uint64_t SizeInBytes() override;
  void Read(uint64_t n, uint8_t* record) override;
  void Write(uint64_t n, const uint8_t* record) override;
  void ReadRecords(uint64_t first, uint64_t count, uint8_t* records) override;
  void WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) override;
  void Flush() override;
  void Close() override;

  // Every byte written so far, also after Close.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void CheckOpen(Operation op, int64_t record) const;

  std::string name_;
  std::size_t record_size_;
  std::vector<uint8_t> bytes_;
  bool open_ = true;
};

}  // namespace platform

#endif  // PLATFORM_MEMORY_FILES_H_
