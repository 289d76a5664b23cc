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

bool TakesCountyTerm(paf::RecordKind kind, SlotPlace place, const EditChoices& choices) {
  if (!choices.ChangesCountyTerm() || (place.level != 2 && place.level != 3)) return false;
  return CountyLevel(kind, place.event, choices) == '0' + place.level;
}

// The state levels do not go event by event: level three follows the birth
// and death answer alone, and an individual's level four is converted as
// soon as any answer is '4'.
bool TakesStateForm(paf::RecordKind kind, SlotPlace place, const EditChoices& choices) {
  if (!choices.ChangesStateForm()) return false;
  if (place.level == 3) return choices.StateLevelBirthDeath == '3';
  if (place.level != 4) return false;
  if (kind == paf::kMarriage) return choices.StateLevelBirthDeath == '4';
  return choices.StateLevelBirthDeath == '4' || choices.StateLevelChristening == '4' ||
         choices.StateLevelBurial == '4';
}

}  // namespace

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

bool JudgedByLevelAbove(paf::RecordKind kind, int slot, const EditChoices& choices) {
  return TakesCountyTerm(kind, PlaceOfSlot(kind, slot), choices);
}

char JudgeLevelAbove(const paf::PlaceText& old_text_above) {
  // Judged as it was read, before any slot of the record was edited.
  return edits::ClassifySlotText(old_text_above, 'C');
}

EditKey SlotEditKey(paf::RecordKind kind, int slot, const EditChoices& choices, char answer_above) {
  const SlotPlace place = PlaceOfSlot(kind, slot);
  if (place.level == 0) return kStoredAsRead;
  EditKey key = kStoredAsRead;
  // The term goes in or out only under a state or a parish.
  if (TakesCountyTerm(kind, place, choices) && (answer_above == 'S' || answer_above == 'P')) {
    key |= kCountyTerm | (answer_above == 'P' ? kCountyParish : 0);
  }
  if (TakesStateForm(kind, place, choices)) key |= kStateForm;
  if (choices.PutsUsaIntoLevelFour() && place.level == 3) key |= kUsaByState;
  if (choices.TakesUsaOutOfLevelFour() && place.level == 4) key |= kUsaByText;
  return key;
}

SlotEdit EditSlot(EditKey key, const EditChoices& choices, const paf::PlaceText& old_text) {
  SlotEdit edit{old_text};
  if (key & kCountyTerm) {
    const char answer = (key & kCountyParish) ? 'P' : 'S';
    if (choices.AddsCountyTerm()) {
      edits::AddCountyTerm(edit.text, answer);
    } else {
      edits::RemoveCountyTerm(edit.text, answer);
    }
  }
  if (key & kStateForm) {
    if (choices.StateNamesToCodes()) {
      edits::StateNamesToCodes(edit.text);
    } else {
      edits::CodesToStateNames(edit.text);
    }
  }
  // Judged on the old text, so a state just turned into its postal code
  // still counts.
  if (key & kUsaByState) edit.marks_event = edits::ClassifySlotText(old_text, ' ') == 'S';
  if (key & kUsaByText) {
    edit.marks_event = std::string_view(edit.text).find("USA") != std::string_view::npos;
  }
  return edit;
}

SlotEdit DecideSlotEdit(paf::RecordKind kind, int slot, const EditChoices& choices,
                        const paf::PlaceText& old_text, const paf::PlaceText& old_text_above) {
  const char answer =
      JudgedByLevelAbove(kind, slot, choices) ? JudgeLevelAbove(old_text_above) : 'N';
  return EditSlot(SlotEditKey(kind, slot, choices, answer), choices, old_text);
}

void ApplyUsaMarks(paf::RecordKind kind, uint8_t* record, const EditChoices& choices,
                   UsaMarks marks) {
  paf::NamePointer pointer;
  if (choices.PutsUsaIntoLevelFour()) {
    pointer = paf::kUsaRecord;
  } else if (choices.TakesUsaOutOfLevelFour()) {
    pointer = 0;
  } else {
    return;
  }
  auto set_level_four = [&](int slot) {
    paf::SetSlotPointer(record, pointer, paf::GetSlotPointer(kind, record, slot).offsets);
  };
  if (kind == paf::kMarriage) {
    if (marks.test(0)) set_level_four(4);
    return;
  }
  for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
    if (marks.test(event - 1)) set_level_four(paf::IndividualPlaceSlot(event, 4));
  }
}

}  // namespace torvel
