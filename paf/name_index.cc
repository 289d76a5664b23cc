#include "paf/name_index.h"

#include <algorithm>
#include <cstring>

#include "paf/coding.h"

namespace paf {
namespace {

uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return __builtin_bswap64(word);
}

}  // namespace

static_assert(sizeof(NameRecord) == kNameRecordSize, "records lie one after the other");

NameIndex::Entry NameIndex::MakeEntry(const NameKey& key) {
  const NameKey folded = FoldedKey(key);
  return {BigEndianWord(folded.data()), BigEndianWord(folded.data() + 8), folded[16], 0};
}

void NameIndex::Start() {
  records_.clear();
  records_.reserve(kMaxNameRecord + 1);
  records_.emplace_back();
  entries_.clear();
  entries_.reserve(kMaxNameRecord + 1);
  entries_.emplace_back();
  // The table starts small, so that a small database does not pay for the
  // largest, and doubles as it fills.
  stored_.assign(1024, Entry{});
}

NameIndex::Entry& NameIndex::StoredPlace(const Entry& entry) {
  uint64_t hash =
      (entry.high * 0x9E3779B97F4A7C15ull) ^ ((entry.low + entry.last) * 0xC2B2AE3D27D4EB4Full);
  const std::size_t mask = stored_.size() - 1;
  for (std::size_t at = (hash ^ (hash >> 31)) & mask;; at = (at + 1) & mask) {
    Entry& place = stored_[at];
    if (place.number == 0 || place.SameText(entry)) return place;
  }
}

uint32_t NameIndex::Find(const NameKey& key) { return StoredPlace(MakeEntry(key)).number; }

uint32_t NameIndex::Add(const NameKey& key) {
  Entry entry = MakeEntry(key);
  entry.number = static_cast<uint32_t>(records_.size());
  NameRecord& record = records_.emplace_back();
  std::memcpy(record.data() + kTextOffset, key.data(), kTextAreaSize);
  entries_.push_back(entry);
  StoredPlace(entry) = entry;
  if (entries_.size() * 2 > stored_.size()) {
    stored_.assign(stored_.size() * 2, Entry{});
    for (std::size_t n = 1; n < entries_.size(); ++n) StoredPlace(entries_[n]) = entries_[n];
  }
  return entry.number;
}

void NameIndex::LinkRecords() {
  std::vector<Entry> ordered(entries_.begin() + 1, entries_.end());
  std::sort(ordered.begin(), ordered.end(),
            [](const Entry& a, const Entry& b) { return a.TextBefore(b); });
  // Over the texts in order, a record's parent is the nearest record on
  // either side with a smaller number, the larger of the two: the stack
  // holds the records before the current text whose numbers rise, each the
  // right child of the one below it, until a later text takes that place.
  std::vector<uint32_t> rising;
  rising.reserve(ordered.size());
  for (const Entry& entry : ordered) {
    uint32_t below = 0;
    while (!rising.empty() && rising.back() > entry.number) {
      below = rising.back();
      rising.pop_back();
    }
    uint8_t* record = records_[entry.number].data();
    EncodeFixed16(record + kLeftLinkOffset, static_cast<uint16_t>(below));
    EncodeFixed16(record + kRightLinkOffset, 0);
    if (!rising.empty()) {
      EncodeFixed16(records_[rising.back()].data() + kRightLinkOffset,
                    static_cast<uint16_t>(entry.number));
    }
    rising.push_back(entry.number);
  }
}

}  // namespace paf
