// The record walk of a rebuild, for one file of records at a time, in two
// stages that each go through the live records in order:
//
//   StoreTexts       decides each slot's edit (dispatch.h) and stores the new
//                    text in the new name tree, in the order of the records
//                    and their slots, which gives every text its number
//   RewritePointers  points each slot to its text in the new tree, and the
//                    level four of the events marked for "USA" to that
//                    record or to nothing
//
// Deleted records stay as they are. A slot's new text and mark follow from
// its EditKey and its old text alone, and the old name file does not change
// during the walks, so what the edits gave is remembered by the key and the
// old pointer: a text met again is neither read, edited nor looked up in the
// tree again.
#ifndef TORVEL_WALK_H_
#define TORVEL_WALK_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/files.h"
#include "torvel/apply.h"
#include "torvel/choices.h"
#include "torvel/dispatch.h"
#include "torvel/progress.h"

namespace torvel {

// The records of one PAF file, read whole, to be rewritten in place.
struct RecordsRead {
  paf::RecordKind kind = paf::kIndividual;
  std::unique_ptr<uint8_t[]> bytes;  // the whole records, record 0 included
  uint32_t whole = 0;                // the number of whole records
  bool torn = false;                 // the file ends in a piece of a record

  std::size_t size() const { return std::size_t{whole} * paf::RecordSize(kind); }
  uint8_t* Record(uint32_t number) const {
    return bytes.get() + std::size_t{number} * paf::RecordSize(kind);
  }
};

// Reads every whole record of `file`; a file of records of `kind`.
RecordsRead ReadRecords(paf::RecordKind kind, platform::RecordFile& file);

// What the walks learn of the old name file, which does not change during
// them: the answer judged from each old text of a level above, and what the
// edits of each key made of each old text.
class RememberedEdits {
 public:
  // The answer judged from old pointer `above`; 0 while not judged.
  char& AnswerAbove(paf::NamePointer above) { return answers_[above]; }
  char AnswerAbove(paf::NamePointer above) const { return answers_[above]; }

  struct Result {
    paf::NamePointer stored = 0;  // in the new tree; 0 for old pointer 0
    bool marks_event = false;
    bool known = false;  // stored and marks_event are worked out
    // Whether a line of the change list names the old text: 0 not yet
    // known, 1 no, 2 yes (then each slot looks its line up).
    uint8_t listed = 0;
  };
  Result& Of(EditKey key, paf::NamePointer old_pointer);
  // A result of a key met already.
  const Result& Of(EditKey key, paf::NamePointer old_pointer) const {
    return results_[key][old_pointer];
  }

 private:
  static constexpr std::size_t kPointers = std::size_t{paf::kMaxNameRecord} + 1;
  std::vector<char> answers_ = std::vector<char>(kPointers, 0);
  // By key, a table by old pointer, made when the key is first met.
  std::array<std::vector<Result>, kEditKeys> results_;
};

// The new name tree and what the edits gave, for both walks.
struct NewTexts {
  NewTexts(platform::RecordFile& new_names, bool usa_record) : tree(new_names, usa_record) {}
  paf::NameTreeBuilder tree;
  RememberedEdits remembered;
};

// Stores the new text of every slot of every live record of `records` in
// `texts`, showing each record's number on `progress`, which stands at the
// last record walked when the walk ends, or where it stopped on a failure.
// A slot that names a text beyond `old_names` and a torn last record fail
// where the walk meets them: `file` is the records' file, read again for it.
// With `listed`, a change list, a place slot that a text line of it holds
// for gets the line's new text in place of what the choices give.
void StoreTexts(const EditChoices& choices, const RecordsRead& records, platform::RecordFile& file,
                paf::NameFile& old_names, NewTexts& texts, ProgressLine& progress,
                ListedEdits* listed = nullptr);

// The new pointers of the level fours of a record, by event, before the USA
// option set or cleared those of the events it marked.
using LevelFours = std::array<paf::NamePointer, 4>;

// Rewrites every slot of every live record of `records`, after StoreTexts
// with the same `listed`, and counts the slots each line of it held for.
// `marks`, when given, gets the USA marks of each record by its number, and
// `before_usa` the LevelFours of each record with a mark.
void RewritePointers(const EditChoices& choices, RecordsRead& records,
                     const RememberedEdits& remembered, ListedEdits* listed = nullptr,
                     std::vector<UsaMarks>* marks = nullptr,
                     std::vector<LevelFours>* before_usa = nullptr);

}  // namespace torvel

#endif  // TORVEL_WALK_H_
