#include "torvel/preview.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "paf/letters.h"
#include "torvel/dispatch.h"

namespace torvel {
namespace {

// What one slot went to, as a key of its counts: the group, the old
// pointers of the slot and of its level above (SlotAbove), and either the
// new pointer of its text or what the USA option did to it.
struct SlotChange {
  bool usa;
  bool marked;  // a level four that the USA option then set or cleared
  int group;
  paf::NamePointer above;
  paf::NamePointer old_pointer;
  uint32_t outcome;  // the new pointer; for `usa`, a UsaOutcome

  uint64_t Key() const {
    return (uint64_t{usa} << 55) | (uint64_t{marked} << 54) | (uint64_t(group) << 49) |
           (uint64_t{above} << 33) | (uint64_t{old_pointer} << 17) | outcome;
  }
  static SlotChange Of(uint64_t key) {
    return {(key >> 55) != 0,
            ((key >> 54) & 1) != 0,
            static_cast<int>((key >> 49) & 31),
            static_cast<paf::NamePointer>(key >> 33),
            static_cast<paf::NamePointer>(key >> 17),
            static_cast<uint32_t>(key & 0x1FFFF)};
  }
};

// Whether the name file stores `a` and `b` as one text: their first 16
// characters, without the blanks at their end, alike but for case.
bool StoredAlike(std::string_view a, std::string_view b) {
  auto stored = [](std::string_view text) {
    text = text.substr(0, paf::kStoredTextSize);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  a = stored(a);
  b = stored(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return paf::FoldLetter(static_cast<unsigned char>(x)) ==
                  paf::FoldLetter(static_cast<unsigned char>(y));
         });
}

enum UsaOutcome : uint32_t { kLeftAlone, kSet, kCleared };

}  // namespace

std::string TextProper(const paf::PlaceText& text) { return text.substr(0, text.find('\0')); }

void ListChanges(const EditChoices& choices, const uint8_t* before, const RecordsRead& after,
                 const std::vector<UsaMarks>& marks, const std::vector<LevelFours>& level_fours,
                 paf::NameFile& old_names, const paf::NameTreeBuilder& tree,
                 ChangeCollector& changes) {
  const paf::RecordKind kind = after.kind;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  const bool usa_option = choices.PutsUsaIntoLevelFour() || choices.TakesUsaOutOfLevelFour();
  // The slots are counted by pointers first, and their texts read after.
  std::unordered_map<uint64_t, uint64_t> counts;
  for (uint32_t number = 1; number < after.whole; ++number) {
    const uint8_t* old_record = before + std::size_t{number} * size;
    if (paf::IsDeletedRecord(kind, old_record)) continue;
    const uint8_t* new_record = after.Record(number);
    UsaMarks places;
    for (int slot = 1; slot <= slots; ++slot) {
      const SlotPlace place = PlaceOfSlot(kind, slot);
      if (place.level != 0 && paf::GetSlotPointer(kind, old_record, slot).pointer != 0) {
        places.set(static_cast<std::size_t>(place.event - 1));
      }
    }
    for (int slot = 1; slot <= slots; ++slot) {
      const paf::NamePointer old_pointer = paf::GetSlotPointer(kind, old_record, slot).pointer;
      paf::NamePointer new_pointer = paf::GetSlotPointer(kind, new_record, slot).pointer;
      const int group = PlaceGroupOf(kind, slot);
      if (group == kNameSlots) {
        if (old_pointer != 0)
          ++counts[SlotChange{false, false, group, 0, old_pointer, new_pointer}.Key()];
        continue;
      }
      const SlotPlace place = PlaceOfSlot(kind, slot);
      const auto event = static_cast<std::size_t>(place.event - 1);
      if (!places.test(event)) continue;
      const paf::NamePointer above =
          paf::GetSlotPointer(kind, old_record, SlotAbove(kind, slot)).pointer;
      bool marked = false;
      if (usa_option && place.level == 4) {
        marked = marks[number].test(event);
        const UsaOutcome outcome = !marked                          ? kLeftAlone
                                   : choices.PutsUsaIntoLevelFour() ? kSet
                                                                    : kCleared;
        ++counts[SlotChange{true, false, group, above, old_pointer, outcome}.Key()];
        // The text that the slot's edits gave it, which the new name file
        // keeps although the level four no longer points to it.
        if (marked) new_pointer = level_fours[number][event];
      }
      ++counts[SlotChange{false, marked, group, above, old_pointer, new_pointer}.Key()];
    }
  }
  std::vector<std::optional<std::string>> old_texts(std::size_t{paf::kMaxNameRecord} + 1);
  auto old_text = [&](paf::NamePointer pointer) -> const std::string& {
    std::optional<std::string>& text = old_texts[pointer];
    if (!text) text = TextProper(old_names.ReadPlaceText(pointer));
    return *text;
  };
  for (const auto& [key, count] : counts) {
    const SlotChange change = SlotChange::Of(key);
    const std::string& above = old_text(change.above);
    const std::string& old = old_text(change.old_pointer);
    if (change.usa) {
      const std::optional<std::string> usa =
          change.outcome == kSet       ? std::optional<std::string>("USA")
          : change.outcome == kCleared ? std::optional<std::string>("")
                                       : std::nullopt;
      changes.AddLevelFour(change.group, above, old, usa, count);
    } else if (change.group == kNameSlots) {
      changes.AddName(old, TextProper(tree.StoredText(change.outcome)), count);
    } else {
      std::string text = TextProper(tree.StoredText(static_cast<paf::NamePointer>(change.outcome)));
      // A level four that the USA option set or cleared has its text listed
      // only where an edit changed it, as the name file keeps that text.
      if (change.marked && StoredAlike(text, old)) continue;
      changes.AddPlace(change.group, above, old, text, count);
    }
  }
}

}  // namespace torvel
