// The whole rebuild of NAME2.DAT on arbitrary PAF files and choices: it
// either leaves a sound database or fails with the three files untouched;
// its preview's list, applied, makes the same changes, and a random change
// list makes its own changes and leaves the rest to the choices;
// and with one file operation made to fail, it leaves the old database, the
// new one, or the old NAME2.DAT beside the complete name2.tmp. A preview
// first changes nothing, fails as the rebuild fails, and otherwise gives
// its figure and lists as many changed slots as it changes. With a
// crafted marker, crafted new files and a crafted backup set, the start of
// TORVEL changes nothing outside the data directory and nothing at all in a
// directory it calls foreign, and otherwise leaves each PAF file old or new
// and every set it must leave.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/data_directory.h"
#include "fuzz/database_input.h"
#include "paf/backup_sets.h"
#include "paf/check.h"
#include "paf/coding.h"
#include "paf/commit.h"
#include "paf/letters.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/record_walk.h"
#include "paf/records.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/screen_model.h"
#include "platform/testing.h"
#include "testsupport/crafted_files.h"
#include "testsupport/database.h"
#include "torvel/apply.h"
#include "torvel/change_list.h"
#include "torvel/dispatch.h"
#include "torvel/driver.h"

namespace fuzzing {
namespace {

constexpr const char* kIndividualFile = "INDIV2.DAT";
constexpr const char* kMarriageFile = "MARR2.DAT";
constexpr const char* kNameFile = "NAME2.DAT";
constexpr const char* kNewNameFile = "name2.tmp";

using testsupport::NameRecordAt;

// The order of the name tree, worked out here on its own: the letters a to
// z folded to capitals, every byte compared unsigned, all 17 positions.
int ExpectedOrder(const paf::NameKey& a, const paf::NameKey& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (paf::FoldLetter(a[i]) != paf::FoldLetter(b[i])) {
      return paf::FoldLetter(a[i]) < paf::FoldLetter(b[i]) ? -1 : 1;
    }
  }
  return 0;
}

uint16_t Link(const paf::NameRecord& record, std::size_t offset) {
  return paf::DecodeFixed16(record.data() + offset);
}

void CheckUntouched(const DirectoryFiles& before, const DirectoryFiles& after) {
  DirectoryFiles expected = before;
  // A stale name2.tmp is replaced when the rebuild gets as far as creating
  // its own, which a failure then removes.
  if (!after.count(kNewNameFile)) expected.erase(kNewNameFile);
  if (after != expected) Violation("a failed rebuild changed the data directory");
}

// The new name file: header, root and a binary search tree that reaches
// every text record exactly once. Returns its record count.
uint32_t CheckNameTree(const std::string& names, bool usa_record) {
  if (names.size() % paf::kNameRecordSize != 0) Violation("NAME2.DAT holds a cut-off record");
  const uint32_t count = static_cast<uint32_t>(names.size() / paf::kNameRecordSize);
  if (count < (usa_record ? 3u : 2u)) Violation("NAME2.DAT lacks its first records");
  if (NameRecordAt(names, 0) != paf::NameFileHeader(count)) Violation("wrong header");
  const paf::NameRecord root = NameRecordAt(names, 1);
  if (paf::RecordKey(root) != paf::StoredKey("NAME")) Violation("record 1 is not NAME");
  if (usa_record && (paf::RecordKey(NameRecordAt(names, 2)) != paf::StoredKey("USA") ||
                     Link(root, paf::kRightLinkOffset) != paf::kUsaRecord)) {
    Violation("record 2 is not USA right of the root");
  }

  // In-order walk from the root: each record met once, keys strictly rising.
  std::vector<bool> met(count, false);
  std::vector<uint32_t> path;
  uint32_t node = 1;
  uint32_t visited = 0;
  bool have_previous = false;
  paf::NameKey previous{};
  auto descend = [&](uint32_t from) {
    for (uint32_t n = from; n != 0;) {
      if (n >= count || met[n]) Violation("a tree link leads outside the tree or back into it");
      met[n] = true;
      path.push_back(n);
      n = Link(NameRecordAt(names, n), paf::kLeftLinkOffset);
    }
  };
  descend(node);
  while (!path.empty()) {
    node = path.back();
    path.pop_back();
    const paf::NameRecord record = NameRecordAt(names, node);
    if (record[paf::kTextEndOffset] != 0) Violation("a text record lacks its closing 0");
    const paf::NameKey key = paf::RecordKey(record);
    if (have_previous &&
        (paf::CompareNames(previous, key) >= 0 || ExpectedOrder(previous, key) >= 0)) {
      Violation("the tree is out of order");
    }
    previous = key;
    have_previous = true;
    ++visited;
    descend(Link(record, paf::kRightLinkOffset));
  }
  if (visited != count - 1) Violation("a text record is not in the tree");
  return count;
}

bool IsLevelFourSlot(paf::RecordKind kind, int slot) {
  if (kind == paf::kMarriage) return slot == 4;
  return slot == 9 || slot == 13 || slot == 17 || slot == 21;
}

bool IsPlaceSlot(paf::RecordKind kind, int slot) {
  return kind == paf::kMarriage ? slot <= 4 : slot >= 6 && slot <= 21;
}

struct NameFiles {
  const std::string& old_names;
  const std::string& new_names;
  uint32_t count;
  std::vector<bool>& referenced;
};

// The records of one PAF file after a rebuild.
void CheckRecords(paf::RecordKind kind, const std::string& old_file, const std::string& new_file,
                  const torvel::EditChoices& choices, const NameFiles& names) {
  if (old_file.size() != new_file.size()) Violation("a record file changed its size");
  const std::size_t size = paf::RecordSize(kind);
  if (old_file.compare(0, size, new_file, 0, size) != 0) Violation("record 0 changed");
  const bool blank_choices = choices.CountyTermChoice == ' ' && choices.StateFormChoice == ' ' &&
                             choices.UsaLevelFourChoice == ' ';
  paf::ForEachRecord(old_file, kind, [&](uint32_t n, const uint8_t* before) {
    const std::size_t start = n * size;
    const uint8_t* after = reinterpret_cast<const uint8_t*>(new_file.data() + start);
    if (paf::IsDeletedRecord(kind, before)) {
      if (old_file.compare(start, size, new_file, start, size) != 0) {
        Violation("a deleted record changed");
      }
      return;
    }
    std::vector<bool> slot_byte(size, false);
    for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
      const paf::SlotPointer was = paf::GetSlotPointer(kind, before, slot);
      const paf::NamePointer now = paf::GetSlotPointer(kind, after, slot).pointer;
      slot_byte[was.offsets.low] = slot_byte[was.offsets.high] = true;
      if (now >= names.count) Violation("a slot points beyond the new NAME2.DAT");
      if (was.pointer == 0 && now != 0 &&
          !(IsLevelFourSlot(kind, slot) && choices.UsaLevelFourChoice == '5' &&
            now == paf::kUsaRecord)) {
        Violation("an empty slot got a text");
      }
      if (was.pointer != 0 && now == 0 &&
          !(IsLevelFourSlot(kind, slot) && choices.UsaLevelFourChoice == '6')) {
        Violation("a slot lost its text");
      }
      names.referenced[now] = true;
      // Texts that no edit touches come over as they were, up to the case
      // of the copy stored first.
      if (was.pointer != 0 && (blank_choices || !IsPlaceSlot(kind, slot))) {
        paf::PlaceText old_text = paf::PlaceTextOf(NameRecordAt(names.old_names, was.pointer));
        if (paf::CompareNames(paf::StoredKey(old_text),
                              paf::RecordKey(NameRecordAt(names.new_names, now))) != 0) {
          Violation("a slot's text changed without an edit");
        }
      }
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (!slot_byte[i] && before[i] != after[i]) Violation("a byte outside the slots changed");
    }
  });
}

