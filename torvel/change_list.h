// Change lists: place texts changed as a list of lines says, in the columns
// of the list that a preview writes. `torvel --preview FILE` writes one,
// `torvel --suggest FILE` proposes one, and `torvel --apply FILE` makes the
// changes it holds while it rebuilds.
//
// A list is UTF-8 text, one change a line, its fields split by tabs, after a
// header line that names the columns (in any order):
//
//   Count  Change  Places               Level above  Old text  New text
//   3      text    birth/death level 2               Franklin  Franklin Co.
//   2      text    birth/death level 2  Louisiana    Orleans   Orleans Par.
//   1      text    birth/death level 2  Vermont      Orleans   Orleans Co.
//   15     USA     birth/death level 4  Ohio                   USA
//
// Places names a group of place slots: the events that share their level
// questions (birth/death, christening, burial, marriage) and a level, or
// "every place"; lines of "name" slots are read and never applied. Old text
// is the text of a slot as NAME2.DAT holds it, empty for a level that holds
// none in a place that has another; New text is what such a slot gets, empty
// to empty it. Level above, when it is not empty, narrows the line to the
// slots whose level above holds that text as NAME2.DAT holds it (for level
// four, which has none above it: level three, by which the USA option judges
// it). Count and Change are for the reader, except that "USA" in Change
// marks a line of the USA option, which sets ("USA") or clears (empty) level
// four and counts only where that option is chosen. Every byte of a text is
// one glyph of code page 437.
#ifndef TORVEL_CHANGE_LIST_H_
#define TORVEL_CHANGE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paf/records.h"

namespace torvel {

// Groups of place slots, as the Places column names them. The groups of
// places are numbered 0 to kPlaceGroups - 1 (PlaceGroupOf); two more name
// every place slot and the slots that hold names.
constexpr int kPlaceGroups = 16;
constexpr int kEveryPlace = kPlaceGroups;
constexpr int kNameSlots = kPlaceGroups + 1;

// The group of slot `slot` of a record of kind `kind`: kNameSlots for a
// slot that holds no place.
int PlaceGroupOf(paf::RecordKind kind, int slot);
// The place level of a group of places, 1 to 4; 0 for the other two.
int PlaceGroupLevel(int group);
// The name of a group in the Places column: "birth/death level 2",
// "christening level 1", "burial level 4", "marriage level 3", "every place",
// "name".
std::string PlaceGroupName(int group);

// The slot whose old text a line's Level above names for slot `slot`: the
// level above it, and level three for a level four; 0 for a slot that holds
// no place.
int SlotAbove(paf::RecordKind kind, int slot);

// The header line of a list, without its line end.
extern const char kChangeListColumns[];

// One line of a list as a program writes it.
struct ListedChange {
  uint64_t count = 0;  // the slots it changes
  bool usa = false;    // a line of the USA option
  int group = 0;
  std::string above;  // the old text of the level above, where the change depends on it
  std::string old_text;
  std::string new_text;
};

// The list of `changes`, in their order, after the header line.
std::string ChangeListText(const std::vector<ListedChange>& changes);

// What a rebuild gave the slots, gathered into the lines of its list. A
// line names the level above only where one old text of one group goes more
// than one way (or changes in some places and not in others), so that the
// list applied to the same files makes the same changes, and no others.
class ChangeCollector {
 public:
  // `count` place slots of group `group` (below kPlaceGroups), in places
  // that have a text in some level, that held `old_text` under `above`
  // (texts proper, as SlotAbove names the level above) and whose text the
  // new name file holds as `new_text`: where the USA option set or cleared
  // the level four, the text that the slot's edits gave it.
  void AddPlace(int group, std::string_view above, std::string_view old_text,
                std::string_view new_text, uint64_t count = 1);
  // `count` level fours of group `group` as AddPlace, and whether the USA
  // option set (5) or cleared (6) them: `usa` is "USA", "" or nothing for
  // one that it left alone.
  void AddLevelFour(int group, std::string_view above, std::string_view old_text,
                    const std::optional<std::string>& usa, uint64_t count = 1);
  // `count` name slots that held `old_text` and that the new name file holds
  // as `new_text`.
  void AddName(std::string_view old_text, std::string_view new_text, uint64_t count = 1);

  // The lines: the text changes and then the USA changes, each part the
  // largest count first, then by places, old text, level above and new text.
  std::vector<ListedChange> Changes() const;

 private:
  // What the slots of one group and old text gave, by the text of the level
  // above: new texts (or the USA option's outcomes) and their counts.
  using Outcomes = std::map<std::string, std::map<std::optional<std::string>, uint64_t>>;
  std::map<std::pair<int, std::string>, Outcomes> texts_;
  std::map<std::pair<int, std::string>, Outcomes> usa_;
};

// What a list does with the slots that a line matches.
enum class ChangeKind {
  kText,      // the slot gets the line's new text
  kUsaSet,    // the USA option puts "USA" into the level four (option 5)
  kUsaClear,  // the USA option clears the level four (option 6)
};

// The lines of a list that a rebuild looks its slots up in. A slot of a
// group of places whose old text a line names takes the line that names its
// group and the old text of its level above, else the one of its group that
// names no level above, else the same two of the lines for every place.
class ChangeRules {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The rule of kind `kind` for a slot of group `group` (below kPlaceGroups)
  // that holds `old_text` under `above_text` (texts proper), or kNone.
  uint32_t Find(ChangeKind kind, int group, std::string_view old_text,
                std::string_view above_text) const;
  // The rules that name `old_text`, or null for none: a slot of any other
  // text needs no look-up.
  const std::vector<uint32_t>* RulesOf(std::string_view old_text) const;
  // Find among `rules`, the rules of one old text.
  uint32_t FindAmong(const std::vector<uint32_t>& rules, ChangeKind kind, int group,
                     std::string_view above_text) const;
  bool NamesOldText(std::string_view old_text) const { return RulesOf(old_text) != nullptr; }

  struct Rule {
    ChangeKind kind = ChangeKind::kText;
    int group = 0;
    bool has_above = false;
    std::string above;
    std::string old_text;
    std::string new_text;
    std::vector<int> lines;  // the lines that say it, the same way each
  };
  const std::vector<Rule>& rules() const { return rules_; }
  const Rule& rule(uint32_t id) const { return rules_[id]; }
  // The lines of name slots, which no list changes.
  const std::vector<int>& name_lines() const { return name_lines_; }
  bool empty() const { return rules_.empty() && name_lines_.empty(); }

 private:
  friend struct ChangeListJudge;
  std::vector<Rule> rules_;
  // Looked up by a string_view, without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, std::vector<uint32_t>, TextHash, std::equal_to<>> by_old_text_;
  std::vector<int> name_lines_;
};

// A list read and judged: its rules, or what is wrong with it.
struct JudgedChangeList {
  ChangeRules rules;
  // One "line N: what is wrong" each, in the order of the lines; the list
  // is refused when there is any.
  std::vector<std::string> refusals;
};

// Reads the list `text` and judges it whole.
JudgedChangeList JudgeChangeList(std::string_view text);

}  // namespace torvel

#endif  // TORVEL_CHANGE_LIST_H_
