#include "torvel/change_list.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "platform/cp437.h"
#include "torvel/dispatch.h"

namespace torvel {
namespace {

// The events of a group, as they share their level questions.
constexpr std::array<const char*, 4> kGroupEvents = {"birth/death", "christening", "burial",
                                                     "marriage"};

// A name record holds 16 characters and its closing 0; PAF writes 17 where
// it leaves the 0 out, and a slot may hold such a text.
constexpr std::size_t kMaxNewText = 16;
constexpr std::size_t kMaxOldText = 17;

// Where a refused list stops listing its faults: a file that is no list at
// all would fill the screen with them.
constexpr std::size_t kMaxRefusals = 20;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// `text` in small letters (a to z only) with its runs of blanks made one
// blank: how the names of columns, groups and kinds of change are compared.
std::string FoldedWords(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (char c : TrimBlanks(text)) {
    if (c == ' ' && !folded.empty() && folded.back() == ' ') continue;
    folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return folded;
}

// Decodes the UTF-8 character at `text[at]`, moving `at` past it; nothing
// for a byte sequence that is not one (overlong forms and surrogates too).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int follow = 0;
  char32_t code = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1, code = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2, code = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3, code = lead & 0x07, lowest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at <= static_cast<std::size_t>(follow)) return std::nullopt;
  for (int i = 1; i <= follow; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  at += follow + 1;
  return code;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!NextCodePoint(text, at)) return false;
  }
  return true;
}

// "U+20AC" for a character that the message cannot show as itself.
std::string CodePointName(char32_t code_point) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  int digits = code_point > 0xFFFF ? 6 : 4;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    name += kHex[(code_point >> shift) & 15];
  return name;
}

// The group that the Places column names as `places` (FoldedWords), or -1.
int GroupNamed(const std::string& places) {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (int group = 0; group <= kNameSlots; ++group) names.push_back(PlaceGroupName(group));
    return names;
  }();
  const auto found = std::find(kNames.begin(), kNames.end(), places);
  return found == kNames.end() ? -1 : static_cast<int>(found - kNames.begin());
}

// A text of code page 437 bytes in quotes, as a message shows it.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  platform::AppendCp437Glyphs(text, /*utf8=*/true, quoted);
  return quoted + "\"";
}

struct Columns {
  int count = -1, change = -1, places = -1, above = -1, old_text = -1, new_text = -1;
  std::size_t fields = 0;
};

// The fields of `line` into `fields`, whose storage is reused line by line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

}  // namespace

const char kChangeListColumns[] = "Count\tChange\tPlaces\tLevel above\tOld text\tNew text";

int PlaceGroupOf(paf::RecordKind kind, int slot) {
  const SlotPlace place = PlaceOfSlot(kind, slot);
  if (place.level == 0) return kNameSlots;
  int events = 3;  // marriage
  if (kind == paf::kIndividual) {
    events = place.event == paf::kChristening ? 1 : place.event == paf::kBurial ? 2 : 0;
  }
  return events * 4 + place.level - 1;
}

int PlaceGroupLevel(int group) { return group >= 0 && group < kPlaceGroups ? group % 4 + 1 : 0; }

std::string PlaceGroupName(int group) {
  if (group == kEveryPlace) return "every place";
  if (group < 0 || group >= kPlaceGroups) return "name";
  return std::string(kGroupEvents[group / 4]) + " level " + std::to_string(group % 4 + 1);
}

int SlotAbove(paf::RecordKind kind, int slot) {
  const int level = PlaceOfSlot(kind, slot).level;
  if (level == 0) return 0;
  return level == 4 ? slot - 1 : slot + 1;
}

std::string ChangeListText(const std::vector<ListedChange>& changes) {
  std::string text = kChangeListColumns;
  text += '\n';
  for (const ListedChange& change : changes) {
    text += std::to_string(change.count);
    text += change.usa ? "\tUSA\t" : "\ttext\t";
    text += PlaceGroupName(change.group);
    // Every byte has a glyph of its own, so a tab or a line end in a text
    // cannot split a line or a field.
    for (const std::string* field : {&change.above, &change.old_text, &change.new_text}) {
      text += '\t';
      platform::AppendCp437Glyphs(*field, /*utf8=*/true, text);
    }
    text += '\n';
  }
  return text;
}

