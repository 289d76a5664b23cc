#include "torvel/walk.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <string>
#include <string_view>

#include "paf/coding.h"
#include "platform/error.h"
#include "platform/workers.h"

namespace torvel {
namespace {

using platform::Console;

// Reads the old text of every slot of `record` that the edits judge by, or
// that goes into the new name file and has not been stored yet.
void ReadOldTexts(paf::RecordKind kind, const uint8_t* record, int slots,
                  const std::vector<bool>& judged, const std::vector<paf::NamePointer>& renumbered,
                  paf::NameFile& names, edits::SlotTexts& old_texts) {
  for (int slot = 1; slot <= slots; ++slot) {
    const paf::NamePointer pointer = paf::GetSlotPointer(kind, record, slot).pointer;
    if (pointer != 0 && (judged[slot] || renumbered[pointer] == 0)) {
      names.ReadPlaceText(pointer, old_texts[slot]);
    } else {
      old_texts[slot].clear();
    }
  }
}

// What the walk needs to know of one slot under the run's choices, found
// once for all records.
struct SlotPlan {
  int slot = 0;
  paf::SlotOffsets offsets{};
  bool takes_edits = false;  // SlotTakesEdits
  int judged_with = 0;       // SlotJudgedWith
  paf::SlotOffsets judged_with_offsets{};
  // JudgedEditKind of the slot's kind of edit, by the judgement of the slot
  // judged with (0 for none).
  std::array<uint8_t, 256> edit_by_judgement{};
  int event = 0;  // of PlaceOfSlot
};

// The plans of every slot of a record of `kind`, slot 1 first.
std::vector<SlotPlan> SlotPlans(paf::RecordKind kind, const EditChoices& choices) {
  const int slots = paf::SlotCount(kind);
  std::vector<SlotPlan> plans(slots);
  const std::vector<uint8_t> blank(paf::RecordSize(kind));  // to ask for the slots' offsets
  for (int slot = 1; slot <= slots; ++slot) {
    SlotPlan& plan = plans[slot - 1];
    plan.slot = slot;
    plan.offsets = paf::GetSlotPointer(kind, blank.data(), slot).offsets;
    plan.takes_edits = SlotTakesEdits(kind, slot, choices);
    plan.judged_with = SlotJudgedWith(kind, slot, choices);
    if (plan.judged_with != 0) {
      plan.judged_with_offsets = paf::GetSlotPointer(kind, blank.data(), plan.judged_with).offsets;
    }
    if (const int edit_kind = SlotEditKind(kind, slot, choices); edit_kind != 0) {
      for (int judgement = 0; judgement < 256; ++judgement) {
        plan.edit_by_judgement[judgement] =
            static_cast<uint8_t>(JudgedEditKind(edit_kind, static_cast<char>(judgement)));
      }
    }
    plan.event = PlaceOfSlot(kind, slot).event;
  }
  return plans;
}

// The pointer of the slot at `offsets` of `record`.
paf::NamePointer PointerAt(const uint8_t* record, paf::SlotOffsets offsets) {
  return paf::DecodeFixed16(record + offsets.low);
}

// The progress line of a walk: the number of the record in hand.
void ShowProgress(Console& console, paf::RecordKind kind, uint32_t number) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  console.GotoXY(47, kind == paf::kIndividual ? 5 : 9);
  console.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  console.EndLine();
}

uint32_t& WalkedNumber(TorvelRun& run, paf::RecordKind kind) {
  return kind == paf::kIndividual ? run.RIN : run.MRIN;
}

}  // namespace

void EditedSlots::Remember(int edit, paf::NamePointer own, paf::NamePointer stored,
                           bool marks_event) {
  Table& table = tables_[edit];
  if (table.stored == nullptr) {
    table.stored = std::make_unique<paf::NamePointer[]>(kPointers);
    table.marks.assign(kPointers / 64, 0);
  }
  table.stored[own] = stored;
  if (marks_event) table.marks[own / 64] |= uint64_t{1} << (own % 64);
}

