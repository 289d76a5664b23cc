// The edit dispatch of the rebuild: which of the chosen place-name edits a
// slot's text takes, what they make of it, and "USA" in level four.
//
// Where the county term is decided: a county slot (by the level questions)
// takes the term by the answer judged from the old text of the level above
// it, where the state stands (JudgeLevelAbove); 'S' a county, 'P' a parish.
// Everything a slot's new text and mark depend on besides its own old text
// is one small number, its EditKey, so that the rebuild can remember what
// the edits made of a text and apply that to every slot of the same key and
// old text.
#ifndef TORVEL_DISPATCH_H_
#define TORVEL_DISPATCH_H_

#include <bitset>
#include <cstdint>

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

// What a slot's edits come to, as bits; 0 for a text stored as it was read.
using EditKey = uint8_t;
constexpr EditKey kStoredAsRead = 0;
constexpr EditKey kCountyTerm = 1;    // added or removed as the choices say
constexpr EditKey kCountyParish = 2;  // with kCountyTerm: the level above is Louisiana
constexpr EditKey kStateForm = 4;     // state names to codes or back, as the choices say
constexpr EditKey kUsaByState = 8;    // the event is marked when the old text is a state
constexpr EditKey kUsaByText = 16;    // the event is marked when the new text holds "USA"
constexpr int kEditKeys = 32;

// Whether the slot's edits depend on the level above (a county slot that
// the county term option applies to).
bool JudgedByLevelAbove(paf::RecordKind kind, int slot, const EditChoices& choices);
// The answer judged from the old text of the level above a county slot.
char JudgeLevelAbove(const paf::PlaceText& old_text_above);
// The key of slot `slot` under `choices`; `answer_above` is JudgeLevelAbove's
// answer for a slot JudgedByLevelAbove, and not looked at for others.
EditKey SlotEditKey(paf::RecordKind kind, int slot, const EditChoices& choices, char answer_above);

// What the edits make of a slot: its new text, and whether the slot's event
// is marked for "USA" in level four.
struct SlotEdit {
  paf::PlaceText text;
  bool marks_event = false;
};

// The edits of `key` under `choices` on `old_text`, a slot's text as
// NAME2.DAT holds it; pure. Slots of one key and one old text get the same.
SlotEdit EditSlot(EditKey key, const EditChoices& choices, const paf::PlaceText& old_text);

// The stage that decides a slot's edit, whole: the chosen edits on
// `old_text`, slot `slot`'s text, judged by `old_text_above`, the old text
// of the slot above it (the next slot number; empty for none). Pure; with
// all choices blank the text stays as it is and nothing is marked.
SlotEdit DecideSlotEdit(paf::RecordKind kind, int slot, const EditChoices& choices,
                        const paf::PlaceText& old_text, const paf::PlaceText& old_text_above);

// The events of a record marked for "USA" in level four: bit e - 1 for
// event e; a marriage has the first alone.
using UsaMarks = std::bitset<4>;

// After the last slot of a record: points the level four of every marked
// event to the USA record 2, or clears it, as the choices say.
void ApplyUsaMarks(paf::RecordKind kind, uint8_t* record, const EditChoices& choices,
                   UsaMarks marks);

}  // namespace torvel

#endif  // TORVEL_DISPATCH_H_
