#include "paf/name_index.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "paf/coding.h"
#include "paf/letters.h"

namespace paf {

static_assert(sizeof(NameRecord) == kNameRecordSize, "records lie one after the other");

FoldedText NameIndex::TextOf(uint32_t number) const {
  return FoldedTextOf(records_[number].data() + kTextOffset);
}

uint64_t NameIndex::HashOf(const FoldedText& entry) {
  uint64_t hash =
      (entry.high * 0x9E3779B97F4A7C15ull) ^ ((entry.low + entry.last) * 0xC2B2AE3D27D4EB4Full);
  return hash ^ (hash >> 31);
}

void NameIndex::Start(platform::Workers& workers) {
  // Room for every record a name file can hold, and stored_ at most half
  // full: 1.9 MB, which costs a small database less than growing it costs a
  // large one. Its pages are cleared side by side here, each thread taking
  // the faults of its stretch, rather than one at a time as the texts come.
  constexpr std::size_t kRecords = std::size_t{kMaxNameRecord} + 1;
  if (!records_) {
    records_ = std::make_unique_for_overwrite<NameRecord[]>(kRecords);
    stored_ = std::make_unique_for_overwrite<uint32_t[]>(kStoredPlaces);
  }
  static_assert(kStoredPlaces % kRecords == 0);
  constexpr std::size_t kPlacesPerRecord = kStoredPlaces / kRecords;
  platform::RunInParts(workers, kRecords, workers.width(),
                       [&](int, std::size_t begin, std::size_t end) {
                         std::memset(records_[begin].data(), 0, (end - begin) * kNameRecordSize);
                         std::memset(&stored_[begin * kPlacesPerRecord], 0,
                                     (end - begin) * kPlacesPerRecord * sizeof(uint32_t));
                       });
  size_ = 1;
  seen_.assign(kSeenWords, 0);
  waiting_.clear();
  waiting_.reserve(kMostWaiting);
  asked_valid_ = false;
}

uint64_t NameIndex::SeenBits(uint64_t hash) {
  return uint64_t{1} << ((hash >> 30) & 63) | uint64_t{1} << ((hash >> 36) & 63);
}

std::size_t NameIndex::SeenWord(uint64_t hash) { return (hash >> 17) & (kSeenWords - 1); }

std::size_t NameIndex::StoredPlace(const FoldedText& entry, uint64_t hash) const {
  const std::size_t mask = kStoredPlaces - 1;
  const uint32_t tag = static_cast<uint32_t>(hash >> 48) << 16;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint32_t place = stored_[at];
    if (place == 0) return at;
    if ((place & 0xFFFF0000u) == tag && TextOf(place & 0xFFFF) == entry) return at;
  }
}

void NameIndex::StoreWaiting() {
  for (const auto& [hash, number] : waiting_) {
    __builtin_prefetch(&stored_[hash & (kStoredPlaces - 1)], 1);
  }
  for (const auto& [hash, number] : waiting_) {
    const uint32_t tag = static_cast<uint32_t>(hash >> 48) << 16;
    stored_[StoredPlace(TextOf(number), hash)] = tag | number;
  }
  waiting_.clear();
}

uint32_t NameIndex::Find(const NameKey& key) {
  asked_ = FoldedTextOf(key.data());
  asked_hash_ = HashOf(asked_);
  asked_valid_ = true;
  const uint64_t bits = SeenBits(asked_hash_);
  if ((seen_[SeenWord(asked_hash_)] & bits) != bits) {
    asked_place_ = kNoPlace;
    return 0;
  }
  StoreWaiting();
  asked_place_ = StoredPlace(asked_, asked_hash_);
  return stored_[asked_place_] & 0xFFFF;
}

uint32_t NameIndex::Add(const NameKey& key) {
  const FoldedText entry = FoldedTextOf(key.data());
  const auto number = static_cast<uint32_t>(size_++);
  NameRecord& record = records_[number];
  std::memcpy(record.data() + kTextOffset, key.data(), kTextAreaSize);
  const bool asked = asked_valid_ && asked_ == entry;
  const uint64_t hash = asked ? asked_hash_ : HashOf(entry);
  asked_valid_ = false;
  seen_[SeenWord(hash)] |= SeenBits(hash);
  if (asked && asked_place_ != kNoPlace) {
    // Nothing has gone into stored_ since Find searched it.
    stored_[asked_place_] = static_cast<uint32_t>(hash >> 48) << 16 | number;
  } else {
    waiting_.emplace_back(hash, number);
    if (waiting_.size() == kMostWaiting) StoreWaiting();
  }
  return number;
}