namespace {

// What the edits made of a slot's old text.
struct EditedText {
  paf::PlaceText text;
  bool unchanged = false;  // the edits left the old text as it was
  bool marks_event = false;
};

// The edits of the slot of `plan`, judged by `judgement`, on its old text in
// `old_texts`; pure. Only the slot's own event can be marked.
EditedText EditJudged(paf::RecordKind kind, const SlotPlan& plan, const edits::SlotTexts& old_texts,
                      char judgement, const EditChoices& choices) {
  EditedText edited;
  edited.text = old_texts[plan.slot];
  UsaMarks marks = kNoUsaMarks;
  EditJudgedSlotText(kind, plan.slot, old_texts, judgement, edited.text, choices, marks);
  edited.marks_event = marks[plan.event - 1] == 'Y';
  edited.unchanged = edited.text == old_texts[plan.slot];
  return edited;
}

// The record that holds `edited`: a text the edits left as it was is the old
// text's record, `known` (0 until that is stored), which learns it.
paf::NamePointer StoreEdited(paf::NameTreeBuilder& builder, uint32_t& next_free,
                             const EditedText& edited, paf::NamePointer& known) {
  if (edited.unchanged && known != 0) return known;
  const paf::NamePointer stored = builder.StoreName(edited.text, next_free);
  if (edited.unchanged) known = stored;
  return stored;
}

}  // namespace

void WalkOneByOne(TorvelRun& run, Console& console, const WalkedRecords& records,
                  paf::NameFile& names, paf::NameTreeBuilder& builder, OldTextResults& results,
                  RecordObserver* observer) {
  const paf::RecordKind kind = records.kind;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  uint32_t& number = WalkedNumber(run, kind);
  std::vector<bool> judged(slots + 1);
  for (int slot = 1; slot <= slots; ++slot) {
    judged[slot] = SlotTextJudged(kind, slot, run.choices);
  }
  const std::vector<SlotPlan> plans = SlotPlans(kind, run.choices);
  std::vector<paf::NamePointer>& renumbered = results.renumbered;

  edits::SlotTexts old_texts;
  std::vector<uint8_t> as_read(size);  // for the observer
  // The progress line shows every record, deleted ones too, and so the one
  // where the walk stops on a failure.
  for (uint32_t walked = 1; walked < records.end; ++walked) {
    number = walked;
    ShowProgress(console, kind, number);
    if (number >= records.whole) {
      // A torn last record: its read fails, and the run stops with the report.
      records.file.Read(number, as_read.data());
      break;
    }
    uint8_t* record = records.bytes + std::size_t{number} * size;
    if (paf::IsDeletedRecord(kind, record)) continue;
    if (observer != nullptr) std::copy(record, record + size, as_read.begin());
    // Bit s: old_texts[s] holds the old text of slot s. Remembering edits,
    // a text is read only when a slot needs it.
    uint32_t texts_read = 0;
    uint32_t marked_events = 0;  // bit e: event e is marked for USA
    auto read_old_text = [&](int s) {
      if (texts_read & (1u << s)) return;
      texts_read |= 1u << s;
      names.ReadPlaceText(paf::GetSlotPointer(kind, record, s).pointer, old_texts[s]);
    };
    if (!run.remember_edits) {
      ReadOldTexts(kind, record, slots, judged, renumbered, names, old_texts);
      texts_read = ~0u;
    }
    for (const SlotPlan& plan : plans) {
      const int slot = plan.slot;
      const paf::NamePointer pointer = PointerAt(record, plan.offsets);
      if (pointer == 0) continue;
      // Remembering edits, the edits made on the slot (JudgedEditKind); 0
      // for edits made anew.
      int edit = kNoEdit;
      char judgement = 0;
      if (plan.takes_edits && !run.remember_edits) {
        edit = 0;
      } else if (plan.takes_edits) {
        if (plan.judged_with != 0) {
          // The slot judged with lies further on: it still holds its old pointer.
          char& judged = results.judgements[PointerAt(record, plan.judged_with_offsets)];
          if (judged == 0) {
            read_old_text(plan.judged_with);
            judged = JudgementOfSlotJudgedWith(kind, slot, old_texts);
          }
          judgement = judged;
        }
        edit = plan.edit_by_judgement[static_cast<unsigned char>(judgement)];
      }
      paf::NamePointer stored;
      // Once stored, the slot's old text is found again at the same record
      // every time.
      paf::NamePointer& known = renumbered[pointer];
      if (edit == kNoEdit) {
        if (known == 0) {
          read_old_text(slot);
          known = builder.StoreName(old_texts[slot], run.next_free);
        }
        stored = known;
      } else {
        bool marks_event = false;
        if (edit == 0 || !results.edited.Find(edit, pointer, stored, marks_event)) {
          read_old_text(slot);
          EditedText edited;
          if (edit == 0) {
            // Edited anew: marks of this slot alone, and nothing remembered.
            UsaMarks marks = kNoUsaMarks;
            edited.text = old_texts[slot];
            EditSlotText(kind, slot, old_texts, edited.text, run.choices, marks);
            edited.marks_event = marks[plan.event - 1] == 'Y';
          } else {
            edited = EditJudged(kind, plan, old_texts, judgement, run.choices);
          }
          marks_event = edited.marks_event;
          stored = StoreEdited(builder, run.next_free, edited, known);
          if (edit != 0) results.edited.Remember(edit, pointer, stored, marks_event);
        }
        marked_events |= static_cast<uint32_t>(marks_event) << plan.event;
      }
      paf::SetSlotPointer(record, stored, plan.offsets);
    }
    // Only a marked event changes the record.
    if (marked_events != 0) {
      for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
        if (marked_events & (1u << event)) run.marks[event - 1] = 'Y';
      }
      ApplyUsaMarks(kind, record, run.choices, run.marks);
    }
    if (observer != nullptr) observer->RecordRewritten(kind, as_read.data(), record, run.marks);
    run.marks = kNoUsaMarks;
  }
}

