// The whole rebuild of NAME2.DAT on arbitrary PAF files and choices: it
// either leaves a sound database or fails with the three files untouched;
// and with one file operation made to fail, it leaves the old database, the
// new one, or the old NAME2.DAT beside the complete name2.tmp. A preview
// first changes nothing, fails as the rebuild fails, and otherwise gives
// its figure and lists as many changed slots as it changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/data_directory.h"
#include "fuzz/database_input.h"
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
#include "testsupport/database.h"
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

Outcome Rebuild(const DatabaseInput& input, platform::FileSystem& files) {
  torvel::TorvelRun run;
  run.DataPath = DataDirectory().DosPath();
  run.choices = input.choices;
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

void CheckPreview(const DirectoryFiles& before, const Preview& preview, const Outcome& clean) {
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
  if (listed != changed) Violation("the preview lists another number of changed slots");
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

}  // namespace
}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  const DatabaseInput input = DecodeDatabase(data, size);
  const DirectoryFiles before = WriteDatabase(input);
  const Preview preview = RunPreview(input);
  if (ReadDirectory() != before) Violation("a preview changed the data directory");
  const Outcome clean = Rebuild(input, platform::HostFileSystem());
  CheckPreview(before, preview, clean);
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
  if (input.fail_at == 0) return 0;

  WriteDatabase(input);
  platform::FaultFileSystem faulty(platform::HostFileSystem());
  faulty.FailCall(input.fail_at);
  const Outcome faulted = Rebuild(input, faulty);
  CheckAfterFault(before, clean, faulted);
  return 0;
}