void CheckRebuilt(const DatabaseInput& input, const DirectoryFiles& before,
                  const DirectoryFiles& after) {
  if (after.size() != 3 || !after.count(kIndividualFile) || !after.count(kMarriageFile) ||
      !after.count(kNameFile)) {
    Violation("the directory does not hold exactly the three PAF files");
  }
  const std::string& new_names = after.at(kNameFile);
  // pafcheck's word on the database holds: a rebuild that went through had
  // nothing that stops one, and repaired all it says a rebuild repairs.
  const paf::CheckResult old_check = paf::CheckDatabase(
      {before.at(kIndividualFile), before.at(kMarriageFile), before.at(kNameFile)});
  const paf::CheckResult new_check =
      paf::CheckDatabase({after.at(kIndividualFile), after.at(kMarriageFile), new_names},
                         {.usa_record = input.choices.UsaLevelFourChoice == '5'});
  if (old_check.stops_rebuild != 0) {
    Violation("a rebuild went through a problem that stops one: " +
              paf::DescribeProblem(old_check.problems[0]));
  }
  if (new_check.rebuild_repairs != 0 || new_check.stops_rebuild != 0) {
    Violation("pafcheck finds a problem after a rebuild: " +
              paf::DescribeProblem(new_check.problems[0]));
  }
  const uint32_t count = CheckNameTree(new_names, input.choices.UsaLevelFourChoice == '5');
  std::vector<bool> referenced(count, false);
  const NameFiles names{before.at(kNameFile), new_names, count, referenced};
  CheckRecords(paf::kIndividual, before.at(kIndividualFile), after.at(kIndividualFile),
               input.choices, names);
  CheckRecords(paf::kMarriage, before.at(kMarriageFile), after.at(kMarriageFile), input.choices,
               names);
  // The USA options store a level-four text and then overwrite its slot, so
  // only without them is every text some live slot's.
  if (input.choices.UsaLevelFourChoice == ' ') {
    for (uint32_t n = 2; n < count; ++n) {
      if (!referenced[n]) Violation("the new NAME2.DAT holds a text that nothing points to");
    }
  }
}

