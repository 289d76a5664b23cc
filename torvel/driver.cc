#include "torvel/driver.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paf/commit.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "platform/error.h"
#include "platform/interrupts.h"
#include "torvel/dispatch.h"
#include "torvel/menu.h"
#include "torvel/opening.h"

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
  std::vector<uint8_t> bytes;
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

// Walks the records of one kind, renumbering every slot of every live record
// into the new tree; the records stay in memory.
RewrittenRecords WalkRecords(TorvelRun& run, Console& console, paf::RecordKind kind,
                             RecordFile& file, paf::NameFile& names, paf::NameTreeBuilder& builder,
                             std::vector<paf::NamePointer>& renumbered) {
  const bool individual = kind == paf::kIndividual;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = individual ? paf::kIndividualSlots : paf::kMarriageSlots;
  uint8_t* record = individual ? run.records.individual.data() : run.records.marriage.data();
  uint32_t& number = individual ? run.RIN : run.MRIN;
  const int progress_row = individual ? 5 : 9;
  std::vector<bool> takes_edits(slots + 1);
  std::vector<bool> judged(slots + 1);
  for (int slot = 1; slot <= slots; ++slot) {
    takes_edits[slot] = SlotTakesEdits(kind, slot, run.choices);
    judged[slot] = SlotTextJudged(kind, slot, run.choices);
  }

  RewrittenRecords rewritten;
  const uint64_t file_bytes = file.SizeInBytes();
  if (file_bytes < size) return rewritten;
  rewritten.bytes.resize(size);
  file.Read(0, rewritten.bytes.data());
  rewritten.bytes.reserve(file_bytes);
  edits::SlotTexts old_texts;
  paf::PlaceText text;
  for (number = 1; file_bytes > static_cast<uint64_t>(number) * size; ++number) {
    console.GotoXY(47, progress_row);
    console.Write(std::to_string(number));
    console.EndLine();
    file.Read(number, record);
    if (!paf::IsDeletedRecord(kind, record)) {
      ReadOldTexts(kind, record, slots, judged, renumbered, names, old_texts);
      for (int slot = 1; slot <= slots; ++slot) {
        paf::SlotPointer slot_pointer = paf::GetSlotPointer(kind, record, slot);
        if (slot_pointer.pointer == 0) continue;
        paf::NamePointer stored;
        if (!takes_edits[slot]) {
          // The text goes in unchanged, and once stored it is found again at
          // the same record every time.
          paf::NamePointer& known = renumbered[slot_pointer.pointer];
          if (known == 0) known = builder.StoreName(old_texts[slot], run.next_free);
          stored = known;
        } else {
          text = old_texts[slot];
          EditSlotText(kind, slot, old_texts, text, run.choices, run.marks);
          stored = builder.StoreName(text, run.next_free);
        }
        paf::SetSlotPointer(record, stored, slot_pointer.offsets);
      }
      ApplyUsaMarks(kind, run.records, run.choices, run.marks);
    }
    rewritten.bytes.insert(rewritten.bytes.end(), record, record + size);
    run.marks = kNoUsaMarks;
  }
  return rewritten;
}

// Phase 1: walks every record into memory and fills name2.tmp; nothing
// else is written.
NewDatabase BuildNewNameFile(TorvelRun& run, Console& console, RebuildFiles& open,
                             RecordFile& new_names) {
  paf::NameTreeBuilder builder(new_names);
  run.next_free = builder.StartNameTree(run.choices.UsaLevelFourChoice == '5');

  console.ClearScreen();
  platform::WriteLineAt(console, 25, 2, "***    STANDBY   ***");
  platform::WriteLineAt(console, 25, 4, "Processing names in ");
  platform::WriteLineAt(console, 20, 5, "Individual record  RIN # ");
  paf::NameFile names(*open.names);
  // New record numbers of the old texts that went in unedited.
  std::vector<paf::NamePointer> renumbered(paf::kMaxNameRecord + 1, 0);
  NewDatabase built;
  built.individuals =
      WalkRecords(run, console, paf::kIndividual, *open.individuals, names, builder, renumbered);
  if (open.marriages->SizeInRecords() >= 2) {
    platform::WriteLineAt(console, 25, 8, "Processing names in ");
    platform::WriteLineAt(console, 21, 9, "Marriage record MRIN # ");
    built.marriages =
        WalkRecords(run, console, paf::kMarriage, *open.marriages, names, builder, renumbered);
  }

  built.old_size = static_cast<int64_t>(open.names->SizeInRecords());
  built.new_size = static_cast<int64_t>(new_names.SizeInRecords());
  builder.FinishNameTree(static_cast<uint32_t>(built.new_size));
  return built;
}

