#include "torvel/driver.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paf/backup_sets.h"
#include "paf/check.h"
#include "paf/coding.h"
#include "paf/commit.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/record_walk.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory_files.h"
#include "platform/text_file.h"
#include "torvel/dispatch.h"
#include "torvel/menu.h"
#include "torvel/opening.h"
#include "torvel/preview.h"

namespace torvel {
namespace {

using platform::Console;
using platform::FileSystem;
using platform::OpenMode;
using platform::RecordFile;

// The records of one PAF file as the rebuild leaves them: the whole file,
// record 0 and the deleted records as they were, the live ones rewritten.
// Empty for a file that holds no whole record, which stays as it is.
struct RewrittenRecords {
  std::unique_ptr<uint8_t[]> bytes;  // read into whole, so never cleared first
  std::size_t size = 0;              // in bytes
};

// The new database in memory, name2.tmp aside.
struct NewDatabase {
  RewrittenRecords individuals;
  RewrittenRecords marriages;
  int64_t old_size = 0;  // records of NAME2.DAT
  int64_t new_size = 0;  // records of name2.tmp
};

struct RebuildFiles {
  std::unique_ptr<RecordFile> names;
  std::unique_ptr<RecordFile> individuals;
  std::unique_ptr<RecordFile> marriages;
};

// The state the PAF files are in, as a line on an interrupt tells it.
enum class FilesState { kUnchanged, kCommitted, kRebuilt };

// Says in a line, when an ending signal waits for the rebuild, what state the
// files are in; the signal takes effect when the hold goes, after this.
class InterruptNotice {
 public:
  explicit InterruptNotice(Console& console) : console_(console) {}
  InterruptNotice(const InterruptNotice&) = delete;
  InterruptNotice& operator=(const InterruptNotice&) = delete;
  ~InterruptNotice() {
    if (!platform::InterruptPending()) return;
    const char* line = "Interrupted: your files are unchanged.";
    if (state == FilesState::kRebuilt) {
      line = "Interrupted after the rebuild: your files are rebuilt.";
    } else if (state == FilesState::kCommitted) {
      line = "Interrupted: starting TORVEL again on this directory completes the rebuild.";
    }
    try {
      console_.EndLine();
      console_.Write(line);
      console_.EndLine();
      // Out to the screen now: the signal ends the program when the hold goes.
      console_.Wait(0);
    } catch (const platform::Failure&) {
      // The program is ending by the signal; there is nowhere else to say it.
    }
  }

  FilesState state = FilesState::kUnchanged;

 private:
  Console& console_;
};

// `failure` again, with `more` added to its plain words.
[[noreturn]] void FailWithDetail(const platform::Failure& failure, const std::string& more) {
  platform::RunError error = failure.error();
  error.detail += more;
  throw platform::Failure(error);
}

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

// What editing slots gave, by the edits made (JudgedEditKind) and the slot's
// old pointer: the old name file does not change during the walk, so neither
// does the result. For each number of edits met, a table by old pointer of
// the stored pointers (0 where not known: no text is stored at record 0) and
// a bit each of whether the edit marked the slot's event for USA.
class EditedSlots {
 public:
  // Whether the result of `edit` on old pointer `own` is known; it goes into
  // `stored` and `marks_event`.
  bool Find(int edit, paf::NamePointer own, paf::NamePointer& stored, bool& marks_event) const {
    const Table& table = tables_[edit];
    if (table.stored == nullptr || table.stored[own] == 0) return false;
    stored = table.stored[own];
    marks_event = (table.marks[own / 64] >> (own % 64) & 1) != 0;
    return true;
  }
  void Remember(int edit, paf::NamePointer own, paf::NamePointer stored, bool marks_event) {
    Table& table = tables_[edit];
    if (table.stored == nullptr) {
      table.stored = std::make_unique<paf::NamePointer[]>(kPointers);
      table.marks.assign(kPointers / 64, 0);
    }
    table.stored[own] = stored;
    if (marks_event) table.marks[own / 64] |= uint64_t{1} << (own % 64);
  }