struct Outcome {
  bool completed;
  bool unchanged;  // ran through, but said that the files are unchanged
  DirectoryFiles after;
  std::string failure;  // the run-time error report of a rebuild that failed
  int error = 0;        // and its number
};

Outcome Rebuild(const DatabaseInput& input, platform::FileSystem& files,
                const torvel::AppliedList* list = nullptr,
                const torvel::EditChoices* choices = nullptr) {
  torvel::TorvelRun run;
  run.DataPath = DataDirectory().DosPath();
  run.choices = choices != nullptr ? *choices : input.choices;
  run.applied_list = list;
  platform::ScreenModel console;
  bool completed = false;
  std::string failure;
  int number = 0;
  try {
    torvel::RebuildNameFile(run, console, files);
    completed = true;
  } catch (const platform::Failure& error) {
    // The caller checks what a failure left behind.
    failure = error.what();
    number = error.error().number;
  }
  return {completed, run.exit_status != 0, ReadDirectory(), failure, number};
}

// Where a preview writes its list: outside the data directory.
const platform::ScopedTempDir& ListDirectory() {
  static const platform::ScopedTempDir dir;
  return dir;
}

struct Preview {
  bool completed;
  std::string failure;
  std::string figure_row;  // the row of the screen that gives the figure
  std::string list;
};

Preview RunPreview(const DatabaseInput& input) {
  torvel::TorvelRun run;
  run.DataPath = DataDirectory().DosPath();
  run.choices = input.choices;
  run.preview_file = ListDirectory().path() + "changes.tsv";
  platform::ScreenModel console;
  Preview preview{false, "", "", ""};
  try {
    torvel::RebuildNameFile(run, console, platform::HostFileSystem());
    preview.completed = true;
  } catch (const platform::Failure& error) {
    preview.failure = error.what();
  }
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (console.TrimmedRow(row).find("  records ") != std::string::npos) {
      preview.figure_row = console.TrimmedRow(row);
    }
  }
  preview.list = platform::ReadHostFile(run.preview_file);
  platform::WriteHostFile(run.preview_file, "");
  return preview;
}

// Slots of live records whose text the rebuild changed.
uint64_t ChangedSlots(paf::RecordKind kind, const std::string& old_file,
                      const std::string& new_file, const std::string& old_names,
                      const std::string& new_names) {
  auto text_of = [](const std::string& names, paf::NamePointer pointer) {
    if (pointer == 0) return std::string();
    const paf::PlaceText text = paf::PlaceTextOf(NameRecordAt(names, pointer));
    return text.substr(0, text.find('\0'));
  };
  const std::size_t size = paf::RecordSize(kind);
  const int slots = kind == paf::kIndividual ? paf::kIndividualSlots : paf::kMarriageSlots;
  uint64_t changed = 0;
  for (std::size_t start = size; start + size <= old_file.size(); start += size) {
    const uint8_t* before = reinterpret_cast<const uint8_t*>(old_file.data() + start);
    const uint8_t* after = reinterpret_cast<const uint8_t*>(new_file.data() + start);
    if (paf::IsDeletedRecord(kind, before)) continue;
    for (int slot = 1; slot <= slots; ++slot) {
      changed += text_of(old_names, paf::GetSlotPointer(kind, before, slot).pointer) !=
                 text_of(new_names, paf::GetSlotPointer(kind, after, slot).pointer);
    }
  }
  return changed;
}