namespace {

// A slot's text as the walk in parts keys it: the edits made on it
// (JudgedEditKind; kNoEdit for the old text stored as it is) and its old
// pointer. Two slots of one key get the same stored pointer and mark.
using SlotKey = uint32_t;
SlotKey KeyOf(int edit, paf::NamePointer pointer) {
  return static_cast<SlotKey>(edit) << 16 | pointer;
}
int EditOf(SlotKey key) { return static_cast<int>(key >> 16); }
paf::NamePointer PointerOf(SlotKey key) { return static_cast<paf::NamePointer>(key & 0xFFFF); }
constexpr int kKeyBits = 23;
static_assert(kJudgedEditKinds <= 1 << (kKeyBits - 16));
static_assert(paf::kIndividualSlots < 1 << (32 - kKeyBits));

// A set of keys, a bit each, with a table for each number of edits met.
class KeySet {
 public:
  static constexpr std::size_t kWords = (std::size_t{paf::kMaxNameRecord} + 1) / 64;

  // Makes the table of the keys of `edit`, so that adding them allocates
  // nothing.
  void MakeRoom(int edit) {
    if (bits_[edit].empty()) bits_[edit].assign(kWords, 0);
  }
  // Adds `key`; false when it was in the set already.
  bool Add(SlotKey key) {
    MakeRoom(EditOf(key));
    uint64_t& word = bits_[EditOf(key)][PointerOf(key) / 64];
    const uint64_t bit = uint64_t{1} << (PointerOf(key) % 64);
    if (word & bit) return false;
    word |= bit;
    return true;
  }
  bool Has(SlotKey key) const {
    const std::vector<uint64_t>& bits = bits_[EditOf(key)];
    return !bits.empty() && (bits[PointerOf(key) / 64] >> (PointerOf(key) % 64) & 1) != 0;
  }
  // The table of the keys of `edit`, which has room.
  uint64_t* Words(int edit) { return bits_[edit].data(); }
  // Adds every key of `other`.
  void AddAll(const KeySet& other) {
    for (int edit = 0; edit < kJudgedEditKinds; ++edit) {
      const std::vector<uint64_t>& from = other.bits_[edit];
      if (from.empty()) continue;
      MakeRoom(edit);
      std::vector<uint64_t>& to = bits_[edit];
      for (std::size_t i = 0; i < kWords; ++i) to[i] |= from[i];
    }
  }

 private:
  std::array<std::vector<uint64_t>, kJudgedEditKinds> bits_;
};

// A key met for the first time in a part, where it was met.
struct KeyMet {
  uint32_t key_and_slot;  // the key, and from bit kKeyBits on the slot
  uint32_t record;

