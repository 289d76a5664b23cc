// The name tree builder's memory of the texts it has stored (only
// name_tree.cc uses it): every record by number, and the folded texts by hash.
//
// Records are numbered in the order their texts are first stored, and a walk
// from the root would hang each new text below the records stored before it.
// Over the texts in order, the parent of a record is therefore whichever of
// its neighbours among the earlier texts was stored later (it is the right
// child of the one before it or the left child of the one after it), and the
// whole tree follows from the order and the numbers at once: no link needs
// to be known until the tree is finished.
#ifndef PAF_NAME_INDEX_H_
#define PAF_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "platform/workers.h"

namespace paf {

class NameIndex {
 public:
  // Forgets every record, with room for the most a name file can hold,
  // cleared by `workers` side by side.
  void Start(platform::Workers& workers);
  // The record that holds `key`'s text, the letters folded; 0 for none.
  uint32_t Find(const NameKey& key);
  // Takes the record after the last one taken (the first is record 1, the
  // last at most kMaxNameRecord) with `key`'s text, which no record holds
  // yet; returns its number.
  uint32_t Add(const NameKey& key);
  // Record `number`, taken already; its links are 0 until LinkRecords.
  // Record 0 is the header's place, all zeros until the builder fills it.
  NameRecord& record(uint32_t number) { return records_[number]; }
  // The number of records, record 0 included.
  std::size_t size() const { return size_; }
  // Records 0 to size() - 1, one after the other.
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(records_.get()); }

  // Sets the links of every record taken to those of the tree that a walk
  // from record 1 builds, adding the records in the order of their numbers.
  void LinkRecords();

 private:
  // The text of record `number`, taken already, folded.
  FoldedText TextOf(uint32_t number) const;
  static uint64_t HashOf(const FoldedText& entry);
  // The place in stored_ of `entry`'s record, or the free place where it goes.
  std::size_t StoredPlace(const FoldedText& entry, uint64_t hash) const;
  // The bits of `hash` in its word of seen_.
  static uint64_t SeenBits(uint64_t hash);
  static std::size_t SeenWord(uint64_t hash);
  // Puts the records waiting into stored_, their places fetched together.
  void StoreWaiting();
  // A text's first 14 bytes, folded, and its record's number in the low 16
  // bits of `low`.
  struct Ordered {
    uint64_t high;
    uint64_t low;
  };
  // The records taken in the order of their texts.
  std::vector<Ordered> NumbersByText() const;

  // Room for every record a name file can hold, all zeros at the start;
  // records 0 to size_ - 1 are taken.
  std::unique_ptr<NameRecord[]> records_;
  std::size_t size_ = 0;
  // The record numbers by the hash of their texts, each with 16 more bits
  // of that hash above it, in an open-addressing table at most half full;
  // 0 is a free place.
  static constexpr std::size_t kStoredPlaces = std::size_t{2} << 16;
  static_assert(kStoredPlaces >= 2 * (kMaxNameRecord + 1));
  std::unique_ptr<uint32_t[]> stored_;
  // Two bits by the hash of each text taken, in a table small enough to stay
  // in the cache: a text whose bits are not both set was never taken, and is
  // not looked for in stored_. Most texts asked are new ones.
  static constexpr std::size_t kSeenWords = std::size_t{1} << 13;
  std::vector<uint64_t> seen_;
  // Records taken but not yet in stored_, with their hashes: they go in some
  // at a time, so that the cache misses of their places overlap. Find puts
  // them in before it searches stored_.
  static constexpr std::size_t kMostWaiting = 64;
  std::vector<std::pair<uint64_t, uint32_t>> waiting_;
  // The text that Find was asked last and the place its search of stored_
  // ended, while no record has been taken since: the text taken next is
  // mostly that one. Without a search, asked_place_ is kNoPlace.
  static constexpr std::size_t kNoPlace = ~std::size_t{0};
  bool asked_valid_ = false;
  FoldedText asked_{};
  uint64_t asked_hash_ = 0;
  std::size_t asked_place_ = kNoPlace;
};

}  // namespace paf

#endif  // PAF_NAME_INDEX_H_