 private:
  static constexpr std::size_t kPointers = std::size_t{paf::kMaxNameRecord} + 1;
  static_assert(kPointers % 64 == 0);
  struct Table {
    std::unique_ptr<paf::NamePointer[]> stored;  // kPointers of them
    std::vector<uint64_t> marks;                 // a bit by old pointer
  };
  std::array<Table, kJudgedEditKinds> tables_;
};

// What the walks of both kinds of record learn of the old name file, which
// does not change during them.
struct OldTextResults {
  // New record numbers of the old texts that went in unedited.
  std::vector<paf::NamePointer> renumbered =
      std::vector<paf::NamePointer>(paf::kMaxNameRecord + 1, 0);
  // Remembering edits:
  EditedSlots edited;
  // JudgementOfSlotJudgedWith by the old pointer of the slot judged with; 0
  // where not known yet.
  std::vector<char> judgements = std::vector<char>(paf::kMaxNameRecord + 1, 0);
};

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

// The pointer of the slot at `offsets` of `record`.
paf::NamePointer PointerAt(const uint8_t* record, paf::SlotOffsets offsets) {
  return paf::DecodeFixed16(record + offsets.low);
}

// Walks the records of one kind, renumbering every slot of every live record
// into the new tree; the file is read whole into memory and its records are
// rewritten there. `observer`, when there is one, is told of every live
// record rewritten.
RewrittenRecords WalkRecords(TorvelRun& run, Console& console, paf::RecordKind kind,
                             RecordFile& file, paf::NameFile& names, paf::NameTreeBuilder& builder,
                             OldTextResults& results, RecordObserver* observer) {
  const bool individual = kind == paf::kIndividual;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  uint32_t& number = individual ? run.RIN : run.MRIN;
  const int progress_row = individual ? 5 : 9;
  std::vector<bool> judged(slots + 1);
  std::vector<SlotPlan> plans(slots);
  const std::vector<uint8_t> blank(size);  // to ask for the slots' offsets
  for (int slot = 1; slot <= slots; ++slot) {
    judged[slot] = SlotTextJudged(kind, slot, run.choices);
    SlotPlan& plan = plans[slot - 1];
    plan.slot = slot;
    plan.offsets = paf::GetSlotPointer(kind, blank.data(), slot).offsets;
    plan.takes_edits = SlotTakesEdits(kind, slot, run.choices);
    plan.judged_with = SlotJudgedWith(kind, slot, run.choices);
    if (plan.judged_with != 0) {
      plan.judged_with_offsets = paf::GetSlotPointer(kind, blank.data(), plan.judged_with).offsets;
    }
    if (const int edit_kind = SlotEditKind(kind, slot, run.choices); edit_kind != 0) {
      for (int judgement = 0; judgement < 256; ++judgement) {
        plan.edit_by_judgement[judgement] =
            static_cast<uint8_t>(JudgedEditKind(edit_kind, static_cast<char>(judgement)));
      }
    }
    plan.event = PlaceOfSlot(kind, slot).event;
  }
  std::vector<paf::NamePointer>& renumbered = results.renumbered;

  RewrittenRecords rewritten;
  const paf::RecordWalk walk(file);
  const uint64_t whole = walk.file_bytes() / size;
  if (whole == 0) return rewritten;
  rewritten.size = static_cast<std::size_t>(whole * size);
  rewritten.bytes = std::make_unique_for_overwrite<uint8_t[]>(rewritten.size);
  file.ReadRecords(0, whole, rewritten.bytes.get());
  edits::SlotTexts old_texts;
  paf::PlaceText text;
  std::vector<uint8_t> as_read(size);  // for the observer
  // The progress line shows every record, deleted ones too, and so the one
  // where the walk stops on a failure.
  auto show_progress = [&] {
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    console.GotoXY(47, progress_row);
    console.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    console.EndLine();
  };
  for (const uint32_t walked : walk) {
    number = walked;
    show_progress();
    if (number >= whole) {
      // A torn last record: its read fails, and the run stops with the report.
      file.Read(number, as_read.data());
      break;
    }
    uint8_t* record = rewritten.bytes.get() + std::size_t{number} * size;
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
          // Marks of this slot alone, so that they can be remembered; only
          // the slot's own event can be marked.
          UsaMarks marks = kNoUsaMarks;
          read_old_text(slot);
          text = old_texts[slot];
          if (edit == 0) {
            EditSlotText(kind, slot, old_texts, text, run.choices, marks);
          } else {
            EditJudgedSlotText(kind, slot, old_texts, judgement, text, run.choices, marks);
          }
          marks_event = marks[plan.event - 1] == 'Y';
          // A text the edits left as it was is the old text stored.
          const bool unchanged = edit != 0 && text == old_texts[slot];
          if (unchanged && known != 0) {
            stored = known;
          } else {
            stored = builder.StoreName(text, run.next_free);
            if (unchanged) known = stored;
          }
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
  return rewritten;
}

// Phase 1: walks every record into memory and fills name2.tmp; nothing
// else is written.
NewDatabase BuildNewNameFile(TorvelRun& run, Console& console, RebuildFiles& open,
                             RecordFile& new_names, RecordObserver* observer = nullptr) {
  paf::NameTreeBuilder builder(new_names);
  run.next_free = builder.StartNameTree(run.choices.UsaLevelFourChoice == '5');
  if (observer != nullptr) observer->NameTreeStarted(builder);

  console.ClearScreen();
  platform::WriteLineAt(console, 25, 2, "***    STANDBY   ***");
  platform::WriteLineAt(console, 25, 4, "Processing names in ");
  platform::WriteLineAt(console, 20, 5, "Individual record  RIN # ");
  paf::NameFile names(*open.names);
  names.ReadIntoMemory();
  OldTextResults results;
  NewDatabase built;
  built.individuals = WalkRecords(run, console, paf::kIndividual, *open.individuals, names, builder,
                                  results, observer);
  if (open.marriages->SizeInRecords() >= 2) {
    platform::WriteLineAt(console, 25, 8, "Processing names in ");
    platform::WriteLineAt(console, 21, 9, "Marriage record MRIN # ");
    built.marriages = WalkRecords(run, console, paf::kMarriage, *open.marriages, names, builder,
                                  results, observer);
  }

  builder.FinishNameTree(run.next_free);
  built.old_size = static_cast<int64_t>(open.names->SizeInRecords());
  built.new_size = static_cast<int64_t>(new_names.SizeInRecords());
  return built;
}

// The new name file and every rewritten record are complete here, and
// nothing has been replaced yet: they pass the check that pafcheck makes of
// any database, or the rebuild stops. `names` is name2.tmp as read back.
void CheckNewDatabase(const TorvelRun& run, const paf::RebuiltNames& names,
                      const NewDatabase& built) {
  auto as_text = [](const RewrittenRecords& records) {
    return std::string_view(reinterpret_cast<const char*>(records.bytes.get()), records.size);
  };
  paf::CheckRebuiltDatabase(names, as_text(built.individuals), as_text(built.marriages),
                            run.choices.UsaLevelFourChoice == '5', *run.workers);
}

// Phase 2: writes each rewritten record file whole beside the old one.
void WriteNewRecordFile(paf::NewFiles& new_files, const std::string& final_name,
                        std::size_t record_size, const RewrittenRecords& rewritten) {
  if (rewritten.size == 0) return;
  new_files.Create(final_name, record_size)
      .WriteRecords(0, rewritten.size / record_size, rewritten.bytes.get());
}

// Phase 3: closes the old files and puts the new ones in their place, all
// or none. True when done; false when nothing could be replaced.
bool CloseAndReplace(RebuildFiles& open, paf::NewFiles& new_files, InterruptNotice& notice) {
  open.names->Close();
  open.individuals->Close();
  open.marriages->Close();
  try {
    if (!new_files.Commit()) return false;
  } catch (const platform::Failure& failure) {
    if (!new_files.committed()) FailWithDetail(failure, "; the PAF files are unchanged");
    notice.state = FilesState::kCommitted;
    throw;
  }
  notice.state = FilesState::kRebuilt;
  return true;
}

// Closes `file`; a failure is kept in `first` unless an earlier one is.
void CloseKeepingFirstFailure(RecordFile& file, std::optional<platform::Failure>& first) {
  try {
    file.Close();
  } catch (const platform::Failure& failure) {
    if (!first) first = failure;
  }
}

// How the report words the change in size of the name file.
struct SizeChange {
  const char* verb;
  const char* preposition;
  int64_t records;
};

SizeChange SizeChangeOf(int64_t old_size, int64_t new_size, bool preview) {
  const int64_t difference = old_size - new_size;
  if (difference >= 1) return {preview ? "would delete" : "deleted", "from", difference};
  return {preview ? "would add" : "added", "to", -difference};
}

// The final screen; a preview keeps its layout and says what the rebuild
// would do. `preview_file` is empty for a real rebuild.
void Report(Console& console, int64_t old_size, int64_t new_size, const std::string& preview_file) {
  const bool preview = !preview_file.empty();
  const SizeChange change = SizeChangeOf(old_size, new_size, preview);
  const char* verb = change.verb;
  const char* preposition = change.preposition;
  const int64_t difference = change.records;
  console.EndLine();
  console.EndLine();
  platform::WriteRightAligned(console, preview ? "PREVIEW FINISHED" : "FINISHED",
                              preview ? 42 : 38);
  console.EndLine();
  console.EndLine();
  console.Write(std::string("          You ") + verb + " ");
  platform::WriteRightAligned(console, std::to_string(difference), 4);
  console.Write(std::string("  records ") + preposition + " your NAME2.DAT file.");
  console.EndLine();
  console.EndLine();
  if (preview) {
    platform::WriteRightAligned(console, "This was a preview: no file was changed.", 53);
    console.EndLine();
    console.Write("The changes are listed in " + preview_file);
  } else {
    platform::WriteRightAligned(console, "Your new files are now ready to use", 50);
    console.EndLine();
    console.Write("Run VIREZ.EXE to insure they are good before deleting your old files.");
  }
  console.EndLine();
}

// The edit choices as lines of the backup set's text.
std::string DescribeChoices(const EditChoices& c) {
  std::string lines;
  auto add = [&lines](const std::string& line) { lines += "Option " + line + "\n"; };
  auto levels = [](char births_deaths, char burials, char christenings) {
    return std::string(" (birth/death ") + births_deaths + ", burial " + burials +
           ", christening " + christenings + ")";
  };
  const std::string county_levels =
      levels(c.CountyLevelBirthDeath, c.CountyLevelBurial, c.CountyLevelChristening);
  const std::string state_levels =
      levels(c.StateLevelBirthDeath, c.StateLevelBurial, c.StateLevelChristening);
  if (c.CountyTermChoice == '1') add("1: add the county term" + county_levels);
  if (c.CountyTermChoice == '2') add("2: remove the county term" + county_levels);
  if (c.StateFormChoice == '3') add("3: state names to postal codes" + state_levels);
  if (c.StateFormChoice == '4') add("4: postal codes to state names" + state_levels);
  if (c.UsaLevelFourChoice == '5') add("5: put \"USA\" into level four");
  if (c.UsaLevelFourChoice == '6') add("6: take \"USA\" out of level four");
  return lines.empty() ? "Options: none (a plain rebuild)\n" : lines;
}

// The text of the backup set: what was run, on what, and what it reported.
std::string RebuildText(const TorvelRun& run, const NewDatabase& built) {
  const SizeChange change = SizeChangeOf(built.old_size, built.new_size, false);
  return "TORVEL rebuild of " + run.started + " in " + run.DataPath + "\n" +
         DescribeChoices(run.choices) + "You " + change.verb + " " +
         std::to_string(change.records) + " records " + change.preposition +
         " your NAME2.DAT file.\n";
}

// What phase 2 kept: the backup set ("" for none), or the failure that kept
// none.
struct KeptBackup {
  std::string set;
  std::optional<platform::Failure> failure;
};

// Phase 2, once name2.tmp is complete: writes the rewritten record files
// beside the old ones and keeps the backup set, while the new database
// passes the check that pafcheck makes of any database. The check judges
// name2.tmp as it was read back from the disk, here, before the rest; its
// judgement touches no file, so it goes on beside the file calls, which
// keep their order. When the check fails, the rebuild stops as if it had
// stopped before the rest: the set goes here, the new files with
// `new_files`.
KeptBackup WriteAndCheckNewDatabase(const TorvelRun& run, FileSystem& files,
                                    paf::NewFiles& new_files, RecordFile& new_names,
                                    const NewDatabase& built) {
  const paf::RebuiltNames names = paf::ReadRebuiltNames(new_names);
  KeptBackup kept;
  std::optional<platform::Failure> check_failure;
  try {
    run.workers->Run(2, [&](int task) {
      if (task == 1) {
        try {
          CheckNewDatabase(run, names, built);
        } catch (const platform::Failure& failure) {
          check_failure = failure;
        }
        return;
      }
      // Every file call of the two tasks.
      WriteNewRecordFile(new_files, "indiv2.dat", paf::kIndividualRecordSize, built.individuals);
      WriteNewRecordFile(new_files, "marr2.dat", paf::kMarriageRecordSize, built.marriages);
      if (!run.keep_backup) return;
      try {
        kept.set = paf::KeepBackupSet(files, run.DataPath, run.started, RebuildText(run, built));
      } catch (const platform::Failure& failure) {
        kept.failure = failure;
      }
    });
  } catch (...) {
    // A failed check stops the rebuild before any write would have.
    if (!check_failure) throw;
  }
  if (check_failure) {
    if (!kept.set.empty()) paf::RemoveBackupSet(files, run.DataPath, kept.set);
    throw *check_failure;
  }
  return kept;
}

// NAME2.DAT for reading, INDIV2.DAT and MARR2.DAT in `mode`, in this order.
RebuildFiles OpenPafFiles(const TorvelRun& run, FileSystem& files, OpenMode mode) {
  RebuildFiles open;
  open.names = files.Open(run.DataPath + "name2.dat", paf::kNameRecordSize, OpenMode::kRead);
  open.individuals = files.Open(run.DataPath + "indiv2.dat", paf::kIndividualRecordSize, mode);
  open.marriages = files.Open(run.DataPath + "marr2.dat", paf::kMarriageRecordSize, mode);
  return open;
}

// A preview writes its list and nothing else: not over a file of the data
// directory that it reads or that a rebuild would write, nor beside them
// under such a name, which the programs would then take for the file.
void CheckPreviewFile(const TorvelRun& run) {
  const std::string& list = run.preview_file;
  const std::size_t slash = list.find_last_of('/');
  const std::string list_dir = slash == std::string::npos ? "." : list.substr(0, slash + 1);
  const std::string list_name = slash == std::string::npos ? list : list.substr(slash + 1);
  const bool in_data_dir =
      platform::SameHostFile(list_dir, platform::ResolveDosPath(run.DataPath + "."));
  std::vector<std::string> names;
  for (const char* paf_file : {"indiv2.dat", "marr2.dat", "name2.dat"}) {
    names.push_back(paf_file);
    names.push_back(paf::NewFileName(paf_file));
  }
  names.push_back(paf::kCommitMarkerName);
  // Nor into the backup sets, which hold the only copy of the old files.
  const std::string backups = run.DataPath + paf::kBackupFolderName;
  const std::string backups_dir = platform::ResolveDosPath(backups);
  if (platform::SameHostFile(list_dir, backups_dir) ||
      platform::SameHostFile(list_dir + "/..", backups_dir)) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kCreate, list, -1,
                   "that is in " + backups + "; a preview changes no backup set");
  }
  for (const std::string& name : names) {
    const std::string file = run.DataPath + name;
    if ((in_data_dir && platform::SameFileName(list_name, name)) ||
        platform::SameHostFile(list, platform::ResolveDosPath(file))) {
      platform::Fail(platform::kAccessDenied, platform::Operation::kCreate, list, -1,
                     "that is " + file + "; a preview changes no file of the data directory");
    }
  }
}

// A preview: phase 1 over the PAF files opened for reading only, with the
// new name tree in memory, and the list of changes in place of phases 2
// and 3.
void PreviewRebuild(TorvelRun& run, Console& console, FileSystem& files) {
  CheckPreviewFile(run);
  RebuildFiles open = OpenPafFiles(run, files, OpenMode::kRead);
  platform::MemoryRecordFile new_names(run.DataPath + "name2.tmp", paf::kNameRecordSize);
  ChangeRecorder recorder(*open.names, run.choices);
  const NewDatabase built = BuildNewNameFile(run, console, open, new_names, &recorder);
  // A rebuild that would stop on its check stops the preview the same way.
  CheckNewDatabase(run, paf::ReadRebuiltNames(new_names), built);
  platform::WriteTextFile(run.preview_file, recorder.changes().Text());
  Report(console, built.old_size, built.new_size, run.preview_file);
  std::optional<platform::Failure> close_failure;
  CloseKeepingFirstFailure(*open.names, close_failure);
  CloseKeepingFirstFailure(*open.individuals, close_failure);
  CloseKeepingFirstFailure(*open.marriages, close_failure);
  if (close_failure) throw *close_failure;
}

}  // namespace