void ChangeCollector::AddPlace(int group, std::string_view above, std::string_view old_text,
                               std::string_view new_text, uint64_t count) {
  texts_[{group, std::string(old_text)}][std::string(above)][std::string(new_text)] += count;
}

void ChangeCollector::AddLevelFour(int group, std::string_view above, std::string_view old_text,
                                   const std::optional<std::string>& usa, uint64_t count) {
  usa_[{group, std::string(old_text)}][std::string(above)][usa] += count;
}

void ChangeCollector::AddName(std::string_view old_text, std::string_view new_text,
                              uint64_t count) {
  AddPlace(kNameSlots, "", old_text, new_text, count);
}

std::vector<ListedChange> ChangeCollector::Changes() const {
  std::vector<ListedChange> changes;
  for (const bool usa : {false, true}) {
    for (const auto& [place, by_above] : usa ? usa_ : texts_) {
      // Not a structured binding: clang 14 cannot capture one in a lambda.
      const int group = place.first;
      const std::string& old_text = place.second;
      // A level four set to "USA" that held it already changes nothing.
      auto changed = [&](const std::optional<std::string>& outcome) {
        return outcome.has_value() && *outcome != old_text;
      };
      // One outcome wherever the old text stands needs no level above.
      std::optional<std::string> first = by_above.begin()->second.begin()->first;
      uint64_t total = 0;
      bool one_outcome = true;
      for (const auto& [above, outcomes] : by_above) {
        for (const auto& [outcome, count] : outcomes) {
          one_outcome = one_outcome && outcome == first;
          total += count;
        }
      }
      if (one_outcome) {
        if (changed(first)) changes.push_back({total, usa, group, "", old_text, *first});
        continue;
      }
      for (const auto& [above, outcomes] : by_above) {
        // Slots that changed more than one way under one level above (only
        // bytes behind the first character 0 of a record tell them apart)
        // get the line of the most of them.
        const std::pair<const std::optional<std::string>, uint64_t>* most = nullptr;
        for (const auto& entry : outcomes) {
          if (changed(entry.first) && (most == nullptr || entry.second > most->second)) {
            most = &entry;
          }
        }
        if (most != nullptr) {
          changes.push_back({most->second, usa, group, above, old_text, *most->first});
        }
      }
    }
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ListedChange& a, const ListedChange& b) {
                     if (a.usa != b.usa) return !a.usa;
                     if (a.count != b.count) return a.count > b.count;
                     return std::make_tuple(PlaceGroupName(a.group), std::cref(a.old_text),
                                            std::cref(a.above), std::cref(a.new_text)) <
                            std::make_tuple(PlaceGroupName(b.group), std::cref(b.old_text),
                                            std::cref(b.above), std::cref(b.new_text));
                   });
  return changes;
}

uint32_t ChangeRules::Find(ChangeKind kind, int group, std::string_view old_text,
                           std::string_view above_text) const {
  const std::vector<uint32_t>* rules = RulesOf(old_text);
  return rules == nullptr ? kNone : FindAmong(*rules, kind, group, above_text);
}

const std::vector<uint32_t>* ChangeRules::RulesOf(std::string_view old_text) const {
  const auto found = by_old_text_.find(old_text);
  return found == by_old_text_.end() ? nullptr : &found->second;
}

uint32_t ChangeRules::FindAmong(const std::vector<uint32_t>& rules, ChangeKind kind, int group,
                                std::string_view above_text) const {
  // The line that says most of where it holds: its own group before every
  // place, and in each the level above before none.
  uint32_t best = kNone;
  int best_rank = 0;
  for (uint32_t id : rules) {
    const Rule& rule = rules_[id];
    if (rule.kind != kind || (rule.group != group && rule.group != kEveryPlace)) continue;
    if (rule.has_above && rule.above != above_text) continue;
    const int rank = (rule.group == group ? 2 : 0) + (rule.has_above ? 1 : 0);
    if (rank >= best_rank) best = id, best_rank = rank;
  }
  return best;
}