void CheckPreview(const DatabaseInput& input, const DirectoryFiles& before, const Preview& preview,
                  const Outcome& clean) {
  if (preview.completed != clean.completed || preview.failure != clean.failure) {
    Violation("the preview ended otherwise than the rebuild: \"" + preview.failure + "\" and \"" +
              clean.failure + "\"");
  }
  if (!clean.completed) return;
  const int64_t old_size = static_cast<int64_t>(before.at(kNameFile).size() / paf::kNameRecordSize);
  const int64_t new_size =
      static_cast<int64_t>(clean.after.at(kNameFile).size() / paf::kNameRecordSize);
  const int64_t difference = old_size - new_size;
  char figure[96];
  std::snprintf(figure, sizeof figure,
                "          You would %s %4lld  records %s your NAME2.DAT file.",
                difference >= 1 ? "delete" : "add",
                static_cast<long long>(difference >= 1 ? difference : -difference),
                difference >= 1 ? "from" : "to");
  if (preview.figure_row != figure) Violation("the preview's figure is not the rebuild's");
  // The counts of the list add up to the slots that the rebuild changed.
  uint64_t listed = 0;
  std::size_t line_start = preview.list.find('\n');
  if (line_start == std::string::npos) Violation("the preview's list has no header line");
  for (++line_start; line_start < preview.list.size();) {
    listed += std::strtoull(preview.list.c_str() + line_start, nullptr, 10);
    const std::size_t end = preview.list.find('\n', line_start);
    if (end == std::string::npos) Violation("the preview's list ends inside a line");
    line_start = end + 1;
  }
  const uint64_t changed =
      ChangedSlots(paf::kIndividual, before.at(kIndividualFile), clean.after.at(kIndividualFile),
                   before.at(kNameFile), clean.after.at(kNameFile)) +
      ChangedSlots(paf::kMarriage, before.at(kMarriageFile), clean.after.at(kMarriageFile),
                   before.at(kNameFile), clean.after.at(kNameFile));
  // A level four that option 5 sets to "USA" after option 3 or 4 changed
  // its text is listed twice: as its text's change, which the new name file
  // keeps, and as USA's.
  const torvel::EditChoices& c = input.choices;
  const bool level_fours_twice = c.UsaLevelFourChoice == '5' && c.StateFormChoice != ' ' &&
                                 (c.StateLevelBirthDeath == '4' || c.StateLevelChristening == '4' ||
                                  c.StateLevelBurial == '4');
  if (level_fours_twice ? listed < changed : listed != changed) {
    Violation("the preview lists another number of changed slots");
  }
}

std::string TextProperOf(const std::string& names, paf::NamePointer pointer) {
  if (pointer == 0) return std::string();
  const paf::PlaceText text = paf::PlaceTextOf(NameRecordAt(names, pointer));
  return text.substr(0, text.find('\0'));
}

bool SameButForCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return paf::FoldLetter(static_cast<unsigned char>(x)) ==
                  paf::FoldLetter(static_cast<unsigned char>(y));
         });
}

// Whether applying a preview's list makes exactly the changes of its
// rebuild. So it does unless a record holds bytes that a text of the list
// cannot show: bytes behind the first character 0 of its text, or blanks
// at the end of the 16 characters that the new name file keeps of a text
// of 17; or unless one old text of a group changed under an empty level
// above as well as otherwise elsewhere, which a line cannot say.
bool ListIsExact(const std::string& names, const torvel::ChangeRules& rules) {
  for (std::size_t n = 1; n * paf::kNameRecordSize + paf::kNameRecordSize <= names.size(); ++n) {
    const paf::PlaceText text = paf::PlaceTextOf(NameRecordAt(names, static_cast<uint32_t>(n)));
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos && text.find_first_not_of('\0', zero) != std::string::npos) {
      return false;
    }
    if (zero == std::string::npos && text[paf::kStoredTextSize - 1] == ' ') return false;
  }
  std::map<std::tuple<torvel::ChangeKind, int, std::string>, int> aboves;  // bit 0 empty, 1 not
  for (const torvel::ChangeRules::Rule& rule : rules.rules()) {
    aboves[{rule.kind, rule.group, rule.old_text}] |= rule.has_above ? 2 : 1;
  }
  return std::none_of(aboves.begin(), aboves.end(), [](const auto& e) { return e.second == 3; });
}