  SlotKey key() const { return key_and_slot & ((1u << kKeyBits) - 1); }
  int slot() const { return static_cast<int>(key_and_slot >> kKeyBits); }
};

// The edited text of a key that the tree does not hold yet.
// One part of the records, walked on a worker of its own. Its tables are
// made before the part is walked, on the thread that shares out the work.
struct WalkPart {
  uint32_t begin = 0;  // record numbers
  uint32_t end = 0;
  KeySet met;      // the keys met in the part
  KeySet earlier;  // the keys met in the parts before it
  // The keys the part meets, each the first time, in the order met; after
  // the second pass only those that the tree lacks and no part before meets.
  KeyMet* first_met = nullptr;  // room for every slot of the part
  std::size_t first_met_count = 0;
  // The edited texts of the edited keys of first_met, one each, in order.
  std::vector<EditedText> edited;
  uint32_t to_store = 0;  // how many keys of first_met the tree may need to add
  // A slot names a text the old name file does not hold in memory.
  bool beyond_names = false;
};

// The parts of a walk: enough for the machine's threads to share them out
// evenly, and the same on any Workers, so that the tests walk the parts one
// after the other as the program does side by side.
constexpr uint32_t kWalkParts = 16;

// A walk in parts: the records, the plans and the old texts, and what each
// pass does.
class PartedWalk {
 public:
  PartedWalk(TorvelRun& run, const WalkedRecords& records, paf::NameFile& names,
             OldTextResults& results)
      : run_(run),
        records_(records),  // a copy: a walk started lives on
        names_(names),
        results_(results),
        plans_(SlotPlans(records.kind, run.choices)),
        size_(paf::RecordSize(records.kind)),
        held_(names.records_held()) {}

  // Makes the parts, with the judgements of the texts that the slots judged
  // with another are judged with, found side by side.
  void MakeParts(platform::Workers& workers) {
    const SlotPlan* judged = nullptr;  // a slot judged with another
    for (const SlotPlan& plan : plans_) {
      if (plan.takes_edits && plan.judged_with != 0) judged = &plan;
    }
    // The judgements met, as the edits of the slots follow from them.
    std::array<bool, 256> judgements_met{};
    if (judged != nullptr) {
      for (const paf::NamePointer with : FindJudgements(workers, *judged)) {
        judgements_met[static_cast<unsigned char>(results_.judgements[with])] = true;
      }
    }
    std::array<bool, kJudgedEditKinds> edits_met{};  // the edits a slot can get
    edits_met[kNoEdit] = true;
    for (const SlotPlan& plan : plans_) {
      if (!plan.takes_edits) continue;
      if (plan.judged_with == 0) {
        edits_met[plan.edit_by_judgement[0]] = true;
        continue;
      }
      for (int judgement = 0; judgement < 256; ++judgement) {
        if (judgements_met[judgement]) edits_met[plan.edit_by_judgement[judgement]] = true;
      }
    }
    const uint32_t walked = records_.whole - 1;  // records 1 to whole - 1
    parts_.resize(std::min(walked, kWalkParts));
    // Room for every slot, in one piece for all parts, as a piece this large
    // is mapped and unmapped whole; only the pages the keys fill are touched.
    first_met_room_ = std::make_unique_for_overwrite<KeyMet[]>(std::size_t{walked} * plans_.size());
    const uint32_t count = static_cast<uint32_t>(parts_.size());
    for (uint32_t i = 0; i < count; ++i) {
      WalkPart& part = parts_[i];
      part.begin = 1 + static_cast<uint32_t>(uint64_t{walked} * i / count);
      part.end = 1 + static_cast<uint32_t>(uint64_t{walked} * (i + 1) / count);
      for (int edit = 0; edit < kJudgedEditKinds; ++edit) {
        if (!edits_met[edit]) continue;
        part.met.MakeRoom(edit);
        part.earlier.MakeRoom(edit);
        // No slot with pointer 0 is walked: a plain one leaves 0 in place.
        part.met.Words(edit)[0] |= 1;
      }
      part.first_met = first_met_room_.get() + std::size_t{part.begin - 1} * plans_.size();
    }
  }

  int part_count() const { return static_cast<int>(parts_.size()); }

