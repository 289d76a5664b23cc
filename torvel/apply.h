// torvel --apply FILE: a rebuild that also makes the changes of a change
// list (torvel/change_list.h), and what its final screen says of the list.
#ifndef TORVEL_APPLY_H_
#define TORVEL_APPLY_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "torvel/change_list.h"
#include "torvel/choices.h"
#include "torvel/dispatch.h"

namespace torvel {

// The list of a rebuild, as read and judged.
struct AppliedList {
  std::string file;  // as the command line named it
  std::string text;  // the bytes of the file
  ChangeRules rules;

  // Whether the rules of `kind` count under `choices`: a USA line only
  // where its option is chosen.
  static bool KindApplies(ChangeKind kind, const EditChoices& choices);
};

// A change list as the walks of a rebuild look their slots up in it. The
// line that holds for a place slot follows from its group, its old text and
// the old text of its level above (SlotAbove); the lines of each old
// pointer are found once, and each line's new text is stored once.
class ListedEdits {
 public:
  ListedEdits(const AppliedList& list, const EditChoices& choices, paf::NameFile& old_names);

  // The text line and the USA line (of the USA option chosen) that hold for
  // a place slot of group `group` (below kPlaceGroups) that points to
  // `pointer` and whose level above points to `above`, old pointers both;
  // ChangeRules::kNone for none.
  struct Found {
    uint32_t text = ChangeRules::kNone;
    uint32_t usa = ChangeRules::kNone;
  };
  Found Find(int group, paf::NamePointer pointer, paf::NamePointer above);
  // Whether some line names the old text of `pointer`: the slots of any
  // other text take none.
  bool Names(paf::NamePointer pointer);
  // Whether a line names an empty old text: only then may a slot that holds
  // no text take a line, in a place that has a text in another level.
  bool FillsEmptySlots() const { return fills_empty_slots_; }

  // Stores the new text of text line `rule` in `tree` when it is met first.
  void Store(uint32_t rule, paf::NameTreeBuilder& tree);
  // After Store: the pointer of the line's new text, 0 for an empty one.
  paf::NamePointer StoredOf(uint32_t rule) const { return stored_[rule]; }
  // Whether a slot of old pointer `pointer` that text line `rule` holds
  // for marks its event for "USA" under `key`, its EditKey: by its old text
  // (option 5) or by the line's new text (option 6).
  bool MarksEvent(uint32_t rule, EditKey key, paf::NamePointer pointer);

  // Counts one slot that line `rule` held for.
  void Count(uint32_t rule) { ++matched_[rule]; }
  // The slots that each rule held for, by rule.
  const std::vector<uint64_t>& matched() const { return matched_; }

 private:
  // The entry of lines_of_ for `pointer`, looked up when it is met first.
  uint32_t LinesOf(paf::NamePointer pointer);
  // The text proper of old pointer `pointer`; empty for 0.
  std::string_view TextOf(paf::NamePointer pointer, paf::PlaceTextArea& area);

  const AppliedList& list_;
  const EditChoices& choices_;
  paf::NameFile& old_names_;
  bool fills_empty_slots_ = false;
  bool usa_option_ = false;
  // The lines that hold for slots of one old text: by its rules, and when
  // none of them names a level above, by group, looked up once.
  Found FindAmong(const std::vector<uint32_t>& rules, int group, std::string_view above_text) const;
  using ByGroup = std::array<uint32_t, kPlaceGroups>;
  struct TextLines {
    const std::vector<uint32_t>* rules = nullptr;
    bool names_above = false;
  };
  // By old pointer: 1 + the index of its text's lines in the tables below
  // (with kNamesAbove where a line names a level above), 0 for a text that
  // no line names, kUnknown while not looked up.
  static constexpr uint32_t kUnknown = UINT32_MAX;
  static constexpr uint32_t kNamesAbove = 1u << 30;
  std::vector<uint32_t> lines_of_;
  std::vector<TextLines> text_lines_;
  std::vector<ByGroup> text_by_group_;
  std::vector<ByGroup> usa_by_group_;  // only with the USA option
  // By rule: the pointer of its new text, and whether it is stored.
  std::vector<paf::NamePointer> stored_;
  std::vector<bool> is_stored_;
  // By old pointer, whether option 5 takes its text for a state: 0 not yet
  // judged, 1 no, 2 yes.
  std::vector<uint8_t> state_by_pointer_;
  std::vector<uint64_t> matched_;
};

// Reads the list at host path `file` and judges it whole. On a fault writes
// "torvel: FILE: line N: ..." for each to `err` and gives false.
bool ReadAppliedList(const std::string& file, AppliedList& list, std::ostream& err);

// The lines that the final screen gives on the list, whose rules held for
// `matched` slots each: how many of its lines matched how many places, and
// the numbers of the lines that matched none, that were skipped for want of
// their USA option, and that name names.
std::vector<std::string> AppliedListReport(const AppliedList& list,
                                           const std::vector<uint64_t>& matched,
                                           const EditChoices& choices);

}  // namespace torvel

#endif  // TORVEL_APPLY_H_