// A change list made of the input's own texts: lines of every kind, group
// and level above, whose old and new texts are texts of its name file (or
// empty, or one letter longer); now and then a byte of it is flipped, which
// the judge may refuse.
std::string RandomChangeList(const DatabaseInput& input, const uint8_t* data, std::size_t size) {
  uint64_t state = 0x9E3779B97F4A7C15;
  for (std::size_t i = 0; i < size; ++i) state = (state ^ data[i]) * 0x100000001B3;
  auto next = [&state](uint64_t range) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return range == 0 ? 0 : state % range;
  };
  const auto records = static_cast<uint32_t>(input.names.size() / paf::kNameRecordSize);
  auto some_text = [&]() -> std::string {
    if (records < 2 || next(6) == 0) return "";
    return TextProperOf(input.names, static_cast<paf::NamePointer>(1 + next(records - 1)));
  };
  std::vector<torvel::ListedChange> lines;
  for (uint64_t n = next(9); n > 0; --n) {
    torvel::ListedChange line;
    line.count = next(5);
    line.group = static_cast<int>(next(torvel::kEveryPlace + 1));
    line.usa = torvel::PlaceGroupLevel(line.group) == 4 && next(3) == 0;
    if (next(2) == 0) line.above = some_text();
    line.old_text = some_text();
    if (line.usa) {
      line.new_text = next(2) == 0 ? "USA" : "";
    } else {
      line.new_text = next(5) == 0 ? "" : next(3) == 0 ? line.old_text + "x" : some_text();
      if (line.new_text.size() > paf::kStoredTextSize) line.new_text.resize(paf::kStoredTextSize);
    }
    lines.push_back(line);
  }
  std::string text = torvel::ChangeListText(lines);
  if (next(8) == 0) text[next(text.size())] ^= static_cast<char>(1 + next(255));
  return text;
}

// A rebuild with `list` made its lines' changes, and the choices' changes
// everywhere else, as `plain`, the rebuild with the same choices and no
// list, made them: slot by slot in every live record, but for level fours
// under the USA option, which lines and new texts mark in their own way.
void CheckListed(const DatabaseInput& input, const torvel::ChangeRules& rules,
                 const DirectoryFiles& plain, const DirectoryFiles& listed) {
  const paf::CheckResult check = paf::CheckDatabase(
      {listed.at(kIndividualFile), listed.at(kMarriageFile), listed.at(kNameFile)},
      {.usa_record = input.choices.UsaLevelFourChoice == '5'});
  // What a rebuild leaves as it is (a file with no whole record) aside.
  if (check.rebuild_repairs != 0 || check.stops_rebuild != 0) {
    Violation("pafcheck finds a problem after a rebuild with a change list: " +
              paf::DescribeProblem(check.problems[0]));
  }
  CheckNameTree(listed.at(kNameFile), input.choices.UsaLevelFourChoice == '5');
  const bool usa_option = input.choices.UsaLevelFourChoice != ' ';
  for (const paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
    const std::string& file = kind == paf::kIndividual ? kIndividualFile : kMarriageFile;
    const std::string& old_file = kind == paf::kIndividual ? input.individuals : input.marriages;
    const std::size_t size = paf::RecordSize(kind);
    paf::ForEachRecord(old_file, kind, [&](uint32_t n, const uint8_t* before) {
      if (paf::IsDeletedRecord(kind, before)) return;
      auto pointer_in = [&](const std::string& records, int slot) {
        return paf::GetSlotPointer(
                   kind, reinterpret_cast<const uint8_t*>(records.data()) + n * size, slot)
            .pointer;
      };
      for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
        const int group = torvel::PlaceGroupOf(kind, slot);
        const std::string now =
            TextProperOf(listed.at(kNameFile), pointer_in(listed.at(file), slot));
        std::string expected = TextProperOf(plain.at(kNameFile), pointer_in(plain.at(file), slot));
        if (group != torvel::kNameSlots) {
          if (usa_option && torvel::PlaceGroupLevel(group) == 4) continue;
          const paf::NamePointer old_pointer = paf::GetSlotPointer(kind, before, slot).pointer;
          bool has_place = false;
          for (int other = 1; other <= paf::SlotCount(kind); ++other) {
            if (torvel::PlaceGroupOf(kind, other) != torvel::kNameSlots &&
                torvel::PlaceOfSlot(kind, other).event == torvel::PlaceOfSlot(kind, slot).event &&
                paf::GetSlotPointer(kind, before, other).pointer != 0) {
              has_place = true;
            }
          }
          if (old_pointer != 0 || has_place) {
            const uint32_t rule = rules.Find(
                torvel::ChangeKind::kText, group, TextProperOf(input.names, old_pointer),
                TextProperOf(
                    input.names,
                    paf::GetSlotPointer(kind, before, torvel::SlotAbove(kind, slot)).pointer));
            if (rule != torvel::ChangeRules::kNone) expected = rules.rule(rule).new_text;
          }
        }
        if (!SameButForCase(now, expected)) {
          Violation("a slot's text is not what the change list or the choices give it");
        }
      }
    });
  }
}

