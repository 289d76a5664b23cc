// The walk of the rebuild: every slot of every live record of one kind
// renumbered into the new name tree, with the chosen edits, in the records
// read whole into memory.
//
// It is done in one of two ways, with the same bytes and the same screen:
// one record after the other (WalkOneByOne), or in parts side by side
// (WalkInParts): each part lists what it meets first, the texts go into the
// tree in the order of the records, and then each part rewrites its records.
#ifndef TORVEL_WALK_H_
#define TORVEL_WALK_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/console.h"
#include "platform/files.h"
#include "torvel/dispatch.h"
#include "torvel/driver.h"
#include "torvel/preview.h"

namespace torvel {

// What editing slots gave, by the edits made (JudgedEditKind) and the slot's
// old pointer: the old name file does not change during the walk, so neither
// does the result. For each number of edits met, a table by old pointer of
// the stored pointers (0 where not known: no text is stored at record 0) and
// a bit each of whether the edit marked the slot's event for USA.
class EditedSlots {
 public:
  // Whether the result of `edit` on old pointer `own` is known; it goes into
  // `stored` and `marks_event`.
  bool Find(int edit, paf::NamePointer own, paf::NamePointer& stored, bool& marks_event) const {
    const Table& table = tables_[edit];
    if (table.stored == nullptr || table.stored[own] == 0) return false;
    stored = table.stored[own];
    marks_event = (table.marks[own / 64] >> (own % 64) & 1) != 0;
    return true;
  }
  void Remember(int edit, paf::NamePointer own, paf::NamePointer stored, bool marks_event);

 private:
  static constexpr std::size_t kPointers = std::size_t{paf::kMaxNameRecord} + 1;
  static_assert(kPointers % 64 == 0);
  struct Table {
    std::unique_ptr<paf::NamePointer[]> stored;  // kPointers of them
    std::vector<uint64_t> marks;                 // a bit by old pointer
  };
  std::array<Table, kJudgedEditKinds> tables_;
};

// What the walks of both kinds of record learn of the old name file, which
// does not change during them.
struct OldTextResults {
  // New record numbers of the old texts that went in unedited.
  std::vector<paf::NamePointer> renumbered =
      std::vector<paf::NamePointer>(paf::kMaxNameRecord + 1, 0);
  // Remembering edits:
  EditedSlots edited;
  // JudgementOfSlotJudgedWith by the old pointer of the slot judged with; 0
  // where not known yet.
  std::vector<char> judgements = std::vector<char>(paf::kMaxNameRecord + 1, 0);
};

// The records of one file, read whole into memory, that a walk rewrites.
struct WalkedRecords {
  paf::RecordKind kind;
  uint8_t* bytes;  // records 0 to whole - 1
  uint32_t whole;  // at least 1
  uint32_t end;    // the first number past the walk: whole, or whole + 1 for a torn tail
  platform::RecordFile& file;  // read for the torn record alone, which fails
};

// Walks `records` one after the other, showing each record's number on the
// progress line; `observer`, when there is one, is told of every live
// record rewritten. Without run.remember_edits every slot is edited anew.
void WalkOneByOne(TorvelRun& run, platform::Console& console, const WalkedRecords& records,
                  paf::NameFile& names, paf::NameTreeBuilder& builder, OldTextResults& results,
                  RecordObserver* observer);

// The same walk, remembering edits, in parts on run.workers: the same
// texts stored in the same order, the same bytes, the same progress line,
// and the same failure at the same record. A walk that could fail before
// its texts are stored (a text beyond the old name file, a torn tail) is
// made one by one. `beside`, when given, is called on the calling thread
// once the progress line is out, while the walk does work that calls no
// file; the result says whether it was called. What `beside` gives, when not
// null, is the next walk, started: its second pass goes beside the end of
// this one, which changes nothing it reads. `started`, when not null,
// holds the first passes of this walk, made by StartWalkInParts; the walk
// leaves its tables there, to be freed beside other work (null for a walk
// made one by one).
class StartedWalk;
struct EndStartedWalk {
  void operator()(StartedWalk* walk) const;
};
using StartedWalkPtr = std::unique_ptr<StartedWalk, EndStartedWalk>;
bool WalkInParts(TorvelRun& run, platform::Console& console, const WalkedRecords& records,
                 paf::NameFile& names, paf::NameTreeBuilder& builder, OldTextResults& results,
                 const std::function<StartedWalk*()>& beside, StartedWalkPtr& started);

// The first passes of WalkInParts on `records`, which read the records and
// the old texts alone, and of `results` change only the judgements, which
// follow from the old texts: they may go beside the storing of the texts of
// the walk before. Null where the walk goes one by one.
StartedWalkPtr StartWalkInParts(TorvelRun& run, const WalkedRecords& records, paf::NameFile& names,
                                OldTextResults& results);

}  // namespace torvel

#endif  // TORVEL_WALK_H_
