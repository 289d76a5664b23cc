/*
 * Reads and judges a change list, finds the lines that hold for each place slot of a rebuild, and
 * words the report on what they matched. ReadAppliedList fills an AppliedList that ListedEdits
 * then refers to, along with the choices and the old name file, so all three must outlive it. Find
 * turns a slot into rule numbers; Store must have run for a rule before StoredOf means anything,
 * and Count keeps the tally that AppliedListReport takes. Answers are kept by old pointer or by
 * rule, so slots that share a pointer do not repeat the lookup.
 */
#include "torvel/apply.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/text_file.h"

namespace torvel {
namespace {

// A list larger than this is no list of a PAF database's places.
constexpr std::size_t kMaxListBytes = 256 << 20;

// Line numbers shown on the final screen before "and N more".
constexpr std::size_t kShownLines = 8;

std::string Plural(uint64_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

// "4, 9 and 17", or "4, 9, ... and 12 more".
std::string LineNumbers(std::vector<int> lines) {
  std::sort(lines.begin(), lines.end());
  std::string text;
  // Up to nine numbers are given in full, so the text never ends in "and 1 more". Ten numbers show
  // eight and then "and 2 more".
  const std::size_t shown = lines.size() <= kShownLines + 1 ? lines.size() : kShownLines;
  for (std::size_t i = 0; i < shown; ++i) {
    // Compares with the full size, not with shown: in a shortened list " and " is left for the
    // "more" at the end.
    if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  if (shown < lines.size()) text += " and " + std::to_string(lines.size() - shown) + " more";
  return text;
}

// `text` as a name record's text reads: 17 characters, character 0 after
// the text; empty for an empty text, which no record holds.
paf::PlaceText PaddedPlaceText(const std::string& text) {
  if (text.empty()) return text;
  paf::PlaceText padded = text;
  padded.resize(paf::kTextAreaSize, '\0');
  return padded;
}

}  // namespace

// Text lines count under any choices. The two USA kinds exclude each other, as one choice cannot
// be both '5' and '6'.
bool AppliedList::KindApplies(ChangeKind kind, const EditChoices& choices) {
  switch (kind) {
    case ChangeKind::kUsaSet:
      return choices.UsaLevelFourChoice == '5';
    case ChangeKind::kUsaClear:
      return choices.UsaLevelFourChoice == '6';
    case ChangeKind::kText:
      break;
  }
  return true;
}

// The tables by pointer have one entry more than the highest record number, so that pointer and 0
// are both valid indexes. The tables by rule take their size from the list, which must not gain
// rules afterwards.
ListedEdits::ListedEdits(const AppliedList& list, const EditChoices& choices,
                         paf::NameFile& old_names)
    : list_(list),
      choices_(choices),
      old_names_(old_names),
      fills_empty_slots_(list.rules.NamesOldText("")),
      usa_option_(choices.PutsUsaIntoLevelFour() || choices.TakesUsaOutOfLevelFour()),
      lines_of_(std::size_t{paf::kMaxNameRecord} + 1, kUnknown),
      stored_(list.rules.rules().size()),
      is_stored_(list.rules.rules().size()),
      state_by_pointer_(std::size_t{paf::kMaxNameRecord} + 1),
      matched_(list.rules.rules().size()) {}

// The result points into area, so it is valid only while the caller's area lives and is not read
// into again. A text that fills the whole area has no zero character; find then gives npos and
// substr keeps all of it.
std::string_view ListedEdits::TextOf(paf::NamePointer pointer, paf::PlaceTextArea& area) {
  if (pointer == 0) return {};
  old_names_.ReadPlaceText(pointer, area);
  const std::string_view text(area.data(), area.size());
  return text.substr(0, text.find('\0'));
}

// Without a USA option, found.usa stays kNone, so USA lines never reach a slot. With one, only the
// kind that goes with that option is looked up.
ListedEdits::Found ListedEdits::FindAmong(const std::vector<uint32_t>& rules, int group,
                                          std::string_view above_text) const {
  Found found;
  found.text = list_.rules.FindAmong(rules, ChangeKind::kText, group, above_text);
  if (usa_option_) {
    found.usa = list_.rules.FindAmong(
        rules, choices_.PutsUsaIntoLevelFour() ? ChangeKind::kUsaSet : ChangeKind::kUsaClear, group,
        above_text);
  }
  return found;
}

bool ListedEdits::Names(paf::NamePointer pointer) { return LinesOf(pointer) != 0; }

uint32_t ListedEdits::LinesOf(paf::NamePointer pointer) {
  // The reference stays good through the growth of the other tables below, as lines_of_ itself is
  // never resized.
  uint32_t& index = lines_of_[pointer];
  if (index == kUnknown) {
    paf::PlaceTextArea area;
    const std::vector<uint32_t>* rules = list_.rules.RulesOf(TextOf(pointer, area));
    index = 0;
    if (rules != nullptr) {
      const bool names_above = std::any_of(rules->begin(), rules->end(), [this](uint32_t id) {
        return list_.rules.rule(id).has_above;
      });
      // Keeps the pointer that RulesOf gave, not a copy of the rules, so list_.rules must stay
      // unchanged while this object is in use.
      text_lines_.push_back({rules, names_above});
      // Lines that name no level above hold alike for every slot of a group.
      ByGroup& text = text_by_group_.emplace_back();
      ByGroup& usa = usa_by_group_.emplace_back();
      // Where a line names a level above, the loop does not run and both entries stay zero. They
      // are not answers: Find sees kNamesAbove and does not read them. The entries are still
      // added, so that one index serves all three tables.
      for (int g = 0; g < kPlaceGroups && !names_above; ++g) {
        const Found found = FindAmong(*rules, g, "");
        text[g] = found.text;
        usa[g] = found.usa;
      }
      // The size after adding is the index plus 1, which keeps 0 free for a text without lines.
      // The third text entered gives 3, or 3 with the kNamesAbove bit set.
      index = static_cast<uint32_t>(text_lines_.size()) | (names_above ? kNamesAbove : 0);
    }
  }
  return index;
}

ListedEdits::Found ListedEdits::Find(int group, paf::NamePointer pointer, paf::NamePointer above) {
  const uint32_t index = LinesOf(pointer);
  if (index == 0) return {};
  // Here the answer depends on the level above and is worked out for each slot. The flag has to be
  // masked off before 1 is subtracted to get the index. A level above of 0 is looked up as an
  // empty text.
  if (index & kNamesAbove) {
    paf::PlaceTextArea area;
    return FindAmong(*text_lines_[(index & ~kNamesAbove) - 1].rules, group, TextOf(above, area));
  }
  Found found;
  found.text = text_by_group_[index - 1][group];
  if (usa_option_) found.usa = usa_by_group_[index - 1][group];
  return found;
}

void ListedEdits::Store(uint32_t rule, paf::NameTreeBuilder& tree) {
  // A flag of its own is needed because 0 in stored_ is also the finished answer for an empty new
  // text.
  if (is_stored_[rule]) return;
  const std::string& text = list_.rules.rule(rule).new_text;
  // An empty new text empties the slot and stores nothing.
  stored_[rule] = text.empty() ? 0 : tree.StoreName(PaddedPlaceText(text));
  is_stored_[rule] = true;
}

bool ListedEdits::MarksEvent(uint32_t rule, EditKey key, paf::NamePointer pointer) {
  // Judged by the old text alone, whichever rule holds, so the answer can be kept by pointer and
  // EditSlot is asked once for each.
  if (key & kUsaByState) {
    uint8_t& state = state_by_pointer_[pointer];
    if (state == 0) {
      const paf::PlaceText old_text = old_names_.ReadPlaceText(pointer);
      state = EditSlot(kUsaByState, choices_, old_text).marks_event ? 2 : 1;
    }
    return state == 2;
  }
  // Here the line's new text decides, so an answer kept by old pointer would be wrong for another
  // rule. The text is padded to the form that a name record's text has.
  if (key & kUsaByText) {
    return EditSlot(kUsaByText, choices_, PaddedPlaceText(list_.rules.rule(rule).new_text))
        .marks_event;
  }
  return false;
}

bool ReadAppliedList(const std::string& file, AppliedList& list, std::ostream& err) {
  std::string text;
  try {
    // A failure to read, or a file over the limit, is reported and gives false; exceptions of
    // other types pass through to the caller.
    text = platform::ReadTextFile(file, kMaxListBytes);
  } catch (const platform::Failure& failure) {
    err << "torvel: the change list cannot be read: " << failure.what() << "\n";
    return false;
  }
  JudgedChangeList judged = JudgeChangeList(text);
  // Writes out all refusals before giving up, so one run shows each fault found in the list.
  for (const std::string& refusal : judged.refusals) {
    err << "torvel: " << file << ": " << refusal << "\n";
  }
  if (!judged.refusals.empty()) {
    err << "torvel: the change list is refused; no file was changed\n";
    return false;
  }
  // Reached only when nothing was refused, so after false the caller's list is as it was. The text
  // is moved only now, after it has been judged.
  list.file = file;
  list.text = std::move(text);
  list.rules = std::move(judged.rules);
  return true;
}

std::vector<std::string> AppliedListReport(const AppliedList& list,
                                           const std::vector<uint64_t>& matched,
                                           const EditChoices& choices) {
  std::vector<int> unmatched, skipped;
  // Lines that name names belong to no rule, so they are counted here first and the loop adds the
  // rest.
  std::size_t lines = list.rules.name_lines().size();
  std::size_t matching_lines = 0;
  uint64_t places = 0;
  for (std::size_t id = 0; id < list.rules.rules().size(); ++id) {
    const ChangeRules::Rule& rule = list.rules.rules()[id];
    lines += rule.lines.size();
    std::vector<int>& unused = AppliedList::KindApplies(rule.kind, choices) ? unmatched : skipped;
    if (matched[id] == 0) {
      unused.insert(unused.end(), rule.lines.begin(), rule.lines.end());
    } else {
      matching_lines += rule.lines.size();
      places += matched[id];
    }
  }
  std::vector<std::string> report = {"Change list " + list.file + ":"};
  if (lines == 0) {
    report.push_back("It holds no lines: no place was changed by it.");
  } else if (places == 0) {
    report.push_back("None of its " + Plural(lines, "line", "lines") +
                     " matched a place: no place was changed by it.");
  } else {
    report.push_back(std::to_string(matching_lines) + " of its " + Plural(lines, "line", "lines") +
                     " matched " + Plural(places, "place", "places") + ".");
  }
  // Left out when nothing matched, as the sentence above has already said so of all lines. Skipped
  // USA lines are still reported then, because they have a reason of their own.
  if (!unmatched.empty() && places != 0) {
    report.push_back(Plural(unmatched.size(), "line", "lines") +
                     " matched no place: " + LineNumbers(unmatched) + ".");
  }
  if (!skipped.empty()) {
    report.push_back(Plural(skipped.size(), "USA line was", "USA lines were") + " skipped, as " +
                     (skipped.size() == 1 ? "its" : "their") +
                     " USA option was not chosen: " + LineNumbers(skipped) + ".");
  }
  if (!list.rules.name_lines().empty()) {
    report.push_back(Plural(list.rules.name_lines().size(), "line names", "lines name") +
                     " names, which a list never changes: " + LineNumbers(list.rules.name_lines()) +
                     ".");
  }
  return report;
}

}  // namespace torvel
