// The builder of a new name file: a fresh binary search tree in name2.tmp.
//
// Record 1 holds "NAME" and is the root; with the USA record, record 2 holds
// "USA" as the root's right child. Every text gets the number at which it is
// first stored; the tree is never rebalanced.
#ifndef PAF_NAME_TREE_H_
#define PAF_NAME_TREE_H_

#include <array>
#include <compare>
#include <cstdint>
#include <memory>

#include "paf/letters.h"
#include "paf/name_file.h"
#include "platform/files.h"
#include "platform/workers.h"

namespace paf {

class NameIndex;

// The highest record number a NamePointer can hold.
constexpr uint32_t kMaxNameRecord = 65535;
// The record of "USA" when the builder is asked for it.
constexpr NamePointer kUsaRecord = 2;

// A text as a tree record holds it: its first 16 characters, then 0 up to 17.
using NameKey = std::array<uint8_t, kTextAreaSize>;
NameKey StoredKey(const PlaceText& text);
NameKey RecordKey(const NameRecord& record);
// <0, 0 or >0 as `a` sorts before, with or after `b`, the letters a to z
// folded to capitals and every other byte compared unsigned.
int CompareNames(const NameKey& a, const NameKey& b);

// A text area folded into words that compare, member by member, as
// CompareNames compares the texts: bytes 1 to 8 and 9 to 16, each with its
// first byte most significant, and byte 17.
struct FoldedText {
  uint64_t high;
  uint64_t low;
  uint32_t last;
  auto operator<=>(const FoldedText&) const = default;
};
// The kTextAreaSize bytes at `text`, folded. (Inline: the tree's index and
// the check fold texts in their inner loops.)
inline FoldedText FoldedTextOf(const uint8_t* text) {
  static_assert(kTextAreaSize == 2 * 8 + 1);
  return {FoldedWord(text), FoldedWord(text + 8), FoldLetter(text[16])};
}

class NameTreeBuilder {
 public:
  // How StoreName finds a text and the place where a new one joins the tree.
  enum class Search {
    // The texts held in memory by hash; the links, which follow from the
    // order of the texts and their record numbers alone, are worked out
    // once, and the file is written whole, when the tree is finished. The
    // same tree as a walk from the root, without the walk's quadratic cost
    // on texts met in sorted order.
    kIndex,
    // A walk from the root that reads every record it visits from the file
    // and writes each new record and its parent's new link at once.
    kWalk,
  };

  // `file` is the new, empty name2.tmp, open for reading and writing.
  // `workers` share out the clearing of the builder's memory.
  explicit NameTreeBuilder(platform::RecordFile& file, Search search = Search::kIndex,
                           platform::Workers& workers = platform::SequentialWorkers());
  ~NameTreeBuilder();
  NameTreeBuilder(const NameTreeBuilder&) = delete;
  NameTreeBuilder& operator=(const NameTreeBuilder&) = delete;

  // Starts the tree with the root and (with `usa_record`) record 2; returns
  // the first next-free number, 2 or 3. With Search::kWalk they are written
  // at once, after a provisional header.
  uint32_t StartNameTree(bool usa_record);
  // The record that holds `text`, added as a new leaf when the tree lacks it;
  // `next_free` is raised by each text added. A text that would need a
  // record number above 65535 is a failure, and nothing is stored for it.
  NamePointer StoreName(const PlaceText& text, uint32_t& next_free);
  // The PlaceText of record `pointer`, stored already, as the finished file
  // holds it; empty for 0.
  PlaceText StoredText(NamePointer pointer);
  // Works out, with Search::kIndex, the links of every record stored, in
  // memory; calls no file. (A walk has written each link as it went.)
  void LinkNameTree();
  // After LinkNameTree: writes header record 0 for a file of `record_count`
  // records and, with Search::kIndex, every record with its links: only
  // then is the file whole.
  void WriteNameTree(uint32_t record_count);
  // LinkNameTree, then WriteNameTree.
  void FinishNameTree(uint32_t record_count);

 private:
  NamePointer StoreByWalk(const PlaceText& text, uint32_t& next_free);
  NamePointer StoreByIndex(const PlaceText& text, uint32_t& next_free);
  // Fails when a new text would need a record number above 65535.
  void CheckRoomFor(uint32_t next_free);
  // Writes `parent` with its link to the new record, then the new record.
  NamePointer AddChild(uint32_t parent, NameRecord& parent_record, bool left, const PlaceText& text,
                       uint32_t& next_free);

  platform::RecordFile& file_;
  platform::Workers& workers_;
  // With Search::kIndex: every record stored, in memory.
  std::unique_ptr<NameIndex> index_;
};

}  // namespace paf

#endif  // PAF_NAME_TREE_H_
