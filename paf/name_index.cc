#include "paf/name_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "paf/coding.h"

namespace paf {
namespace {

uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return __builtin_bswap64(word);
}

}  // namespace

NameIndex::Entry NameIndex::MakeEntry(const NameKey& key) {
  const NameKey folded = FoldedKey(key);
  return {BigEndianWord(folded.data()), BigEndianWord(folded.data() + 8), folded[16], 0};
}

void NameIndex::Start() {
  records_.clear();
  records_.reserve(kMaxNameRecord + 1);
  leaves_.clear();
  firsts_.clear();
  // The table starts small, so that a small database does not pay for the
  // largest, and doubles as it fills.
  stored_.assign(1024, Entry{});
  stored_count_ = 0;
  asked_valid_ = false;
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

NameIndex::Neighbours NameIndex::FindNeighbours(const Entry& entry) const {
  Neighbours found;
  if (leaves_.empty()) return found;
  // The last leaf whose first entry is not above `entry`, or the first leaf.
  auto first_above =
      std::upper_bound(firsts_.begin(), firsts_.end(), entry,
                       [](const Entry& e, const Entry& first) { return e.TextBefore(first); });
  found.leaf = first_above == firsts_.begin() ? 0 : (first_above - firsts_.begin()) - 1;
  const std::vector<Entry>& leaf = leaves_[found.leaf];
  auto after =
      std::lower_bound(leaf.begin(), leaf.end(), entry,
                       [](const Entry& held, const Entry& e) { return held.TextBefore(e); });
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

NameIndex::Parent NameIndex::ParentOf(const NameKey& key) const {
  asked_ = MakeEntry(key);
  asked_neighbours_ = FindNeighbours(asked_);
  asked_valid_ = true;
  const Neighbours& neighbours = asked_neighbours_;
  if (neighbours.before != 0 &&
      DecodeFixed16(records_[neighbours.before].data() + kRightLinkOffset) == 0) {
    return {neighbours.before, false};
  }
  return {neighbours.after, true};
}

void NameIndex::InsertOrdered(const Neighbours& place, const Entry& entry) {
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

void NameIndex::Add(uint32_t number, const NameRecord& record) {
  if (records_.size() <= number) records_.resize(number + 1);
  records_[number] = record;
  Entry entry = MakeEntry(RecordKey(record));
  entry.number = number;
  const Neighbours place =
      asked_valid_ && asked_.SameText(entry) ? asked_neighbours_ : FindNeighbours(entry);
  asked_valid_ = false;
  InsertOrdered(place, entry);
  StoredPlace(entry) = entry;
  if (++stored_count_ * 2 > stored_.size()) {
    std::vector<Entry> held = std::move(stored_);
    stored_.assign(held.size() * 2, Entry{});
    for (const Entry& kept : held) {
      if (kept.number != 0) StoredPlace(kept) = kept;
    }
  }
}

}  // namespace paf
