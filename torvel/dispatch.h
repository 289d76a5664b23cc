// The edit dispatch of the rebuild: which of the chosen place-name edits apply
// to the text of a slot, and "USA" in level four.
#ifndef TORVEL_DISPATCH_H_
#define TORVEL_DISPATCH_H_

#include "paf/name_file.h"
#include "paf/records.h"
#include "torvel/choices.h"

namespace torvel {

// The event and place level of a slot; level 0 for a slot that holds no place.
struct SlotPlace {
  int event;  // paf::Event; a marriage counts as the first
  int level;
};
SlotPlace PlaceOfSlot(paf::RecordKind kind, int slot);

// Applies the chosen edits to `text`, the text of slot `slot` of the record
// in hand of kind `kind`, and notes in `marks` the events whose level four is
// to get or lose "USA". The slot and every later slot of the record must
// still point into NAME2.DAT (`names`): the county is judged by the state in
// the level above, and the USA option by the old level-three text. With all
// choices blank nothing is read and nothing changes.
void EditSlotText(paf::RecordKind kind, int slot, const paf::RecordsInHand& records,
                  paf::PlaceText& text, const EditChoices& choices, UsaMarks& marks,
                  paf::NameFile& names);

// Whether EditSlotText may change the text of slot `slot` or a mark under
// `choices`; when it may not, the slot's text goes into the new name file as
// it was read.
bool SlotTakesEdits(paf::RecordKind kind, int slot, const EditChoices& choices);

// After the last slot of a record: points the level four of every marked
// event to the USA record 2 (option 5) or clears it (option 6).
void ApplyUsaMarks(paf::RecordKind kind, paf::RecordsInHand& records, const EditChoices& choices,
                   const UsaMarks& marks);

}  // namespace torvel

#endif  // TORVEL_DISPATCH_H_