// A fault leaves, once the next start has done its part, the files as they
// were or the whole rebuild done.
void CheckAfterFault(const DirectoryFiles& before, const Outcome& clean, const Outcome& faulted) {
  // The next start of TORVEL completes or undoes whatever the fault left;
  // it removes a stale name2.tmp as well.
  paf::RecoverUnfinishedRebuild(platform::HostFileSystem(), DataDirectory().DosPath());
  const DirectoryFiles after = ReadDirectory();
  DirectoryFiles old_files = before;
  old_files.erase(kNewNameFile);
  if (faulted.completed && !faulted.unchanged) {
    if (!clean.completed) Violation("a fault made a failing rebuild succeed");
    if (after != clean.after)
      Violation("a fault changed the outcome of a rebuild that ran through");
    return;
  }
  if (!clean.completed || faulted.unchanged) {
    if (after != old_files) Violation("a failed rebuild changed the data directory");
    return;
  }
  if (after != old_files && after != clean.after) {
    Violation("after a fault and the next start, the database is neither the old nor the new one");
  }
}

// A crafted data directory: a torvel.commit, new files and a backup set
// made from the input as an attacker would make them, and a folder
// outside the data directory that links point into. When bit 5 of control
// byte 4 is set, the last kCraftBytes bytes of the input (or all there are
// past the control bytes) describe them:
//
//   byte 0  the marker: 0 none, 1 the rest as raw bytes, 2 lines made from
//           the rest with a check that holds, 3 a link to a file outside,
//           4 a directory, 5 a FIFO
//   byte 1  two bits for each of name2.tmp, indiv2.tmp, marr2.tmp, name2.und
//   byte 2  two bits for each of indiv2.und, marr2.und: none, a copy of the
//           PAF file it replaces, the same with a byte changed, a link outside
//   byte 3  the backup set: 0 none, 1 whole, 2 without rebuild.txt, 3 a link
//           to PAF files outside, 4 whole with a file that links outside,
//           5 whole with rebuild.txt a FIFO; bit 3 a name of an older set
//   then    with marker 2: a line for each byte (byte % 8): UNDO or SET the
//           set, a rename with the record of its new file, of its PAF file,
//           or a wrong one, one of a file outside, TEXT with the rest, raw
//           bytes, and the end
const platform::ScopedTempDir& OutsideDirectory() {
  static const platform::ScopedTempDir dir;
  return dir;
}

