#include "torvel/walk.h"

#include <algorithm>

#include "paf/coding.h"
#include "paf/record_walk.h"
#include "torvel/change_list.h"

namespace torvel {
namespace {

// What the walks need to know of one slot under the run's choices, found
// once for all records.
struct SlotPlan {
  int slot = 0;
  paf::SlotOffsets offsets{};
  int event = 0;  // of PlaceOfSlot
  bool judged_by_above = false;
  paf::SlotOffsets above_offsets{};  // of the next slot, the level above
  // The slot's EditKey by the answer judged above; for a slot not judged by
  // the level above, all alike.
  std::array<EditKey, 256> key_by_answer{};
  // The lines of a change list that a slot may take: by its group, and the
  // old text of the slot that Level above names.
  int group = kNameSlots;
  paf::SlotOffsets list_above_offsets{};
};

std::vector<SlotPlan> PlanSlots(paf::RecordKind kind, const EditChoices& choices) {
  std::vector<SlotPlan> plans(static_cast<std::size_t>(paf::SlotCount(kind)));
  const std::vector<uint8_t> blank(paf::RecordSize(kind));  // to ask for the slots' offsets
  for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
    SlotPlan& plan = plans[static_cast<std::size_t>(slot - 1)];
    plan.slot = slot;
    plan.offsets = paf::GetSlotPointer(kind, blank.data(), slot).offsets;
    plan.event = PlaceOfSlot(kind, slot).event;
    plan.judged_by_above = JudgedByLevelAbove(kind, slot, choices);
    if (plan.judged_by_above) {
      plan.above_offsets = paf::GetSlotPointer(kind, blank.data(), slot + 1).offsets;
    }
    plan.group = PlaceGroupOf(kind, slot);
    if (plan.group != kNameSlots) {
      plan.list_above_offsets =
          paf::GetSlotPointer(kind, blank.data(), SlotAbove(kind, slot)).offsets;
    }
    for (int answer = 0; answer < 256; ++answer) {
      plan.key_by_answer[static_cast<std::size_t>(answer)] =
          SlotEditKey(kind, slot, choices, static_cast<char>(answer));
    }
  }
  return plans;
}

paf::NamePointer PointerAt(const uint8_t* record, paf::SlotOffsets offsets) {
  return paf::DecodeFixed16(record + offsets.low);
}

// The key of the slot of `plan` in `record`, whose slot above still holds its
// old pointer; judges that pointer's text when it is met first.
EditKey KeyOf(const SlotPlan& plan, const uint8_t* record, paf::NameFile& old_names,
              RememberedEdits& remembered) {
  if (!plan.judged_by_above) return plan.key_by_answer[0];
  const paf::NamePointer above = PointerAt(record, plan.above_offsets);
  char& answer = remembered.AnswerAbove(above);
  if (answer == 0) answer = JudgeLevelAbove(old_names.ReadPlaceText(above));
  return plan.key_by_answer[static_cast<unsigned char>(answer)];
}

// The same in a walk that has judged every slot above already.
EditKey KnownKeyOf(const SlotPlan& plan, const uint8_t* record, const RememberedEdits& remembered) {
  if (!plan.judged_by_above) return plan.key_by_answer[0];
  const char answer = remembered.AnswerAbove(PointerAt(record, plan.above_offsets));
  return plan.key_by_answer[static_cast<unsigned char>(answer)];
}

// The events of `record` whose place has a text in some level; an empty
// level of another place takes no line of a change list.
UsaMarks EventsWithPlaces(const std::vector<SlotPlan>& plans, const uint8_t* record) {
  UsaMarks places;
  for (const SlotPlan& plan : plans) {
    if (plan.group != kNameSlots && PointerAt(record, plan.offsets) != 0) {
      places.set(static_cast<std::size_t>(plan.event - 1));
    }
  }
  return places;
}

// The lines of `listed` that hold for the slot of `plan` in `record`, as
// read: its text line and its USA line. None for a slot without a text
// unless the list fills empty levels of places.
ListedEdits::Found ListedLines(ListedEdits* listed, const SlotPlan& plan, const uint8_t* record,
                               paf::NamePointer pointer, UsaMarks places) {
  if (listed == nullptr || plan.group == kNameSlots) return {};
  if (pointer == 0 && !places.test(static_cast<std::size_t>(plan.event - 1))) return {};
  return listed->Find(plan.group, pointer, PointerAt(record, plan.list_above_offsets));
}

}  // namespace

RecordsRead ReadRecords(paf::RecordKind kind, platform::RecordFile& file) {
  RecordsRead read;
  read.kind = kind;
  const paf::RecordWalk walk(file);
  read.whole = static_cast<uint32_t>(walk.file_bytes() / paf::RecordSize(kind));
  // A file without a whole record is not walked, and stays as it is.
  if (read.whole == 0) return read;
  read.torn = *walk.end() > read.whole;
  read.bytes = std::make_unique_for_overwrite<uint8_t[]>(read.size());
  file.ReadRecords(0, read.whole, read.bytes.get());
  return read;
}

