#include "paf/name_tree.h"

#include <cstring>
#include <iterator>

#include "paf/coding.h"
#include "platform/error.h"

namespace paf {
namespace {

uint8_t FoldLetter(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

NameRecord LeafRecord(const PlaceText& text) {
  NameRecord record{};
  for (std::size_t i = 0; i < kStoredTextSize && i < text.size(); ++i) {
    record[kTextOffset + i] = static_cast<uint8_t>(text[i]);
  }
  return record;
}

}  // namespace

NameKey StoredKey(const PlaceText& text) {
  NameKey key{};
  for (std::size_t i = 0; i < kStoredTextSize && i < text.size(); ++i) {
    key[i] = static_cast<uint8_t>(text[i]);
  }
  return key;
}

NameKey RecordKey(const NameRecord& record) {
  NameKey key;
  std::memcpy(key.data(), record.data() + kTextOffset, kTextAreaSize);
  return key;
}

NameKey FoldedKey(NameKey key) {
  for (uint8_t& c : key) c = FoldLetter(c);
  return key;
}

int CompareNames(const NameKey& a, const NameKey& b) {
  for (std::size_t i = 0; i < kTextAreaSize; ++i) {
    uint8_t x = FoldLetter(a[i]);
    uint8_t y = FoldLetter(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

namespace {

uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return __builtin_bswap64(word);
}

}  // namespace

bool NameTreeBuilder::KeyLess::operator()(const NameKey& a, const NameKey& b) const {
  uint64_t x = BigEndianWord(a.data()), y = BigEndianWord(b.data());
  if (x != y) return x < y;
  x = BigEndianWord(a.data() + 8);
  y = BigEndianWord(b.data() + 8);
  if (x != y) return x < y;
  return a[16] < b[16];
}

uint16_t& NameTreeBuilder::StoredPlace(const NameKey& folded) {
  uint64_t low, high;
  std::memcpy(&low, folded.data(), 8);
  std::memcpy(&high, folded.data() + 8, 8);
  uint64_t hash = (low * 0x9E3779B97F4A7C15ull) ^ ((high + folded[16]) * 0xC2B2AE3D27D4EB4Full);
  const std::size_t mask = stored_.size() - 1;
  for (std::size_t at = (hash ^ (hash >> 31)) & mask;; at = (at + 1) & mask) {
    uint16_t& place = stored_[at];
    if (place == 0) return place;
    const NameKey& held = folded_[place];
    uint64_t held_low, held_high;
    std::memcpy(&held_low, held.data(), 8);
    std::memcpy(&held_high, held.data() + 8, 8);
    if (held_low == low && held_high == high && held[16] == folded[16]) return place;
  }
}

void NameTreeBuilder::Index(uint32_t number, const NameRecord& record) {
  if (search_ != Search::kIndex) return;
  if (records_.size() <= number) records_.resize(number + 1);
  records_[number] = record;
  const NameKey folded = FoldedKey(RecordKey(record));
  if (folded_.size() <= number) folded_.resize(number + 1);
  folded_[number] = folded;
  index_.emplace(folded, number);
  StoredPlace(folded) = static_cast<uint16_t>(number);
}

uint32_t NameTreeBuilder::StartNameTree(bool usa_record) {
  records_.clear();
  folded_.clear();
  index_.clear();
  if (search_ == Search::kIndex) {
    records_.reserve(kMaxNameRecord + 1);
    folded_.reserve(kMaxNameRecord + 1);
  }
  stored_.assign(search_ == Search::kIndex ? 2 * (kMaxNameRecord + 1) : 0, 0);
  NameRecord header;
  header.fill(' ');
  header[kHeaderCountOffset] = 2;
  header[kHeaderZeroOffset] = '0';
  file_.Write(0, header.data());

  NameRecord root = LeafRecord("NAME");
  if (usa_record) EncodeFixed16(root.data() + kRightLinkOffset, kUsaRecord);
  file_.Write(1, root.data());
  Index(1, root);
  if (!usa_record) return 2;
  NameRecord usa = LeafRecord("USA");
  file_.Write(kUsaRecord, usa.data());
  Index(kUsaRecord, usa);
  return 3;
}

NamePointer NameTreeBuilder::StoreName(const PlaceText& text, uint32_t& next_free) {
  return search_ == Search::kIndex ? StoreByIndex(text, next_free) : StoreByWalk(text, next_free);
}

NamePointer NameTreeBuilder::AddChild(uint32_t parent, NameRecord& parent_record, bool left,
                                      const PlaceText& text, uint32_t& next_free) {
  if (next_free > kMaxNameRecord) {
    platform::Fail(platform::kNameFileFull, platform::Operation::kCheck, file_.name(), next_free,
                   "the new name file would need a record number above 65535");
  }
  EncodeFixed16(parent_record.data() + (left ? kLeftLinkOffset : kRightLinkOffset),
                static_cast<uint16_t>(next_free));
  file_.Write(parent, parent_record.data());
  NameRecord leaf = LeafRecord(text);
  file_.Write(next_free, leaf.data());
  Index(next_free, leaf);
  return static_cast<NamePointer>(next_free++);
}

NamePointer NameTreeBuilder::StoreByWalk(const PlaceText& text, uint32_t& next_free) {
  const NameKey key = StoredKey(text);
  uint32_t current = 1;
  for (;;) {
    NameRecord record;
    file_.Read(current, record.data());
    int order = CompareNames(key, RecordKey(record));
    if (order == 0) return static_cast<NamePointer>(current);
    uint16_t link = DecodeFixed16(record.data() + (order < 0 ? kLeftLinkOffset : kRightLinkOffset));
    if (link == 0) return AddChild(current, record, order < 0, text, next_free);
    current = link;
  }
}

NamePointer NameTreeBuilder::StoreByIndex(const PlaceText& text, uint32_t& next_free) {
  const NameKey folded = FoldedKey(StoredKey(text));
  if (uint16_t stored = StoredPlace(folded); stored != 0) return stored;
  auto successor = index_.lower_bound(folded);
  // The root is always in the index, so a predecessor or a successor exists.
  uint32_t parent;
  bool left;
  if (successor != index_.begin() &&
      DecodeFixed16(records_[std::prev(successor)->second].data() + kRightLinkOffset) == 0) {
    parent = std::prev(successor)->second;
    left = false;
  } else {
    parent = successor->second;
    left = true;
  }
  NameRecord parent_record = records_[parent];
  NamePointer added = AddChild(parent, parent_record, left, text, next_free);
  records_[parent] = parent_record;
  return added;
}

void NameTreeBuilder::FinishNameTree(uint32_t record_count) {
  file_.Write(0, NameFileHeader(record_count).data());
}

}  // namespace paf
