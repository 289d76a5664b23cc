#include "paf/name_tree.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "paf/coding.h"
#include "paf/letters.h"
#include "platform/error.h"

namespace paf {
namespace {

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
  FoldLetters(key);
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

NameTreeBuilder::Entry NameTreeBuilder::MakeKey(const NameKey& folded) {
  return {BigEndianWord(folded.data()), BigEndianWord(folded.data() + 8), folded[16], 0};
}

NameTreeBuilder::Entry& NameTreeBuilder::StoredPlace(const Entry& key) {
  uint64_t hash =
      (key.high * 0x9E3779B97F4A7C15ull) ^ ((key.low + key.last) * 0xC2B2AE3D27D4EB4Full);
  const std::size_t mask = stored_.size() - 1;
  for (std::size_t at = (hash ^ (hash >> 31)) & mask;; at = (at + 1) & mask) {
    Entry& place = stored_[at];
    if (place.number == 0 || place.SameText(key)) return place;
  }
}

NameTreeBuilder::Neighbours NameTreeBuilder::FindNeighbours(const Entry& key) const {
  Neighbours found;
  if (leaves_.empty()) return found;
  // The last leaf whose first key is not above `key`, or the first leaf.
  auto first_above =
      std::upper_bound(firsts_.begin(), firsts_.end(), key,
                       [](const Entry& k, const Entry& first) { return k.TextBefore(first); });
  found.leaf = first_above == firsts_.begin() ? 0 : (first_above - firsts_.begin()) - 1;
  const std::vector<Entry>& leaf = leaves_[found.leaf];
  auto after =
      std::lower_bound(leaf.begin(), leaf.end(), key,
                       [](const Entry& entry, const Entry& k) { return entry.TextBefore(k); });
  found.at = static_cast<std::size_t>(after - leaf.begin());
  if (after != leaf.end()) {
    found.after = after->number;
  } else if (found.leaf + 1 < leaves_.size()) {
    found.after = leaves_[found.leaf + 1].front().number;
  }
  if (after != leaf.begin()) {
    found.before = std::prev(after)->number;
  } else if (found.leaf > 0) {
    found.before = leaves_[found.leaf - 1].back().number;
  }
  return found;
}

void NameTreeBuilder::InsertOrdered(const Neighbours& place, const Entry& entry) {
  if (leaves_.empty()) {
    leaves_.emplace_back().reserve(kLeafSize + 1);
    firsts_.push_back(entry);
  }
  std::vector<Entry>& leaf = leaves_[place.leaf];
  leaf.insert(leaf.begin() + static_cast<std::ptrdiff_t>(place.at), entry);
  firsts_[place.leaf] = leaf.front();
  if (leaf.size() <= kLeafSize) return;
  // A full leaf gives its upper half to a new leaf after it; a text added
  // after all others (texts met in order) starts a leaf of its own, so
  // that such leaves stay full.
  const std::size_t kept =
      place.leaf + 1 == leaves_.size() && place.at == kLeafSize ? kLeafSize : kLeafSize / 2;
  std::vector<Entry> upper;
  upper.reserve(kLeafSize + 1);
  upper.assign(leaf.begin() + static_cast<std::ptrdiff_t>(kept), leaf.end());
  leaf.resize(kept);
  const Entry upper_first = upper.front();
  leaves_.insert(leaves_.begin() + static_cast<std::ptrdiff_t>(place.leaf) + 1, std::move(upper));
  firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(place.leaf) + 1, upper_first);
}

void NameTreeBuilder::Index(uint32_t number, const NameRecord& record) {
  if (search_ != Search::kIndex) return;
  if (records_.size() <= number) records_.resize(number + 1);
  records_[number] = record;
  Entry entry = MakeKey(FoldedKey(RecordKey(record)));
  entry.number = number;
  InsertOrdered(FindNeighbours(entry), entry);
  StoredPlace(entry) = entry;
  // The table stays at most half full; it starts small, so that a small
  // database does not pay for the largest.
  if (++stored_count_ * 2 > stored_.size()) {
    std::vector<Entry> held = std::move(stored_);
    stored_.assign(held.size() * 2, Entry{});
    for (const Entry& kept : held) {
      if (kept.number != 0) StoredPlace(kept) = kept;
    }
  }
}

uint32_t NameTreeBuilder::StartNameTree(bool usa_record) {
  records_.clear();
  leaves_.clear();
  firsts_.clear();
  if (search_ == Search::kIndex) records_.reserve(kMaxNameRecord + 1);
  stored_.assign(search_ == Search::kIndex ? 1024 : 0, Entry{});
  stored_count_ = 0;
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
  const Entry key = MakeKey(FoldedKey(StoredKey(text)));
  if (const Entry& stored = StoredPlace(key); stored.number != 0) {
    return static_cast<NamePointer>(stored.number);
  }
  const Neighbours neighbours = FindNeighbours(key);
  // The root is always in the index, so a predecessor or a successor exists.
  uint32_t parent;
  bool left;
  if (neighbours.before != 0 &&
      DecodeFixed16(records_[neighbours.before].data() + kRightLinkOffset) == 0) {
    parent = neighbours.before;
    left = false;
  } else {
    parent = neighbours.after;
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