RememberedEdits::Result& RememberedEdits::Of(EditKey key, paf::NamePointer old_pointer) {
  std::vector<Result>& table = results_[key];
  if (table.empty()) {
    table.resize(kPointers);
    // Pointer 0 names no text: it stays 0, and nothing is stored for it.
    table[0].known = true;
  }
  return table[old_pointer];
}

void StoreTexts(const EditChoices& choices, const RecordsRead& records, platform::RecordFile& file,
                paf::NameFile& old_names, NewTexts& texts, ProgressLine& progress,
                ListedEdits* listed) {
  const std::vector<SlotPlan> plans = PlanSlots(records.kind, choices);
  paf::PlaceText old_text;  // its storage serves every slot
  const bool fills = listed != nullptr && listed->FillsEmptySlots();
  try {
    for (uint32_t number = 1; number < records.whole; ++number) {
      // Every record is shown, deleted ones too.
      progress.Show(number);
      const uint8_t* record = records.Record(number);
      if (paf::IsDeletedRecord(records.kind, record)) continue;
      const UsaMarks places = fills ? EventsWithPlaces(plans, record) : UsaMarks();
      // An empty slot (pointer 0) goes the way of the others: its result is
      // known from the start, and it stays 0 unless a line fills it. (Which
      // slots are empty follows no pattern: a test of each costs more than
      // the look-up.)
      for (const SlotPlan& plan : plans) {
        const paf::NamePointer pointer = PointerAt(record, plan.offsets);
        const EditKey key = KeyOf(plan, record, old_names, texts.remembered);
        RememberedEdits::Result& result = texts.remembered.Of(key, pointer);
        if (listed != nullptr) {
          if (result.listed == 0) result.listed = listed->Names(pointer) ? 2 : 1;
          if (pointer == 0 || result.listed == 2) {
            const uint32_t line = ListedLines(listed, plan, record, pointer, places).text;
            if (line != ChangeRules::kNone) {
              listed->Store(line, texts.tree);
              continue;
            }
          }
        }
        if (result.known) continue;
        old_names.ReadPlaceText(pointer, old_text);
        if (key == kStoredAsRead) {
          result.stored = texts.tree.StoreName(old_text);
        } else {
          const SlotEdit edit = EditSlot(key, choices, old_text);
          result.stored = texts.tree.StoreName(edit.text);
          result.marks_event = edit.marks_event;
        }
        result.known = true;
      }
    }
    if (records.torn) {
      // Its read fails, and the run stops with the report.
      progress.Show(records.whole);
      std::vector<uint8_t> record(paf::RecordSize(records.kind));
      file.Read(records.whole, record.data());
    }
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
}

void RewritePointers(const EditChoices& choices, RecordsRead& records,
                     const RememberedEdits& remembered, ListedEdits* listed,
                     std::vector<UsaMarks>* marks, std::vector<LevelFours>* before_usa) {
  const std::vector<SlotPlan> plans = PlanSlots(records.kind, choices);
  const bool fills = listed != nullptr && listed->FillsEmptySlots();
  if (marks != nullptr) marks->assign(records.whole, UsaMarks());
  if (before_usa != nullptr) before_usa->assign(records.whole, LevelFours());
  std::array<paf::NamePointer, paf::kIndividualSlots> new_pointers;
  for (uint32_t number = 1; number < records.whole; ++number) {
    uint8_t* record = records.Record(number);
    if (paf::IsDeletedRecord(records.kind, record)) continue;
    const UsaMarks places = fills ? EventsWithPlaces(plans, record) : UsaMarks();
    UsaMarks marked;
    // The new pointers are worked out from the record as read (the slot
    // above a county slot, and a change list's level above, with their old
    // pointers), and then written.
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const SlotPlan& plan = plans[i];
      const paf::NamePointer pointer = PointerAt(record, plan.offsets);
      const auto event = static_cast<std::size_t>(plan.event - 1);
      const EditKey key = KnownKeyOf(plan, record, remembered);
      const RememberedEdits::Result& result = remembered.Of(key, pointer);
      ListedEdits::Found lines;
      if (listed != nullptr && (pointer == 0 || result.listed == 2)) {
        lines = ListedLines(listed, plan, record, pointer, places);
      }
      if (lines.usa != ChangeRules::kNone) {
        marked.set(event);
        listed->Count(lines.usa);
      }
      if (lines.text != ChangeRules::kNone) {
        new_pointers[i] = listed->StoredOf(lines.text);
        if (listed->MarksEvent(lines.text, key, pointer)) marked.set(event);
        listed->Count(lines.text);
        continue;
      }
      new_pointers[i] = result.stored;
      if (result.marks_event) marked.set(event);
    }
    for (std::size_t i = 0; i < plans.size(); ++i) {
      paf::SetSlotPointer(record, new_pointers[i], plans[i].offsets);
    }
    if (marks != nullptr) (*marks)[number] = marked;
    if (marked.any()) {
      if (before_usa != nullptr) {
        for (const SlotPlan& plan : plans) {
          if (PlaceOfSlot(records.kind, plan.slot).level == 4) {
            (*before_usa)[number][static_cast<std::size_t>(plan.event - 1)] =
                PointerAt(record, plan.offsets);
          }
        }
      }
      ApplyUsaMarks(records.kind, record, choices, marked);
    }
  }
}

}  // namespace torvel
