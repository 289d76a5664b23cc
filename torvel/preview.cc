#include "torvel/preview.h"

#include <algorithm>
#include <tuple>

#include "paf/name_tree.h"
#include "platform/cp437.h"
#include "torvel/dispatch.h"

namespace torvel {

const char kChangeListHeader[] = "Count\tChange\tPlaces\tOld text\tNew text";

bool PlaceChange::operator<(const PlaceChange& other) const {
  return std::tie(usa, places, old_text, new_text) <
         std::tie(other.usa, other.places, other.old_text, other.new_text);
}

std::string SlotPlaces(paf::RecordKind kind, int slot) {
  const SlotPlace place = PlaceOfSlot(kind, slot);
  if (place.level == 0) return "name";
  const char* event = "marriage";
  if (kind == paf::kIndividual) {
    switch (place.event) {
      case paf::kChristening:
        event = "christening";
        break;
      case paf::kBurial:
        event = "burial";
        break;
      default:
        event = "birth/death";
    }
  }
  return std::string(event) + " level " + std::to_string(place.level);
}

std::vector<ChangeList::Line> ChangeList::Lines() const {
  std::vector<Line> lines;
  lines.reserve(counts_.size());
  for (const auto& [change, slots] : counts_) lines.push_back({change, slots});
  // The map holds them by section and text already; a stable sort keeps that
  // order among equal counts.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    if (a.change.usa != b.change.usa) return !a.change.usa;
    return a.slots > b.slots;
  });
  return lines;
}

std::string ChangeList::Text() const {
  std::string text = kChangeListHeader;
  text += '\n';
  for (const Line& line : Lines()) {
    text += std::to_string(line.slots);
    text += line.change.usa ? "\tUSA\t" : "\ttext\t";
    text += line.change.places;
    text += '\t';
    // Every byte has a glyph of its own, so a tab or a line end in a text
    // cannot split a line or a field.
    platform::AppendCp437Glyphs(line.change.old_text, /*utf8=*/true, text);
    text += '\t';
    platform::AppendCp437Glyphs(line.change.new_text, /*utf8=*/true, text);
    text += '\n';
  }
  return text;
}

std::string TextProper(const paf::PlaceText& text) { return text.substr(0, text.find('\0')); }

void ListChanges(const EditChoices& choices, const uint8_t* before, const RecordsRead& after,
                 const std::vector<UsaMarks>& marks, paf::NameFile& old_names,
                 const paf::NameTreeBuilder& tree, ChangeList& changes) {
  const paf::RecordKind kind = after.kind;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  const bool usa_option = choices.PutsUsaIntoLevelFour() || choices.TakesUsaOutOfLevelFour();
  // Texts proper of NAME2.DAT by record, read once each.
  std::vector<std::string> old_texts(paf::kMaxNameRecord + 1);
  std::vector<bool> old_text_read(paf::kMaxNameRecord + 1);
  for (uint32_t number = 1; number < after.whole; ++number) {
    const uint8_t* old_record = before + std::size_t{number} * size;
    if (paf::IsDeletedRecord(kind, old_record)) continue;
    const uint8_t* new_record = after.Record(number);
    for (int slot = 1; slot <= slots; ++slot) {
      const paf::NamePointer old_pointer = paf::GetSlotPointer(kind, old_record, slot).pointer;
      const paf::NamePointer new_pointer = paf::GetSlotPointer(kind, new_record, slot).pointer;
      if (old_pointer == 0 && new_pointer == 0) continue;
      if (!old_text_read[old_pointer]) {
        old_texts[old_pointer] = TextProper(old_names.ReadPlaceText(old_pointer));
        old_text_read[old_pointer] = true;
      }
      const std::string& old_text = old_texts[old_pointer];
      const std::string new_text = TextProper(tree.StoredText(new_pointer));
      if (old_text == new_text) continue;
      const SlotPlace place = PlaceOfSlot(kind, slot);
      PlaceChange change;
      change.usa = usa_option && place.level == 4 &&
                   marks[number].test(static_cast<std::size_t>(place.event - 1));
      change.places = SlotPlaces(kind, slot);
      change.old_text = old_text;
      change.new_text = new_text;
      changes.Add(change);
    }
  }
}

}  // namespace torvel
