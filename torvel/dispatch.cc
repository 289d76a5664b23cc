/*
 * Decides from the user's choices and from a slot's event and level which edits a place name
 * takes, and carries them out. EditSlotText first judges a county by the old text above it, then
 * EditJudgedSlotText changes the text and marks events for "USA"; ApplyUsaMarks turns the marks
 * into level-four pointers once the whole record is through. SlotTakesEdits and SlotEditKind
 * answer from kind, slot and choices without seeing a text, so their conditions have to stay in
 * step with those in EditJudgedSlotText. Nothing is kept here between calls: texts, marks and
 * records are the caller's.
 */
#include "torvel/dispatch.h"

#include <string_view>

#include "paf/name_tree.h"
#include "torvel/edits/classify_place.h"
#include "torvel/edits/county_term.h"
#include "torvel/edits/state_form.h"

namespace torvel {
namespace {

// The county level the user gave for the event; a marriage takes the birth
// and death answer.
char CountyLevel(paf::RecordKind kind, int event, const EditChoices& choices) {
  if (kind == paf::kIndividual && event == paf::kChristening) {
    return choices.CountyLevelChristening;
  }
  if (kind == paf::kIndividual && event == paf::kBurial) return choices.CountyLevelBurial;
  // Birth and death of an individual share one answer and both end here.
  return choices.CountyLevelBirthDeath;
}

bool IsCountySlot(paf::RecordKind kind, SlotPlace place, const EditChoices& choices) {
  if (place.level != 2 && place.level != 3) return false;
  // Level 2 is compared as the character '2'. A blank answer equals neither '2' nor '3', so an
  // event without an answer has no county slot.
  return CountyLevel(kind, place.event, choices) == '0' + place.level;
}

// The state levels do not go event by event: level three follows the birth
// and death answer alone, and an individual's level four is converted as
// soon as any answer is '4'.
bool IsStateSlot(paf::RecordKind kind, SlotPlace place, const EditChoices& choices) {
  if (place.level == 3) return choices.StateLevelBirthDeath == '3';
  if (place.level != 4) return false;
  if (kind == paf::kMarriage) return choices.StateLevelBirthDeath == '4';
  return choices.StateLevelBirthDeath == '4' || choices.StateLevelChristening == '4' ||
         choices.StateLevelBurial == '4';
}

bool TakesCountyTerm(paf::RecordKind kind, SlotPlace place, const EditChoices& choices) {
  return (choices.CountyTermChoice == '1' || choices.CountyTermChoice == '2') &&
         IsCountySlot(kind, place, choices);
}

void EditCountyTerm(char answer, paf::PlaceText& text, const EditChoices& choices) {
  if (answer != 'S' && answer != 'P') return;
  // Taking every choice but '1' as removal relies on the caller having asked TakesCountyTerm,
  // which lets only '1' and '2' through.
  if (choices.CountyTermChoice == '1') {
    edits::AddCountyTerm(text, answer);
  } else {
    edits::RemoveCountyTerm(text, answer);
  }
}

}  // namespace

char JudgementOfSlotJudgedWith(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts) {
  // The state stands in the level above the county, as it was read.
  return edits::ClassifyPlace(kind, 'C', slot + 1, old_texts);
}

SlotPlace PlaceOfSlot(paf::RecordKind kind, int slot) {
  if (kind == paf::kIndividual && slot >= paf::IndividualPlaceSlot(paf::kBirth, 1) &&
      slot <= paf::IndividualPlaceSlot(paf::kBurial, 4)) {
    // Slots 6 to 9 give event 1, slots 18 to 21 event 4: for slot 7, (7 - 2) / 4 = 1, and the
    // level is the distance from that event's level 0.
    int event = (slot - 2) / 4;
    return {event, slot - paf::IndividualPlaceSlot(event, 0)};
  }
  if (kind == paf::kMarriage && slot >= 1 && slot <= 4) return {paf::kBirth, slot};
  return {0, 0};
}

void EditSlotText(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts,
                  paf::PlaceText& text, const EditChoices& choices, UsaMarks& marks) {
  // Without a county term to edit, the level above is not classified, so `old_texts` need not hold
  // it; the '\0' is then never looked at.
  const char judgement = SlotJudgedWith(kind, slot, choices) != 0
                             ? JudgementOfSlotJudgedWith(kind, slot, old_texts)
                             : '\0';
  EditJudgedSlotText(kind, slot, old_texts, judgement, text, choices, marks);
}

void EditJudgedSlotText(paf::RecordKind kind, int slot, const edits::SlotTexts& old_texts,
                        char judgement, paf::PlaceText& text, const EditChoices& choices,
                        UsaMarks& marks) {
  const SlotPlace place = PlaceOfSlot(kind, slot);
  // Has to come before `marks` is indexed: a slot without a place has event 0, which would give
  // index -1.
  if (place.level == 0) return;

  // The county term goes first, so on a level that is both county and state slot the conversion
  // below works on the text this leaves.
  if (TakesCountyTerm(kind, place, choices)) EditCountyTerm(judgement, text, choices);

  if (choices.StateFormChoice == '3' && IsStateSlot(kind, place, choices)) {
    edits::StateNamesToCodes(text);
  } else if (choices.StateFormChoice == '4' && IsStateSlot(kind, place, choices)) {
    edits::CodesToStateNames(text);
  }

  // Marks are only set here, never cleared; the caller has to start each record from kNoUsaMarks,
  // or marks of the record before carry over.
  char& mark = marks[place.event - 1];
  if (choices.UsaLevelFourChoice == '5' && place.level == 3) {
    // Judged on the old text, so a state just turned into its postal code
    // still counts.
    if (edits::ClassifyPlace(kind, ' ', slot, old_texts) == 'S') mark = 'Y';
  } else if (choices.UsaLevelFourChoice == '6' && place.level == 4) {
    // Unlike option '5', this reads the text as the state conversion above left it.
    if (std::string_view(text).find("USA") != std::string_view::npos) mark = 'Y';
  }
}

bool SlotTakesEdits(paf::RecordKind kind, int slot, const EditChoices& choices) {
  const SlotPlace place = PlaceOfSlot(kind, slot);
  if (place.level == 0) return false;
  // True even if the judgement later turns out to be neither 'S' nor 'P' and the text stays as it
  // is.
  const bool county = TakesCountyTerm(kind, place, choices);
  const bool state = (choices.StateFormChoice == '3' || choices.StateFormChoice == '4') &&
                     IsStateSlot(kind, place, choices);
  const bool usa = (choices.UsaLevelFourChoice == '5' && place.level == 3) ||
                   (choices.UsaLevelFourChoice == '6' && place.level == 4);
  return county || state || usa;
}

bool SlotTextJudged(paf::RecordKind kind, int slot, const EditChoices& choices) {
  // With the birth county at level 2, slot 7 is the county and slot 8 counts because slot 7 is
  // judged by it. Slot 1 asks about slot 0, which holds no place and gives false.
  return SlotTakesEdits(kind, slot, choices) ||
         TakesCountyTerm(kind, PlaceOfSlot(kind, slot - 1), choices);
}

int SlotJudgedWith(paf::RecordKind kind, int slot, const EditChoices& choices) {
  return TakesCountyTerm(kind, PlaceOfSlot(kind, slot), choices) ? slot + 1 : 0;
}

int SlotEditKind(paf::RecordKind kind, int slot, const EditChoices& choices) {
  if (!SlotTakesEdits(kind, slot, choices)) return 0;
  const SlotPlace place = PlaceOfSlot(kind, slot);
  const bool state = (choices.StateFormChoice == '3' || choices.StateFormChoice == '4') &&
                     IsStateSlot(kind, place, choices);
  // One bit for each edit: a level-three slot with a state conversion and option '5' gives 1 + 4 +
  // 8 = 13. Whether a term is added or removed is not in the number, so numbers compare only under
  // the same choices.
  return 1 | (TakesCountyTerm(kind, place, choices) ? 2 : 0) | (state ? 4 : 0) |
         (choices.UsaLevelFourChoice == '5' && place.level == 3 ? 8 : 0) |
         (choices.UsaLevelFourChoice == '6' && place.level == 4 ? 16 : 0);
}

int JudgedEditKind(int edit_kind, char judgement) {
  // The county term goes in or out only by a state or a parish above it
  // (EditCountyTerm), each its own way.
  if ((edit_kind & 2) == 0) return edit_kind;
  // A slot with the county term alone has 3: 'S' makes it 35, 'P' 67, and any other judgement
  // takes the 2 away, leaving 1, which is kNoEdit.
  if (judgement == 'S') return edit_kind | 32;
  if (judgement == 'P') return edit_kind | 64;
  return edit_kind & ~2;
}

void ApplyUsaMarks(paf::RecordKind kind, paf::RecordsInHand& records, const EditChoices& choices,
                   const UsaMarks& marks) {
  ApplyUsaMarks(kind, records.Record(kind), choices, marks);
}

void ApplyUsaMarks(paf::RecordKind kind, uint8_t* record, const EditChoices& choices,
                   const UsaMarks& marks) {
  paf::NamePointer pointer;
  if (choices.UsaLevelFourChoice == '5') {
    pointer = paf::kUsaRecord;
  } else if (choices.UsaLevelFourChoice == '6') {
    pointer = 0;
  } else {
    return;
  }
  if (kind == paf::kIndividual) {
    for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
      if (marks[event - 1] != 'Y') continue;
      int slot = paf::IndividualPlaceSlot(event, 4);
      // GetSlotPointer serves only to find where the slot lies in the record; the pointer it held
      // is replaced unseen.
      paf::SetSlotPointer(record, pointer, paf::GetSlotPointer(kind, record, slot).offsets);
    }
  } else if (kind == paf::kMarriage && marks[0] == 'Y') {
    paf::SetSlotPointer(record, pointer, paf::GetSlotPointer(kind, record, 4).offsets);
  }
}

}  // namespace torvel
