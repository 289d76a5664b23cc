// The walk over the records of one kind: records 1, 2, ... in order, record
// 0 being the file's header. The programs walk an open file (RecordWalk);
// the tools and the tests walk the bytes of a file in memory (ForEachRecord).
#ifndef PAF_RECORD_WALK_H_
#define PAF_RECORD_WALK_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "paf/records.h"
#include "platform/files.h"

namespace paf {

// The record numbers of an open file, for a range-for that reads each one:
//
//   paf::RecordWalk walk(file);
//   for (uint32_t number : walk) { ...; file.Read(number, record); ... }
//
// Every record of which the file holds a byte is in the walk, a torn last
// record too: its read fails, so the run stops with a report instead of
// passing over a record unseen. The size is taken once, when the walk is
// made; the walks do not change the files they walk.
class RecordWalk {
 public:
  explicit RecordWalk(platform::RecordFile& file) : file_bytes_(file.SizeInBytes()) {
    const uint64_t size = file.record_size();
    const uint64_t records = (file_bytes_ + size - 1) / size;  // the torn one counted
    end_ = static_cast<uint32_t>(
        std::clamp<uint64_t>(records, 1, std::numeric_limits<uint32_t>::max()));
  }

  // The file's size in bytes when the walk was made.
  uint64_t file_bytes() const { return file_bytes_; }

  class Iterator {
   public:
    explicit Iterator(uint32_t number) : number_(number) {}
    uint32_t operator*() const { return number_; }
    Iterator& operator++() {
      ++number_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return number_ != other.number_; }

   private:
    uint32_t number_;
  };
  Iterator begin() const { return Iterator(1); }
  Iterator end() const { return Iterator(end_); }

 private:
  uint64_t file_bytes_;
  uint32_t end_;  // the first number past the walk, at least 1
};

// Calls visit(number, record) for records 1, 2, ... of `bytes`, the bytes of
// a file of records of `kind`, each that `bytes` holds whole; a torn tail is
// left out.
template <typename Visit>
void ForEachRecord(std::string_view bytes, RecordKind kind, Visit&& visit) {
  const std::size_t size = RecordSize(kind);
  const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
  for (uint32_t number = 1; (uint64_t{number} + 1) * size <= bytes.size(); ++number) {
    visit(number, first + std::size_t{number} * size);
  }
}

}  // namespace paf

#endif  // PAF_RECORD_WALK_H_