// Reads a list line by line into rules, and notes each fault by its line.
struct ChangeListJudge {
  JudgedChangeList judged;
  Columns columns;
  std::size_t faults = 0;
  // The fields of the line in hand.
  std::vector<std::string_view> fields_;

  void Reserve(std::size_t lines) {
    judged.rules.rules_.reserve(lines);
    judged.rules.by_old_text_.reserve(lines);
  }

  void Refuse(int line, const std::string& what) {
    if (++faults <= kMaxRefusals) {
      judged.refusals.push_back("line " + std::to_string(line) + ": " + what);
    }
  }

  bool ReadHeader(std::string_view line) {
    std::vector<std::string_view> names;
    SplitFields(line, names);
    columns.fields = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string name = FoldedWords(names[i]);
      int* column = name == "count"         ? &columns.count
                    : name == "change"      ? &columns.change
                    : name == "places"      ? &columns.places
                    : name == "level above" ? &columns.above
                    : name == "old text"    ? &columns.old_text
                    : name == "new text"    ? &columns.new_text
                                            : nullptr;
      if (column == nullptr) {
        Refuse(1, "the header names a column \"" + std::string(names[i]) +
                      "\"; a change list has the columns Count, Change, Places, Level above, "
                      "Old text and New text");
        return false;
      }
      if (*column >= 0) {
        Refuse(1, "the header names the column " + std::string(TrimBlanks(names[i])) + " twice");
        return false;
      }
      *column = static_cast<int>(i);
    }
    if (columns.places < 0 || columns.old_text < 0 || columns.new_text < 0) {
      Refuse(1,
             "the header needs the columns Places, Old text and New text (the first line of a "
             "change list names its columns)");
      return false;
    }
    return true;
  }

  // The text of column `name` as code page 437 bytes, its trailing blanks
  // left out (a name record cannot tell them from its padding).
  std::optional<std::string> Text(int line, std::string_view field, const char* name,
                                  std::size_t max_size) {
    std::string bytes;
    for (std::size_t at = 0; at < field.size();) {
      const std::size_t start = at;
      const char32_t code_point = *NextCodePoint(field, at);
      const int byte = platform::Cp437ByteOfGlyph(code_point);
      if (byte < 0) {
        const bool shown =
            code_point >= 0x20 && code_point != 0x7F && !(code_point >= 0x80 && code_point < 0xA0);
        Refuse(line, std::string("the ") + name + " holds " +
                         (shown ? "\"" + std::string(field.substr(start, at - start)) + "\" (" +
                                      CodePointName(code_point) + ")"
                                : CodePointName(code_point)) +
                         ", a character that a name record cannot hold (code page 437 lacks it)");
        return std::nullopt;
      }
      bytes.push_back(static_cast<char>(byte));
    }
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    if (bytes.size() > max_size) {
      Refuse(line, std::string("the ") + name + " \"" + std::string(TrimBlanks(field)) + "\" has " +
                       std::to_string(bytes.size()) + " characters; " +
                       (max_size == kMaxNewText
                            ? "a name record holds 16"
                            : "a text of NAME2.DAT has at most 17, and a name record holds 16"));
      return std::nullopt;
    }
    return bytes;
  }

  void ReadLine(int line, std::string_view text) {
    std::vector<std::string_view>& fields = fields_;
    SplitFields(text, fields);
    if (std::all_of(fields.begin(), fields.end(),
                    [](std::string_view field) { return TrimBlanks(field).empty(); })) {
      return;  // an empty line, or a spreadsheet's empty row
    }
    if (fields.size() != columns.fields) {
      Refuse(line, "has " + std::to_string(fields.size()) +
                       " fields split by tabs; the header has " + std::to_string(columns.fields));
      return;
    }
    if (columns.count >= 0) {
      const std::string_view count = TrimBlanks(fields[columns.count]);
      if (!std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Refuse(line, "the count \"" + std::string(count) + "\" is not a number");
        return;
      }
    }
    bool usa = false;
    if (columns.change >= 0) {
      const std::string change = FoldedWords(fields[columns.change]);
      if (change == "usa") {
        usa = true;
      } else if (!change.empty() && change != "text") {
        Refuse(line, "the change \"" + std::string(TrimBlanks(fields[columns.change])) +
                         "\" is neither text nor USA");
        return;
      }
    }
    const int group = GroupNamed(FoldedWords(fields[columns.places]));
    if (group < 0) {
      Refuse(line, "the places \"" + std::string(TrimBlanks(fields[columns.places])) +
                       "\" name no group: birth/death, christening, burial or marriage "
                       "followed by level 1 to 4, or every place");
      return;
    }
    const std::optional<std::string> old_text =
        Text(line, fields[columns.old_text], "old text", kMaxOldText);
    if (!old_text) return;
    const std::optional<std::string> new_text =
        Text(line, fields[columns.new_text], "new text", kMaxNewText);
    if (!new_text) return;
    std::optional<std::string> above = std::string();
    if (columns.above >= 0) above = Text(line, fields[columns.above], "level above", kMaxOldText);
    if (!above) return;

    if (group == kNameSlots) {
      judged.rules.name_lines_.push_back(line);
      return;
    }
    ChangeKind kind = ChangeKind::kText;
    if (usa) {
      if (PlaceGroupLevel(group) != 4) {
        Refuse(line, "a USA line names a level four, not " + PlaceGroupName(group));
        return;
      }
      if (*new_text == "USA") {
        kind = ChangeKind::kUsaSet;
      } else if (new_text->empty()) {
        kind = ChangeKind::kUsaClear;
      } else {
        Refuse(line, "a USA line's new text is USA or empty, not \"" +
                         std::string(TrimBlanks(fields[columns.new_text])) + "\"");
        return;
      }
    }
    AddRule(line, kind, group, *above, *old_text, *new_text);
  }

  void AddRule(int line, ChangeKind kind, int group, const std::string& above,
               const std::string& old_text, const std::string& new_text) {
    ChangeRules& rules = judged.rules;
    const bool has_above = !above.empty();
    std::vector<uint32_t>& same_old_text = rules.by_old_text_[old_text];
    // A line said again holds as it did; said otherwise, it is refused.
    for (uint32_t id : same_old_text) {
      ChangeRules::Rule& rule = rules.rules_[id];
      if (rule.kind != kind || rule.group != group || rule.has_above != has_above ||
          rule.above != above) {
        continue;
      }
      if (rule.new_text != new_text) {
        Refuse(line, "gives " + Quoted(old_text) + " in " + PlaceGroupName(group) +
                         (has_above ? " under " + Quoted(above) : std::string()) +
                         " the new text " + Quoted(new_text) + ", but line " +
                         std::to_string(rule.lines.front()) + " gives it " + Quoted(rule.new_text));
      } else {
        rule.lines.push_back(line);
      }
      return;
    }
    same_old_text.push_back(static_cast<uint32_t>(rules.rules_.size()));
    rules.rules_.push_back({kind, group, has_above, above, old_text, new_text, {line}});
  }
};

JudgedChangeList JudgeChangeList(std::string_view text) {
  ChangeListJudge judge;
  judge.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  // A spreadsheet may write a byte order mark first.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 0;
  bool header = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    ++line;
    if (!IsUtf8(content)) {
      judge.Refuse(line, "is not UTF-8 text");
      if (!header) break;
      continue;
    }
    if (!header) {
      if (!judge.ReadHeader(content)) break;
      header = true;
      continue;
    }
    judge.ReadLine(line, content);
  }
  if (line == 0) judge.Refuse(1, "the list is empty: it needs at least its header line");
  if (judge.faults > kMaxRefusals) {
    judge.judged.refusals.push_back("and " + std::to_string(judge.faults - kMaxRefusals) +
                                    " more lines refused");
  }
  if (!judge.judged.refusals.empty()) judge.judged.rules = ChangeRules();
  return std::move(judge.judged);
}

}  // namespace torvel