  // The old pointers that the slots judged with another are judged with,
  // with their judgements in results_.judgements, found side by side, by
  // `judged`, one such slot: they follow from the text alone.
  std::vector<paf::NamePointer> FindJudgements(platform::Workers& workers, const SlotPlan& judged) {
    const uint32_t walked = records_.whole - 1;
    const int count = static_cast<int>(std::min(walked, kWalkParts));
    std::vector<std::vector<uint64_t>> met(static_cast<std::size_t>(count),
                                           std::vector<uint64_t>(KeySet::kWords, 0));
    platform::RunInParts(
        workers, walked, count, [&](int index, std::size_t begin, std::size_t end) {
          uint64_t* const bits = met[static_cast<std::size_t>(index)].data();
          for (std::size_t number = begin + 1; number < end + 1; ++number) {
            const uint8_t* record = Record(static_cast<uint32_t>(number));
            if (paf::IsDeletedRecord(records_.kind, record)) continue;
            for (const SlotPlan& plan : plans_) {
              if (!plan.takes_edits || plan.judged_with == 0) continue;
              const paf::NamePointer with = PointerAt(record, plan.judged_with_offsets);
              bits[with / 64] |= uint64_t{1} << (with % 64);
            }
          }
        });
    std::vector<paf::NamePointer> pointers;
    std::vector<paf::NamePointer> to_judge;
    for (std::size_t word = 0; word < KeySet::kWords; ++word) {
      uint64_t bits = 0;
      for (const std::vector<uint64_t>& part : met) bits |= part[word];
      for (; bits != 0; bits &= bits - 1) {
        const auto with = static_cast<paf::NamePointer>(word * 64 + std::countr_zero(bits));
        // A text beyond those held is not judged: the walk goes one by one.
        if (with >= held_) continue;
        pointers.push_back(with);
        if (results_.judgements[with] == 0) to_judge.push_back(with);
      }
    }
    platform::RunInParts(workers, to_judge.size(), static_cast<int>(kWalkParts),
                         [&](int, std::size_t begin, std::size_t end) {
                           for (std::size_t i = begin; i < end; ++i) {
                             results_.judgements[to_judge[i]] = JudgementOf(judged, to_judge[i]);
                           }
                         });
    return pointers;
  }

  // Pass 1, pure: lists the keys that part `index` meets first. Notes a slot
  // that names a text beyond those held in memory.
  void ListKeys(int index) {
    WalkPart& part = parts_[static_cast<std::size_t>(index)];
    const paf::RecordKind kind = records_.kind;
    KeyMet* const first_met = part.first_met;
    std::size_t count = 0;
    uint64_t* const plain = part.met.Words(kNoEdit);
    bool beyond = false;
    for (uint32_t number = part.begin; number < part.end; ++number) {
      const uint8_t* record = Record(number);
      if (paf::IsDeletedRecord(kind, record)) continue;
      for (const SlotPlan& plan : plans_) {
        const paf::NamePointer pointer = PointerAt(record, plan.offsets);
        const uint32_t slot = static_cast<uint32_t>(plan.slot) << kKeyBits;
        beyond |= pointer >= held_;
        if (!plan.takes_edits) {
          // Without a branch on whether it is new: the entry is kept or
          // written over by the next.
          uint64_t& word = plain[pointer / 64];
          const uint64_t bit = uint64_t{1} << (pointer % 64);
          first_met[count] = {KeyOf(kNoEdit, pointer) | slot, number};
          count += (word & bit) == 0;
          word |= bit;
          continue;
        }
        if (pointer == 0) continue;
        // The slot judged with is one of the record's slots, met in turn.
        if (plan.judged_with != 0 && PointerAt(record, plan.judged_with_offsets) >= held_) {
          beyond = true;
          break;
        }
        const SlotKey key = KeyOf(EditOn(plan, record), pointer);
        if (part.met.Add(key)) first_met[count++] = {key | slot, number};
      }
      if (beyond) break;
    }
    part.first_met_count = count;
    part.beyond_names = beyond;
  }

  bool AnyBeyondNames() const {
    return std::any_of(parts_.begin(), parts_.end(),
                       [](const WalkPart& part) { return part.beyond_names; });
  }

  // Between the passes: the keys that the parts before each part meet.
  void FindEarlierKeys() {
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      parts_[i].earlier.AddAll(parts_[i - 1].earlier);
      parts_[i].earlier.AddAll(parts_[i - 1].met);
    }
  }