// Makes the crafted directory of `craft` over the database in the data
// directory; the entries outside are made anew.
void MakeCraftedDirectory(const std::string& craft) {
  namespace fs = std::filesystem;
  const std::string data = DataDirectory().path();
  const std::string outside = OutsideDirectory().path();
  for (const auto& entry : fs::directory_iterator(outside)) fs::remove_all(entry.path());
  platform::WriteHostFile(outside + "v", "outside");
  fs::create_directories(outside + "paf");
  for (const char* name : {kIndividualFile, kMarriageFile, kNameFile}) {
    platform::WriteHostFile(outside + "paf/" + name, std::string("outside ") + name);
  }
  auto byte = [&craft](std::size_t i) {
    return i < craft.size() ? static_cast<uint8_t>(craft[i]) : uint8_t{0};
  };
  const char* finals[] = {kNameFile, kIndividualFile, kMarriageFile};
  const char* lower[] = {"name2", "indiv2", "marr2"};
  // The new files.
  for (int i = 0; i < 6; ++i) {
    const int kind = (i < 4 ? byte(1) >> (2 * i) : byte(2) >> (2 * (i - 4))) & 3;
    const std::string name = data + lower[i % 3] + (i < 3 ? ".tmp" : ".und");
    fs::remove_all(name);
    if (kind == 0) continue;
    if (kind == 3) {
      fs::create_symlink(outside + "v", name);
      continue;
    }
    std::string bytes = platform::ReadHostFile(data + finals[i % 3]);
    if (kind == 2) bytes += 'x';
    platform::WriteHostFile(name, bytes);
  }
  // The set.
  const std::string set = (byte(3) & 8) ? "20240101-000000" : "20240101-000000Z-1";
  const std::string folder = data + "torvel-backup/" + set;
  const int set_kind = byte(3) & 7;
  if (set_kind != 0) fs::create_directories(data + "torvel-backup");
  if (set_kind == 3) {
    fs::create_symlink(outside + "paf", folder);
  } else if (set_kind != 0) {
    fs::create_directories(folder);
    for (const char* name : finals) {
      if (fs::exists(data + name)) fs::copy_file(data + name, folder + "/" + name);
    }
    if (set_kind != 2 && set_kind != 5)
      platform::WriteHostFile(folder + "/rebuild.txt", "TORVEL\n");
    if (set_kind == 5) ::mkfifo((folder + "/rebuild.txt").c_str(), 0644);
    if (set_kind == 4) {
      fs::remove(folder + "/" + kNameFile);
      fs::create_symlink(outside + "paf/" + kNameFile, folder + "/" + kNameFile);
    }
  }
  // The marker.
  const std::string marker = data + paf::kCommitMarkerName;
  fs::remove_all(marker);
  const std::string rest = craft.size() > 4 ? craft.substr(4) : std::string();
  switch (byte(0) % 6) {
    case 1:
      platform::WriteHostFile(marker, rest);
      break;
    case 2: {
      std::string body;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(rest[i]);
        const int file = (b >> 3) % 3;
        const std::string tmp = std::string(lower[file]) + ((b >> 5) & 1 ? ".und" : ".tmp");
        const std::string pair = tmp + " " + lower[file] + ".dat ";
        const int op = b % 8;
        if (op == 7) break;
        if (op == 0) body += "UNDO " + set + "\n";
        if (op == 1) body += "SET " + set + "\n";
        if (op == 2) body += pair + testsupport::MarkerRecordOf(data + tmp) + "\n";
        if (op == 3) body += pair + testsupport::MarkerRecordOf(data + finals[file]) + "\n";
        if (op == 4) body += pair + "1 0123456789abcdef\n";
        if (op == 5)
          body += "../" + fs::path(outside).parent_path().filename().string() + "/v " +
                  lower[file] + ".dat 7 0000000000000000\n";
        if (op == 6) {
          const std::string text = rest.substr(i + 1);
          body += "TEXT " + std::to_string(text.size()) + "\n" + text;
          break;
        }
      }
      platform::WriteHostFile(marker, testsupport::MarkerWithCheck(body));
      break;
    }
    case 3:
      fs::create_symlink(outside + "v", marker);
      break;
    case 4:
      fs::create_directories(marker + "/inside");
      break;
    case 5:
      ::mkfifo(marker.c_str(), 0644);
      break;
    default:
      break;
  }
}