std::vector<NameIndex::Ordered> NameIndex::NumbersByText() const {
  // Each pair holds the first eight bytes of a text, then the next six above
  // its record's number: the pairs compare as the texts do, but for texts
  // that agree in those fourteen bytes, which are compared whole.
  constexpr int kNumberBits = 16;
  static_assert(kMaxNameRecord < (1u << kNumberBits));
  constexpr uint64_t kNumber = (uint64_t{1} << kNumberBits) - 1;
  const std::size_t count = size_ - 1;
  std::vector<Ordered> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    const FoldedText entry = TextOf(static_cast<uint32_t>(i + 1));
    order[i] = {entry.high, (entry.low & ~kNumber) | (i + 1)};
  }
  auto before = [this](const Ordered& a, const Ordered& b) {
    if (a.high != b.high) return a.high < b.high;
    if ((a.low ^ b.low) >> kNumberBits) return a.low < b.low;
    return TextOf(a.low & kNumber) < TextOf(b.low & kNumber);
  };
  std::size_t descents = 0;
  for (std::size_t i = 1; i < count; ++i) descents += before(order[i], order[i - 1]);
  // Texts met mostly in order sort fastest by comparing them.
  if (descents * 32 < count) {
    std::sort(order.begin(), order.end(), before);
    return order;
  }
  // Others by the digits of their first eight bytes, the last digit first,
  // each pass keeping the order of the one before; texts that agree there
  // are then sorted by comparing them.
  constexpr int kDigitBits = 11;
  constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
  constexpr std::size_t kDigitValues = std::size_t{1} << kDigitBits;
  auto digit = [](const Ordered& text, int d) {
    return static_cast<std::size_t>(text.high >> (d * kDigitBits)) & (kDigitValues - 1);
  };
  std::vector<uint32_t> counts(kDigits * kDigitValues);
  for (const Ordered& text : order) {
    for (int d = 0; d < kDigits; ++d) ++counts[d * kDigitValues + digit(text, d)];
  }
  std::vector<Ordered> spare(count);
  for (int d = 0; d < kDigits; ++d) {
    uint32_t* starts = &counts[d * kDigitValues];
    if (count == 0 || starts[digit(order[0], d)] == count) continue;  // one digit for all
    uint32_t start = 0;
    for (std::size_t v = 0; v < kDigitValues; ++v) start += std::exchange(starts[v], start);
    for (const Ordered& text : order) spare[starts[digit(text, d)]++] = text;
    order.swap(spare);
  }
  for (std::size_t i = 0; i < count;) {
    std::size_t end = i + 1;
    while (end < count && order[end].high == order[i].high) ++end;
    if (end - i > 1) std::sort(order.begin() + i, order.begin() + end, before);
    i = end;
  }
  return order;
}

void NameIndex::LinkRecords() {
  const std::vector<Ordered> ordered = NumbersByText();
  // Over the texts in order, a record's parent is the nearest record on
  // either side with a smaller number, the larger of the two: the stack
  // holds the records before the current text whose numbers rise, each the
  // right child of the one below it, until a later text takes that place.
  // The links are written into the records, whose links are 0 until now.
  std::vector<uint32_t> rising;
  rising.reserve(ordered.size());
  for (const Ordered& text : ordered) {
    const uint32_t number = text.low & 0xFFFF;
    uint32_t below = 0;
    while (!rising.empty() && rising.back() > number) {
      below = rising.back();
      rising.pop_back();
    }
    EncodeFixed16(records_[number].data() + kLeftLinkOffset, static_cast<uint16_t>(below));
    if (!rising.empty()) {
      EncodeFixed16(records_[rising.back()].data() + kRightLinkOffset,
                    static_cast<uint16_t>(number));
    }
    rising.push_back(number);
  }
}

}  // namespace paf