  // Pass 2, pure: keeps of the keys part `index` meets first those that no
  // part before meets and the tree does not hold, and edits the texts of the
  // edited ones.
  void KeepFreshKeys(int index) {
    WalkPart& part = parts_[static_cast<std::size_t>(index)];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < part.first_met_count; ++i) {
      const KeyMet met = part.first_met[i];
      const SlotKey key = met.key();
      if (part.earlier.Has(key)) continue;
      const int edit = EditOf(key);
      if (edit == kNoEdit) {
        if (results_.renumbered[PointerOf(key)] != 0) continue;
      } else {
        paf::NamePointer stored;
        bool marks_event;
        if (results_.edited.Find(edit, PointerOf(key), stored, marks_event)) continue;
        part.edited.push_back(EditedTextOf(met));
      }
      part.first_met[kept++] = met;
    }
    part.first_met_count = kept;
    part.to_store = static_cast<uint32_t>(kept);
  }

  // Whether the tree has room for every key that pass 3 may add.
  bool RoomForFreshKeys() const {
    uint64_t to_store = 0;
    for (const WalkPart& part : parts_) to_store += part.to_store;
    return run_.next_free + to_store <= uint64_t{paf::kMaxNameRecord} + 1;
  }

  // Pass 3, in the order of the records: every key the tree lacks goes in
  // where the walk one by one stores it. A failure comes with the record
  // where that walk meets it in `failed_at`.
  void StoreKeys(paf::NameTreeBuilder& builder, uint32_t& failed_at) {
    paf::PlaceText text;
    for (const WalkPart& part : parts_) {
      std::size_t next_edited = 0;
      for (std::size_t i = 0; i < part.first_met_count; ++i) {
        const KeyMet& met = part.first_met[i];
        failed_at = met.record;
        const SlotKey key = met.key();
        const int edit = EditOf(key);
        const paf::NamePointer pointer = PointerOf(key);
        paf::NamePointer& known = results_.renumbered[pointer];
        if (edit == kNoEdit) {
          // Known already when an edited slot before left the text as it was.
          if (known == 0) {
            names_.ReadPlaceText(pointer, text);
            known = builder.StoreName(text, run_.next_free);
          }
          continue;
        }
        const EditedText& edited = part.edited[next_edited++];
        const paf::NamePointer stored = StoreEdited(builder, run_.next_free, edited, known);
        results_.edited.Remember(edit, pointer, stored, edited.marks_event);
      }
    }
  }

  // Pass 4: points every slot of the records of part `index` to its stored
  // text, and the level four of every marked event to "USA" or to nothing.
  void Rewrite(int index) {
    WalkPart& part = parts_[static_cast<std::size_t>(index)];
    for (uint32_t number = part.begin; number < part.end; ++number) {
      uint8_t* record = Record(number);
      if (paf::IsDeletedRecord(records_.kind, record)) continue;
      uint32_t marked_events = 0;  // bit e: event e is marked for USA
      for (const SlotPlan& plan : plans_) {
        const paf::NamePointer pointer = PointerAt(record, plan.offsets);
        // Pointer 0 stays: nothing is stored for it.
        paf::NamePointer stored = results_.renumbered[pointer];
        if (plan.takes_edits && pointer != 0) {
          // Found before the slot judged with, further on, is rewritten.
          const int edit = EditOn(plan, record);
          if (edit != kNoEdit) {
            bool marks_event = false;
            results_.edited.Find(edit, pointer, stored, marks_event);
            marked_events |= static_cast<uint32_t>(marks_event) << plan.event;
          }
        }
        paf::SetSlotPointer(record, stored, plan.offsets);
      }
      if (marked_events != 0) {
        UsaMarks marks = kNoUsaMarks;
        for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
          if (marked_events & (1u << event)) marks[event - 1] = 'Y';
        }
        ApplyUsaMarks(records_.kind, record, run_.choices, marks);
      }
    }
  }

 private:
  uint8_t* Record(uint32_t number) const { return records_.bytes + std::size_t{number} * size_; }

  // The edits made on the slot of `plan` in `record` (JudgedEditKind).
  int EditOn(const SlotPlan& plan, const uint8_t* record) const {
    if (!plan.takes_edits) return kNoEdit;
    char judgement = '\0';
    if (plan.judged_with != 0) {
      judgement = results_.judgements[PointerAt(record, plan.judged_with_offsets)];
    }
    return plan.edit_by_judgement[static_cast<unsigned char>(judgement)];
  }

  // The judgement of the slot of `plan` when the slot it is judged with
  // holds old pointer `with`; pure.
  char JudgementOf(const SlotPlan& plan, paf::NamePointer with) const {
    edits::SlotTexts old_texts;
    names_.ReadPlaceText(with, old_texts[plan.judged_with]);
    return JudgementOfSlotJudgedWith(records_.kind, plan.slot, old_texts);
  }

  // The edited text of the key met at `met`; pure.
  EditedText EditedTextOf(const KeyMet& met) const {
    const SlotPlan& plan = plans_[met.slot() - 1];
    const char judgement =
        plan.judged_with != 0
            ? results_.judgements[PointerAt(Record(met.record), plan.judged_with_offsets)]
            : '\0';
    edits::SlotTexts old_texts;
    names_.ReadPlaceText(PointerOf(met.key()), old_texts[plan.slot]);
    return EditJudged(records_.kind, plan, old_texts, judgement, run_.choices);
  }

  TorvelRun& run_;
  const WalkedRecords records_;
  paf::NameFile& names_;
  OldTextResults& results_;
  const std::vector<SlotPlan> plans_;
  const std::size_t size_;
  const uint32_t held_;  // records of the old name file held in memory
  std::vector<WalkPart> parts_;
  std::unique_ptr<KeyMet[]> first_met_room_;  // the parts' first_met
};

}  // namespace

