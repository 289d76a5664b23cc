// The builder of a new name file: a fresh binary search tree in name2.tmp.
//
// Record 1 holds "NAME" and is the root; with the USA record, record 2 holds
// "USA" as the root's right child. Every text gets the number at which it is
// first stored; the tree is never rebalanced.
#ifndef PAF_NAME_TREE_H_
#define PAF_NAME_TREE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "paf/name_file.h"
#include "platform/files.h"

namespace paf {

// The highest record number a NamePointer can hold.
constexpr uint32_t kMaxNameRecord = 65535;
// The record of "USA" when the builder is asked for it.
constexpr NamePointer kUsaRecord = 2;

// A text as a tree record holds it: its first 16 characters, then 0 up to 17.
using NameKey = std::array<uint8_t, kTextAreaSize>;
NameKey StoredKey(const PlaceText& text);
NameKey RecordKey(const NameRecord& record);
// `key` with the letters a to z turned into capitals: folded keys compare
// bytewise as CompareNames compares the texts.
NameKey FoldedKey(NameKey key);
// <0, 0 or >0 as `a` sorts before, with or after `b`, the letters a to z
// folded to capitals and every other byte compared unsigned.
int CompareNames(const NameKey& a, const NameKey& b);

class NameTreeBuilder {
 public:
  // How StoreName finds a text and the place where a new one joins the tree.
  enum class Search {
    // An ordered index of the texts held in memory, kept equal to the tree.
    // In an unbalanced binary search tree a new text becomes the right child
    // of its in-order predecessor or the left child of its in-order
    // successor, whichever has that side free, so the index gives the same
    // parent, links and record numbers as a walk from the root, without the
    // walk's quadratic cost on texts met in sorted order.
    kIndex,
    // A walk from the root that reads every record it visits from the file.
    kWalk,
  };

  // `file` is the new, empty name2.tmp, open for reading and writing.
  explicit NameTreeBuilder(platform::RecordFile& file, Search search = Search::kIndex)
      : file_(file), search_(search) {}

  // Writes the provisional header, the root and (with `usa_record`) record 2;
  // returns the first next-free number, 2 or 3.
  uint32_t StartNameTree(bool usa_record);
  // The record that holds `text`, added as a new leaf when the tree lacks it;
  // `next_free` is raised by each text added. A text that would need a
  // record number above 65535 is a failure, and nothing is written for it.
  NamePointer StoreName(const PlaceText& text, uint32_t& next_free);
  // Rewrites header record 0 for a file of `record_count` records.
  void FinishNameTree(uint32_t record_count);

 private:
  NamePointer StoreByWalk(const PlaceText& text, uint32_t& next_free);
  NamePointer StoreByIndex(const PlaceText& text, uint32_t& next_free);
  // Writes `parent` with its link to the new record, then the new record.
  NamePointer AddChild(uint32_t parent, NameRecord& parent_record, bool left, const PlaceText& text,
                       uint32_t& next_free);
  // With Search::kIndex: takes a record written into the index.
  void Index(uint32_t number, const NameRecord& record);

  platform::RecordFile& file_;
  Search search_;
  // With Search::kIndex: every record written, by number.
  std::vector<NameRecord> records_;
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
  // `folded` as an entry without a record.
  static Entry MakeKey(const NameKey& folded);
  // The folded texts in order, in leaves of at most kLeafSize entries;
  // firsts_ holds the first key of each leaf.
  static constexpr std::size_t kLeafSize = 64;
  std::vector<std::vector<Entry>> leaves_;
  std::vector<Entry> firsts_;
  // The same texts by hash, in an open-addressing table of twice the largest
  // number of records, for a text already stored.
  std::vector<Entry> stored_;
  std::size_t stored_count_ = 0;
  Entry& StoredPlace(const Entry& key);
  // The records of the texts just before and just after `key`, which is not
  // in the index (0 for none), and where `key` would go.
  struct Neighbours {
    uint32_t before = 0;
    uint32_t after = 0;
    std::size_t leaf = 0;
    std::size_t at = 0;
  };
  Neighbours FindNeighbours(const Entry& key) const;
  void InsertOrdered(const Neighbours& place, const Entry& entry);
};

}  // namespace paf

#endif  // PAF_NAME_TREE_H_
