#include "skelda/place_texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace skelda {
namespace {

constexpr uint64_t kPointers = uint64_t{std::numeric_limits<paf::NamePointer>::max()} + 1;
// The name file comes in blocks of this many records, each in one read, into
// one buffer: held whole, it would cost more memory fresh from the system
// than the columns.
constexpr uint64_t kRecordsPerRead = 512;

}  // namespace

PlaceTexts::PlaceTexts(platform::RecordFile& names) : names_(names) {
  const uint64_t records = std::min(names.SizeInRecords(), kPointers);
  columns_.reserve(records);
  std::vector<uint8_t> block(kRecordsPerRead * paf::kNameRecordSize);
  for (uint64_t first = 0; first < records; first += kRecordsPerRead) {
    const uint64_t count = std::min(kRecordsPerRead, records - first);
    names.ReadRecords(first, count, block.data());
    for (uint64_t i = 0; i < count; ++i) {
      columns_.push_back(
          PlaceColumnOf(paf::VisiblePlaceTextAt(block.data() + i * paf::kNameRecordSize)));
    }
  }
  // Pointer 0 names no text.
  if (!columns_.empty()) columns_[0] = PlaceColumnOf("");
}

const PlaceColumn& PlaceTexts::ReadColumn(paf::NamePointer pointer) {
  names_.ReadVisiblePlaceText(pointer, read_);
  return read_columns_.emplace_back(PlaceColumnOf(read_));
}

}  // namespace skelda