void RebuildNameFile(TorvelRun& run, Console& console, FileSystem& files) {
  if (!run.preview_file.empty()) return PreviewRebuild(run, console, files);
  // An interrupt from here on waits until the files are replaced, or the
  // rebuild has failed, and is then told of in a line.
  platform::InterruptHold hold;
  InterruptNotice notice(console);
  RebuildFiles open = OpenPafFiles(run, files, OpenMode::kReadWrite);
  paf::NewFiles new_files(files, run.DataPath);
  RecordFile& new_names = new_files.Create("name2.dat", paf::kNameRecordSize);

  const NewDatabase built = BuildNewNameFile(run, console, open, new_names);
  const KeptBackup kept = WriteAndCheckNewDatabase(run, files, new_files, new_names, built);
  const std::string& backup_set = kept.set;
  if (kept.failure) {
    const platform::Failure& failure = *kept.failure;
    console.EndLine();
    // "No room" only when the disk is full: the cause line names any other.
    console.Write(failure.error().number == platform::kDiskFull
                      ? "No room for the backup set: your files are unchanged."
                      : "The backup set could not be written: your files are unchanged.");
    console.EndLine();
    // The cause without "Runtime error N: ": the run goes on to its end.
    console.Write(platform::RunErrorCause(failure.error()));
    console.EndLine();
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  Report(console, built.old_size, built.new_size, run.preview_file);
  bool replaced = false;
  try {
    replaced = CloseAndReplace(open, new_files, notice);
  } catch (const platform::Failure&) {
    // Files that stay the database's own must not stay in a set as well.
    if (!new_files.committed() && !backup_set.empty()) {
      paf::RemoveBackupSet(files, run.DataPath, backup_set);
    }
    throw;
  }
  if (!replaced) {
    if (!backup_set.empty()) paf::RemoveBackupSet(files, run.DataPath, backup_set);
    console.Write("Error in either erasing or killing");
    console.EndLine();
    console.Write("The new files could not replace the old ones: your files are unchanged.");
    console.EndLine();
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  if (run.keep_backup) paf::PruneBackupSets(files, run.DataPath, backup_set);
}

// The line that tells what the recovery at the start did; "" for nothing.
std::string RecoveryLine(paf::Recovery recovery) {
  switch (recovery) {
    case paf::Recovery::kCompleted:
      return "An interrupted rebuild was completed: your files are rebuilt.";
    case paf::Recovery::kUndoCompleted:
      return "An interrupted undo was completed: your files are as before that rebuild.";
    case paf::Recovery::kLeftoversRemoved:
      return "An interrupted rebuild was undone: your files are as they were.";
    case paf::Recovery::kNothing:
      break;
  }
  return "";
}

std::string RecoverAtStart(FileSystem& files, const std::string& data_path) {
  std::string restored_set;
  const paf::Recovery recovery = paf::RecoverUnfinishedRebuild(files, data_path, &restored_set);
  if (recovery == paf::Recovery::kLeftoversRemoved) paf::RemoveSetOfUndoneRebuild(files, data_path);
  // The set is put back: it goes, as an undo that ends removes it.
  if (recovery == paf::Recovery::kUndoCompleted && paf::IsBackupSetName(restored_set)) {
    paf::RemoveBackupSet(files, data_path, restored_set);
  }
  paf::RemoveUnfinishedSets(files, data_path);
  return RecoveryLine(recovery);
}

void RunTorvel(TorvelRun& run, Console& console, FileSystem& files) {
  console.ClearScreen();
  // Held from the data path to the end: no other program works on the files.
  std::unique_ptr<platform::DirectoryLock> lock;
  std::string recovery_line;
  for (;;) {
    do {
      AskDataPath(console, run.DataPath, run.QuitAnswer);
    } while (run.DataPath.empty() && run.QuitAnswer != 'Q');
    if (run.QuitAnswer == 'Q') break;
    std::unique_ptr<RecordFile> check;
    try {
      check =
          files.Open(run.DataPath + "indiv2.dat", paf::kIndividualRecordSize, OpenMode::kReadWrite);
    } catch (const platform::Failure&) {
      console.ClearScreen();
      platform::WriteLineAt(console, 22, 12, "Data Files not found in " + run.DataPath);
      continue;
    }
    // Only a failed open means the files are not there.
    check->Close();
    // A preview only reads: it leaves an unfinished rebuild as it is, and
    // reads no database in the middle of one.
    const bool preview = !run.preview_file.empty();
    lock =
        files.LockDirectory(run.DataPath + "indiv2.dat",
                            preview ? platform::LockMode::kShared : platform::LockMode::kExclusive);
    if (!lock) {
      console.ClearScreen();
      platform::WriteLineAt(console, 1, 12,
                            "Another program is using the data files in " + run.DataPath);
      run.exit_status = kUnchangedExitStatus;
      break;
    }
    if (preview) {
      if (paf::FindUnfinishedRebuild(files, run.DataPath) == paf::UnfinishedRebuild::kCommitBegun) {
        console.ClearScreen();
        platform::WriteLineAt(console, 1, 12,
                              "A rebuild was interrupted here: start TORVEL without --preview to "
                              "complete it.");
        run.exit_status = kUnchangedExitStatus;
        break;
      }
    } else {
      platform::InterruptHold hold;
      recovery_line = RecoverAtStart(files, run.DataPath);
    }
    run.choices = EditChoices();
    AskEditChoices(console, run.choices, run.QuitAnswer);
    if (run.QuitAnswer == 'Q' || run.QuitAnswer == 'q') break;
    RebuildNameFile(run, console, files);
    break;
  }

  if (run.QuitAnswer == 'Q' || run.QuitAnswer == 'q') {
    console.EndLine();
    console.EndLine();
    platform::WriteRightAligned(console, "User Terminated ", 43);
    console.EndLine();
  }
  if (!recovery_line.empty()) {
    console.Write(recovery_line);
    console.EndLine();
  }
  ExitPrompt(console);
}

void ExitPrompt(Console& console) {
  console.EndLine();
  platform::WriteRightAligned(console, "Press <ENTER> to exit to DOS", 48);
  try {
    console.ReadLine(255);
  } catch (const platform::InputEnded&) {
    // The work is done; the end of input ends the program normally.
  }
}

}  // namespace torvel
