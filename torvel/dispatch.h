// The edit dispatch of the rebuild: which of the chosen place-name edits apply
// to the text of a slot, and "USA" in level four.
#ifndef TORVEL_DISPATCH_H_
#define TORVEL_DISPATCH_H_

#include "paf/name_file.h"
#include "paf/record_walk.h"
#include "paf/records.h"
#include "torvel/choices.h"
#include "torvel/edits/classify_place.h"

namespace torvel {

// The event and place level of a slot; level 0 for a slot that holds no place.
struct SlotPlace {
  int event;  // paf::Event; a marriage counts as the first
  int level;
};
SlotPlace PlaceOfSlot(paf::RecordKind kind, int slot);

// Applies the chosen edits to `text`, the text of slot `slot` of the record
// in hand of kind `kind`, and notes in `marks` the events whose level four is
// to get or lose "USA". The county is judged by the state in the level above
// and the USA option by the level-three text, both as `old_texts` holds them
// from before any slot of the record was edited; it must hold every slot
// that SlotTextJudged names. With all choices blank nothing changes.
void EditSlotText(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts,
                  paf::PlaceText& text, const EditChoices& choices, UsaMarks& marks);

// EditSlotText, told `judgement`: what JudgementOfSlotJudgedWith gives for
// the slot (any character for a slot judged with none). Of `old_texts` it
// needs only the slot's own text.
void EditJudgedSlotText(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts,
                        char judgement, paf::PlaceText& text, const EditChoices& choices,
                        UsaMarks& marks);

// Whether EditSlotText may change the text of slot `slot` or a mark under
// `choices`; when it may not, the slot's text goes into the new name file as
// it was read.
bool SlotTakesEdits(paf::RecordKind kind, int slot, const EditChoices& choices);

// Whether EditSlotText judges some slot by the old text of slot `slot`
// under `choices`: the level above a county, and every slot it may edit.
bool SlotTextJudged(paf::RecordKind kind, int slot, const EditChoices& choices);

// The other slot whose old text EditSlotText judges slot `slot` by under
// `choices` (the level above a county that takes the term), or 0 for none:
// what it does to a slot follows from the old texts of the two alone.
int SlotJudgedWith(paf::RecordKind kind, int slot, const EditChoices& choices);

// What EditSlotText judges slot `slot` by in the old text of the slot it is
// judged with (SlotJudgedWith), as one character: it follows from that text
// alone, alike in records of either kind, and two such texts that give the
// same character leave slot `slot` the same text and marks.
char JudgementOfSlotJudgedWith(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts);

// The edits that EditSlotText makes on slot `slot` under `choices`, as a
// number: two slots of one number that hold the same old texts (their own
// and that of the slot each is judged with) get the same new text, and a
// mark of their own event alike. 0 for a slot that takes no edit.
int SlotEditKind(paf::RecordKind kind, int slot, const EditChoices& choices);

// The number of the edits made, kNoEdit and below kJudgedEditKinds.
constexpr int kNoEdit = 1;
constexpr int kJudgedEditKinds = 128;

// The edits that EditSlotText makes on a slot of kind of edit `edit_kind`
// (SlotEditKind, not 0) whose slot judged with gives `judgement`
// (JudgementOfSlotJudgedWith; any character for a slot judged with none), as
// a number that follows from these two alone: two slots of one number, in
// records of either kind, that hold the same old text of their own get the
// same new text, and a mark of their own event alike. kNoEdit where the text stays as it was read
// and no event is marked.
int JudgedEditKind(int edit_kind, char judgement);

// After the last slot of a record: points the level four of every marked
// event to the USA record 2 (option 5) or clears it (option 6).
void ApplyUsaMarks(paf::RecordKind kind, paf::RecordsInHand& records, const EditChoices& choices,
                   const UsaMarks& marks);
// The same on `record`, a record of kind `kind` wherever it is held.
void ApplyUsaMarks(paf::RecordKind kind, uint8_t* record, const EditChoices& choices,
                   const UsaMarks& marks);

}  // namespace torvel

#endif  // TORVEL_DISPATCH_H_
