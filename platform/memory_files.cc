/*
 * Keeps the records end to end in one byte vector, with record n starting at byte n *
 * record_size_. The single-record calls go through the run calls, which check that the file is
 * open before they touch the bytes. Close only clears the open flag and leaves the bytes in place.
 */
#include "platform/memory_files.h"

#include <algorithm>
#include <cstring>

namespace platform {

void MemoryRecordFile::CheckOpen(Operation op, int64_t record) const {
  if (!open_) Fail(kFileNotOpen, op, name_, record, "the file is not open");
}

uint64_t MemoryRecordFile::SizeInBytes() {
  CheckOpen(Operation::kSize, -1);
  return bytes_.size();
}

void MemoryRecordFile::Read(uint64_t n, uint8_t* record) { ReadRecords(n, 1, record); }

void MemoryRecordFile::Write(uint64_t n, const uint8_t* record) { WriteRecords(n, 1, record); }

void MemoryRecordFile::ReadRecords(uint64_t first, uint64_t count, uint8_t* records) {
  CheckOpen(Operation::kRead, static_cast<int64_t>(first));
  if (count == 0) return;
  const uint64_t whole = bytes_.size() / record_size_;
  if (first + count > whole) {
    // Names the first record not held whole: with 3-byte records and 7 bytes, reading records 1 to
    // 3 names record 2, which starts at byte 6, inside the file.
    const uint64_t n = std::max(first, whole);
    Fail(kDiskReadError, Operation::kRead, name_, static_cast<int64_t>(n),
         n * record_size_ < bytes_.size() ? "the file ends inside the record"
                                          : "the record lies beyond the end of the file");
  }
  std::memcpy(records, bytes_.data() + first * record_size_, count * record_size_);
}

void MemoryRecordFile::WriteRecords(uint64_t first, uint64_t count, const uint8_t* records) {
  CheckOpen(Operation::kWrite, static_cast<int64_t>(first));
  if (count == 0) return;
  const uint64_t end = (first + count) * record_size_;
  // Only ever grows the file, and does so before data() is taken, because resizing may move the
  // bytes.
  if (end > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end), 0);
  std::memcpy(bytes_.data() + first * record_size_, records, count * record_size_);
}

void MemoryRecordFile::Flush() { CheckOpen(Operation::kFlush, -1); }

void MemoryRecordFile::Close() {
  CheckOpen(Operation::kClose, -1);
  open_ = false;
}

}  // namespace platform