// Phase 2: writes each rewritten record file whole beside the old one.
void WriteNewRecordFile(paf::NewFiles& new_files, const std::string& final_name,
                        std::size_t record_size, const RewrittenRecords& rewritten) {
  if (rewritten.bytes.empty()) return;
  RecordFile& file = new_files.Create(final_name, record_size);
  const uint64_t records = rewritten.bytes.size() / record_size;
  for (uint64_t n = 0; n < records; ++n) file.Write(n, rewritten.bytes.data() + n * record_size);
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

void Report(Console& console, int64_t old_size, int64_t new_size) {
  int64_t difference = old_size - new_size;
  const char* verb = "deleted";
  const char* preposition = "from";
  if (difference < 1) {
    verb = "added";
    preposition = "to";
    difference = -difference;
  }
  console.EndLine();
  console.EndLine();
  platform::WriteRightAligned(console, "FINISHED", 38);
  console.EndLine();
  console.EndLine();
  console.Write(std::string("          You ") + verb + " ");
  platform::WriteRightAligned(console, std::to_string(difference), 4);
  console.Write(std::string("  records ") + preposition + " your NAME2.DAT file.");
  console.EndLine();
  console.EndLine();
  platform::WriteRightAligned(console, "Your new files are now ready to use", 50);
  console.EndLine();
  console.Write("Run VIREZ.EXE to insure they are good before deleting your old files.");
  console.EndLine();
}

}  // namespace

void RebuildNameFile(TorvelRun& run, Console& console, FileSystem& files) {
  // An interrupt from here on waits until the files are replaced, or the
  // rebuild has failed, and is then told of in a line.
  platform::InterruptHold hold;
  InterruptNotice notice(console);
  RebuildFiles open;
  open.names = files.Open(run.DataPath + "name2.dat", paf::kNameRecordSize, OpenMode::kRead);
  open.individuals =
      files.Open(run.DataPath + "indiv2.dat", paf::kIndividualRecordSize, OpenMode::kReadWrite);
  open.marriages =
      files.Open(run.DataPath + "marr2.dat", paf::kMarriageRecordSize, OpenMode::kReadWrite);
  paf::NewFiles new_files(files, run.DataPath);
  RecordFile& new_names = new_files.Create("name2.dat", paf::kNameRecordSize);

  const NewDatabase built = BuildNewNameFile(run, console, open, new_names);
  // The new name file and every rewritten record are complete here, and
  // nothing has been replaced yet: the place to check them.
  WriteNewRecordFile(new_files, "indiv2.dat", paf::kIndividualRecordSize, built.individuals);
  WriteNewRecordFile(new_files, "marr2.dat", paf::kMarriageRecordSize, built.marriages);
  Report(console, built.old_size, built.new_size);
  if (!CloseAndReplace(open, new_files, notice)) {
    console.Write("Error in either erasing or killing");
    console.EndLine();
    console.Write("The new files could not replace the old ones: your files are unchanged.");
    console.EndLine();
    run.exit_status = kUnchangedExitStatus;
  }
}

// The line that tells what the recovery at the start did; "" for nothing.
std::string RecoveryLine(paf::Recovery recovery) {
  switch (recovery) {
    case paf::Recovery::kCompleted:
      return "An interrupted rebuild was completed: your files are rebuilt.";
    case paf::Recovery::kLeftoversRemoved:
      return "An interrupted rebuild was undone: your files are as they were.";
    case paf::Recovery::kNothing:
      break;
  }
  return "";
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
    lock = files.LockDirectory(run.DataPath + "indiv2.dat", platform::LockMode::kExclusive);
    if (!lock) {
      console.ClearScreen();
      platform::WriteLineAt(console, 1, 12,
                            "Another program is using the data files in " + run.DataPath);
      run.exit_status = kUnchangedExitStatus;
      break;
    }
    {
      platform::InterruptHold hold;
      recovery_line = RecoveryLine(paf::RecoverUnfinishedRebuild(files, run.DataPath));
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
  console.EndLine();
  platform::WriteRightAligned(console, "Press <ENTER> to exit to DOS", 48);
  try {
    console.ReadLine(255);
  } catch (const platform::InputEnded&) {
    // The work is done; the end of input ends the program normally.
  }
}

}  // namespace torvel
