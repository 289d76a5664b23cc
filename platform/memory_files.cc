#include "platform/memory_files.h"

#include <cstring>

namespace platform {

void MemoryRecordFile::CheckOpen(Operation op, int64_t record) const {
  if (!open_) Fail(kFileNotOpen, op, name_, record, "the file is not open");
}

uint64_t MemoryRecordFile::SizeInBytes() {
  CheckOpen(Operation::kSize, -1);
  return bytes_.size();
}

void MemoryRecordFile::Read(uint64_t n, uint8_t* record) {
  CheckOpen(Operation::kRead, static_cast<int64_t>(n));
  const uint64_t offset = n * record_size_;
  if (offset + record_size_ > bytes_.size()) {
    Fail(kDiskReadError, Operation::kRead, name_, static_cast<int64_t>(n),
         offset < bytes_.size() ? "the file ends inside the record"
                                : "the record lies beyond the end of the file");
  }
  std::memcpy(record, bytes_.data() + offset, record_size_);
}

void MemoryRecordFile::Write(uint64_t n, const uint8_t* record) {
  CheckOpen(Operation::kWrite, static_cast<int64_t>(n));
  const uint64_t offset = n * record_size_;
  if (offset + record_size_ > bytes_.size()) {
    bytes_.resize(static_cast<std::size_t>(offset + record_size_), 0);
  }
  std::memcpy(bytes_.data() + offset, record, record_size_);
}

void MemoryRecordFile::Flush() { CheckOpen(Operation::kFlush, -1); }

void MemoryRecordFile::Close() {
  CheckOpen(Operation::kClose, -1);
  open_ = false;
}

}  // namespace platform
