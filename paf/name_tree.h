// The builder of a new name file: a fresh binary search tree for name2.tmp.
//
// Record 1 holds "NAME" and is the root; with the USA record, record 2 holds
// "USA" as the root's right child. Every text gets the number at which it is
// first stored, and hangs where a walk from the root would hang it: the
// tree is never rebalanced.
//
// The records are built in memory and found again by their texts through a
// hash table; the links follow from the order of the texts and their
// numbers alone, so they are worked out once, when the tree is finished
// (see LinkRecords in name_tree.cc), and the file is written whole.
#ifndef PAF_NAME_TREE_H_
#define PAF_NAME_TREE_H_

#include <array>
#include <compare>
#include <cstdint>
#include <vector>

#include "paf/letters.h"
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
// The kTextAreaSize bytes at `text`, folded. (Inline: the tree and the check
// fold texts in their inner loops.)
inline FoldedText FoldedTextOf(const uint8_t* text) {
  static_assert(kTextAreaSize == 2 * 8 + 1);
  return {FoldedWord(text), FoldedWord(text + 8), FoldLetter(text[16])};
}

class NameTreeBuilder {
 public:
  // Starts the tree with the root and, with `usa_record`, record 2, for
  // `file`, the new name2.tmp, which WriteNameTree fills.
  NameTreeBuilder(platform::RecordFile& file, bool usa_record);
  NameTreeBuilder(const NameTreeBuilder&) = delete;
  NameTreeBuilder& operator=(const NameTreeBuilder&) = delete;

  // The record that holds `text`, added as a new leaf when the tree lacks
  // it. A text that would need a record number above 65535 is a failure,
  // and nothing is stored for it.
  NamePointer StoreName(const PlaceText& text);
  // The number the next text added gets: the file's size in records.
  uint32_t next_free() const { return static_cast<uint32_t>(records_.size()); }
  // The PlaceText of record `pointer`, stored already, as the finished file
  // holds it; empty for 0.
  PlaceText StoredText(NamePointer pointer) const;
  // Sets the links of every record and the header, and writes the file
  // whole: only then is it a name file.
  void WriteNameTree();

 private:
  // The place in places_ of the record that holds `text`, whose hash is
  // `hash`, or the free place where it goes.
  std::size_t PlaceOf(const FoldedText& text, uint64_t hash) const;
  FoldedText TextOf(uint32_t number) const {
    return FoldedTextOf(records_[number].data() + kTextOffset);
  }
  void LinkRecords();

  platform::RecordFile& file_;
  // Record 0 (the header's place) and the records stored, by number.
  std::vector<NameRecord> records_;
  // The record numbers by the hash of their folded texts, each with a tag
  // of that hash, at most half full; 0 is a free place.
  std::vector<uint32_t> places_;
};

}  // namespace paf

#endif  // PAF_NAME_TREE_H_