// The start of TORVEL on the crafted directory: what it finds, then its
// recovery. Nothing outside changes; a foreign state changes nothing at
// all; otherwise the marker and every new file go, each PAF file is the old
// one or one of the new files, and every whole set stays but the one an
// undo put back, and every foreign one.
void CheckCraftedStart() {
  const std::string data = DataDirectory().path();
  const auto outside_before = testsupport::EntriesBelow(OutsideDirectory().path());
  const auto before = testsupport::EntriesBelow(data);
  platform::FileSystem& files = platform::HostFileSystem();
  std::map<std::string, paf::SetState> sets_before;
  for (const std::string& set : files.ListDirectory(DataDirectory().DosPath() + "torvel-backup")) {
    sets_before[set] = paf::FindBackupSet(files, DataDirectory().DosPath(), set);
  }
  paf::UnfinishedState found;
  try {
    found = paf::FindUnfinishedRebuild(files, DataDirectory().DosPath());
  } catch (const platform::Failure& failure) {
    Violation(std::string("looking at a crafted directory failed: ") + failure.what());
  }
  torvel::StartRecovery start;
  try {
    start = torvel::RecoverAtStart(files, DataDirectory().DosPath());
  } catch (const platform::Failure&) {
    // A rename or a removal that the system refused: what stands is judged below.
  }
  if (testsupport::EntriesBelow(OutsideDirectory().path()) != outside_before) {
    Violation("the start changed a file outside the data directory");
  }
  const auto after = testsupport::EntriesBelow(data);
  if (found.kind == paf::UnfinishedRebuild::kForeign) {
    if (!start.foreign) Violation("a foreign marker or new file was acted on");
    if (after != before) Violation("the start changed a directory it called foreign");
    return;
  }
  if (start.foreign) Violation("the start called foreign what looking at it did not");
  for (const char* name : {"torvel.commit", "name2.tmp", "indiv2.tmp", "marr2.tmp", "name2.und",
                           "indiv2.und", "marr2.und"}) {
    if (after.count(name)) Violation(std::string(name) + " is left after the start");
  }
  const std::pair<const char*, const char*> kinds[] = {
      {kNameFile, "name2"}, {kIndividualFile, "indiv2"}, {kMarriageFile, "marr2"}};
  for (const auto& [final_name, stem] : kinds) {
    const auto now = after.find(final_name);
    const auto old = before.find(final_name);
    const std::string now_bytes = now == after.end() ? "(none)" : now->second;
    bool one_of = old != before.end() ? now_bytes == old->second : now == after.end();
    for (const char* extension : {".tmp", ".und"}) {
      const auto new_file = before.find(std::string(stem) + extension);
      if (new_file != before.end()) one_of = one_of || now_bytes == new_file->second;
    }
    if (!one_of) Violation(std::string(final_name) + " is neither the old file nor a new one");
  }
  const bool undone = start.line.find("An interrupted undo was completed") != std::string::npos;
  for (const auto& [name, bytes] : before) {
    if (name.rfind("torvel-backup/", 0) != 0 || name.size() <= 14) continue;
    const std::string set = name.substr(14, name.find('/', 14) - 14);
    const paf::SetState state =
        sets_before.count(set) ? sets_before.at(set) : paf::SetState::kMissing;
    // A foreign set stays whatever happens; a whole set stays unless the
    // start completed an undo, which removes the set it put back.
    const bool stays =
        state == paf::SetState::kForeign || (state == paf::SetState::kWhole && !undone);
    if (stays && (!after.count(name) || after.at(name) != bytes)) {
      Violation("the start changed a set it must leave: " + name);
    }
  }
  if (paf::FindUnfinishedRebuild(files, DataDirectory().DosPath()).kind !=
      paf::UnfinishedRebuild::kNone) {
    Violation("the start left an unfinished replacement");
  }
}

}  // namespace
}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  const DatabaseInput input = DecodeDatabase(data, size);
  const DirectoryFiles before = WriteDatabase(input);
  const Preview preview = RunPreview(input);
  if (ReadDirectory() != before) Violation("a preview changed the data directory");
  const Outcome clean = Rebuild(input, platform::HostFileSystem());
  CheckPreview(input, before, preview, clean);
  if (clean.completed) {
    CheckRebuilt(input, before, clean.after);
  } else {
    CheckUntouched(before, clean.after);
    // pafcheck found nothing that stops a rebuild, so only a new name file
    // that outgrows the record numbers may stop it.
    if (input.has_individuals && input.has_marriages && input.has_names &&
        clean.error != platform::kNameFileFull &&
        paf::CheckDatabase({input.individuals, input.marriages, input.names}).stops_rebuild == 0) {
      Violation("a rebuild stopped on a database with nothing that stops one: " + clean.failure);
    }
  }
  if (clean.completed) {
    // The preview's own list is one that --apply takes, and, applied with
    // the USA option alone, makes exactly the changes of the rebuild.
    torvel::JudgedChangeList judged = torvel::JudgeChangeList(preview.list);
    if (!judged.refusals.empty()) {
      Violation("the preview's own list is refused: " + judged.refusals[0]);
    }
    if (ListIsExact(input.names, judged.rules)) {
      const torvel::AppliedList list{"changes.tsv", preview.list, std::move(judged.rules)};
      torvel::EditChoices usa_only;
      usa_only.UsaLevelFourChoice = input.choices.UsaLevelFourChoice;
      WriteDatabase(input);
      const Outcome applied = Rebuild(input, platform::HostFileSystem(), &list, &usa_only);
      if (!applied.completed || applied.after != clean.after) {
        Violation("the preview's list applied does not give the files of its rebuild");
      }
    }
    // A list of the input's own texts, with the input's choices.
    const std::string text = RandomChangeList(input, data, size);
    judged = torvel::JudgeChangeList(text);
    if (judged.refusals.empty()) {
      const torvel::AppliedList list{"random.tsv", text, std::move(judged.rules)};
      WriteDatabase(input);
      const Outcome listed = Rebuild(input, platform::HostFileSystem(), &list);
      if (!listed.completed) Violation("a change list stopped a rebuild: " + listed.failure);
      CheckListed(input, list.rules, clean.after, listed.after);
    }
  }
  if (input.crafted) {
    WriteDatabase(input);
    MakeCraftedDirectory(input.craft);
    CheckCraftedStart();
  }
  if (input.fail_at == 0) return 0;

  WriteDatabase(input);
  platform::FaultFileSystem faulty(platform::HostFileSystem());
  faulty.FailCall(input.fail_at);
  const Outcome faulted = Rebuild(input, faulty);
  CheckAfterFault(before, clean, faulted);
  return 0;
}
