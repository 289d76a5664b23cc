// The name tree builder's memory of what it has written (only name_tree.cc
// uses it): every record by number, the folded texts in order, and the same
// texts by hash.
//
// In an unbalanced binary search tree a new text becomes the right child of
// its in-order predecessor or the left child of its in-order successor,
// whichever has that side free, so the order gives the same parent, links and
// record numbers as a walk from the root, without the walk's quadratic cost
// on texts met in sorted order.
#ifndef PAF_NAME_INDEX_H_
#define PAF_NAME_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"

namespace paf {

class NameIndex {
 public:
  // Forgets every record, with room for the most a name file can hold.
  void Start();
  // Takes record `number`, just written with the text it holds.
  void Add(uint32_t number, const NameRecord& record);
  // Takes the new bytes of record `number`, already added (its links changed).
  void Update(uint32_t number, const NameRecord& record) { records_[number] = record; }
  const NameRecord& record(uint32_t number) const { return records_[number]; }

  // The record that holds `key`'s text, the letters folded; 0 for none.
  uint32_t Find(const NameKey& key);

  // Where a text that no record holds joins the tree: under record `number`,
  // as its left or right child.
  struct Parent {
    uint32_t number;
    bool left;
  };
  // Needs the root in the index, so that a predecessor or a successor exists.
  Parent ParentOf(const NameKey& key) const;

 private:
  // A folded text as words that compare, in this order, as its bytes do,
  // and its record (0 in a free place of stored_), in 24 bytes.
  struct Entry {
    uint64_t high;  // bytes 1 to 8, the first most significant
    uint64_t low;   // bytes 9 to 16
    uint32_t last;  // byte 17
    uint32_t number;
    bool SameText(const Entry& other) const {
      return high == other.high && low == other.low && last == other.last;
    }
    bool TextBefore(const Entry& other) const {
      if (high != other.high) return high < other.high;
      if (low != other.low) return low < other.low;
      return last < other.last;
    }
  };
  static_assert(sizeof(Entry) == 24);
  // `key`'s text, folded, as an entry without a record.
  static Entry MakeEntry(const NameKey& key);

  // The records of the texts just before and just after `entry`, which is
  // not in the index (0 for none), and where `entry` would go.
  struct Neighbours {
    uint32_t before = 0;
    uint32_t after = 0;
    std::size_t leaf = 0;
    std::size_t at = 0;
  };
  Neighbours FindNeighbours(const Entry& entry) const;
  void InsertOrdered(const Neighbours& place, const Entry& entry);
  Entry& StoredPlace(const Entry& entry);

  // Every record written, by number.
  std::vector<NameRecord> records_;
  // The folded texts in order, in leaves of at most kLeafSize entries;
  // firsts_ holds the first entry of each leaf.
  static constexpr std::size_t kLeafSize = 64;
  std::vector<std::vector<Entry>> leaves_;
  std::vector<Entry> firsts_;
  // The same texts by hash, in an open-addressing table at most half full.
  std::vector<Entry> stored_;
  std::size_t stored_count_ = 0;
  // The text that ParentOf was asked last and its neighbours, while no text
  // has been added since: the text added next is mostly that one.
  mutable bool asked_valid_ = false;
  mutable Entry asked_{};
  mutable Neighbours asked_neighbours_;
};

}  // namespace paf

#endif  // PAF_NAME_INDEX_H_