class StartedWalk {
 public:
  StartedWalk(TorvelRun& run, const WalkedRecords& records, paf::NameFile& names,
              OldTextResults& results)
      : walk(run, records, names, results) {}
  PartedWalk walk;
  bool fresh_kept = false;  // its second pass went beside the walk before
};

void EndStartedWalk::operator()(StartedWalk* walk) const { delete walk; }

StartedWalkPtr StartWalkInParts(TorvelRun& run, const WalkedRecords& records, paf::NameFile& names,
                                OldTextResults& results) {
  if (records.end > records.whole) return nullptr;
  StartedWalkPtr started(new StartedWalk(run, records, names, results));
  PartedWalk& walk = started->walk;
  platform::Workers& workers = *run.workers;
  walk.MakeParts(workers);
  workers.Run(walk.part_count(), [&](int i) { walk.ListKeys(i); });
  // The read of such a text fails where the walk one by one meets it.
  if (walk.AnyBeyondNames()) return nullptr;
  walk.FindEarlierKeys();
  return started;
}

bool WalkInParts(TorvelRun& run, Console& console, const WalkedRecords& records,
                 paf::NameFile& names, paf::NameTreeBuilder& builder, OldTextResults& results,
                 const std::function<StartedWalk*()>& beside, StartedWalkPtr& started) {
  if (started == nullptr) started = StartWalkInParts(run, records, names, results);
  if (started == nullptr) {
    WalkOneByOne(run, console, records, names, builder, results, nullptr);
    return false;
  }
  platform::Workers& workers = *run.workers;
  PartedWalk& walk = started->walk;
  if (!started->fresh_kept) {
    workers.Run(walk.part_count(), [&](int i) { walk.KeepFreshKeys(i); });
  }
  const bool room = walk.RoomForFreshKeys();

  uint32_t& number = WalkedNumber(run, records.kind);
  const uint32_t last = records.whole - 1;
  StartedWalk* next = nullptr;
  auto show_every_record = [&] {
    for (uint32_t shown = 1; shown <= last; ++shown) ShowProgress(console, records.kind, shown);
    if (beside) next = beside();
  };
  uint32_t failed_at = 0;
  if (room) {
    // Nothing can fail: the progress line goes out on the calling thread
    // while the texts are stored.
    workers.Run(2, [&](int i) {
      if (i == 0) {
        show_every_record();
      } else {
        walk.StoreKeys(builder, failed_at);
      }
    });
    // The tree is complete for the next walk, whose second pass goes
    // beside the rewriting.
    const int parts = walk.part_count();
    const int next_parts = next != nullptr ? next->walk.part_count() : 0;
    workers.Run(parts + next_parts, [&](int i) {
      if (i < parts) {
        walk.Rewrite(i);
      } else {
        next->walk.KeepFreshKeys(i - parts);
      }
    });
    if (next != nullptr) next->fresh_kept = true;
  } else {
    try {
      walk.StoreKeys(builder, failed_at);
    } catch (const platform::Failure&) {
      // The walk one by one stops here, having shown every record to this one.
      for (number = 1; number <= failed_at; ++number) ShowProgress(console, records.kind, number);
      number = failed_at;
      throw;
    }
    workers.Run(walk.part_count() + 1, [&](int i) {
      if (i == 0) {
        show_every_record();
      } else {
        walk.Rewrite(i - 1);
      }
    });
  }
  if (last > 0) number = last;
  return static_cast<bool>(beside);
}

}  // namespace torvel
