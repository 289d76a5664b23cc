#include "torvel/driver.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/record_walk.h"
#include "platform/error.h"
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

// The records of one PAF file as the rebuild leaves them, held until the new
// name file is complete.
struct RewrittenRecords {
  std::vector<uint8_t> bytes;     // records 1 to n, whole
  std::vector<uint8_t> original;  // the same as read, to undo a failed write-back
  std::vector<uint32_t> live;     // numbers of the records to write back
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

// name2.tmp, from its creation on: removed when the rebuild ends before it
// has been kept.
class NewNameFile {
 public:
  NewNameFile(FileSystem& files, std::string name)
      : files_(files), name_(std::move(name)), file_(files.Create(name_, paf::kNameRecordSize)) {}
  NewNameFile(const NewNameFile&) = delete;
  NewNameFile& operator=(const NewNameFile&) = delete;
  ~NewNameFile() {
    if (kept_) return;
    file_.reset();
    files_.Erase(name_);
  }

  const std::string& name() const { return name_; }
  RecordFile& file() { return *file_; }
  // From now on the file stays, whatever happens.
  void Keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::string name_;
  std::unique_ptr<RecordFile> file_;
  bool kept_ = false;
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
// into the new tree; the records stay in memory. `observer`, when there is
// one, is told of every live record rewritten.
RewrittenRecords WalkRecords(TorvelRun& run, Console& console, paf::RecordKind kind,
                             RecordFile& file, paf::NameFile& names, paf::NameTreeBuilder& builder,
                             std::vector<paf::NamePointer>& renumbered, RecordObserver* observer) {
  const bool individual = kind == paf::kIndividual;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  uint8_t* record = run.records.Record(kind);
  uint32_t& number = individual ? run.RIN : run.MRIN;
  const int progress_row = individual ? 5 : 9;
  std::vector<bool> takes_edits(slots + 1);
  std::vector<bool> judged(slots + 1);
  for (int slot = 1; slot <= slots; ++slot) {
    takes_edits[slot] = SlotTakesEdits(kind, slot, run.choices);
    judged[slot] = SlotTextJudged(kind, slot, run.choices);
  }

  RewrittenRecords rewritten;
  const paf::RecordWalk walk(file);
  const uint64_t file_bytes = walk.file_bytes();
  rewritten.bytes.reserve(file_bytes);
  rewritten.original.reserve(file_bytes);
  edits::SlotTexts old_texts;
  paf::PlaceText text;
  for (const uint32_t walked : walk) {
    number = walked;
    console.GotoXY(47, progress_row);
    console.Write(std::to_string(number));
    console.EndLine();
    file.Read(number, record);
    rewritten.original.insert(rewritten.original.end(), record, record + size);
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
      if (observer != nullptr) {
        observer->RecordRewritten(kind, rewritten.original.data() + (number - 1) * size, record,
                                  run.marks);
      }
      rewritten.live.push_back(number);
    }
    rewritten.bytes.insert(rewritten.bytes.end(), record, record + size);
    run.marks = kNoUsaMarks;
  }
  return rewritten;
}

// Phase 1: walks every record into memory and fills name2.tmp, which is then
// complete on the disk; nothing else is written.
NewDatabase BuildNewNameFile(TorvelRun& run, Console& console, RebuildFiles& open,
                             RecordFile& new_names, RecordObserver* observer = nullptr) {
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
  built.individuals = WalkRecords(run, console, paf::kIndividual, *open.individuals, names, builder,
                                  renumbered, observer);
  if (open.marriages->SizeInRecords() >= 2) {
    platform::WriteLineAt(console, 25, 8, "Processing names in ");
    platform::WriteLineAt(console, 21, 9, "Marriage record MRIN # ");
    built.marriages = WalkRecords(run, console, paf::kMarriage, *open.marriages, names, builder,
                                  renumbered, observer);
  }

  built.old_size = static_cast<int64_t>(open.names->SizeInRecords());
  built.new_size = static_cast<int64_t>(new_names.SizeInRecords());
  builder.FinishNameTree(static_cast<uint32_t>(built.new_size));
  new_names.Flush();
  return built;
}

void WriteBack(RecordFile& file, const RewrittenRecords& rewritten,
               const std::vector<uint8_t>& bytes) {
  const std::size_t size = file.record_size();
  for (uint32_t number : rewritten.live) {
    file.Write(number, bytes.data() + (number - 1) * size);
  }
  file.Flush();
}

// Puts every record back as it was read; false when that fails too.
bool UndoWriteBack(RebuildFiles& open, const NewDatabase& built) {
  try {
    WriteBack(*open.individuals, built.individuals, built.individuals.original);
    WriteBack(*open.marriages, built.marriages, built.marriages.original);
    return true;
  } catch (const platform::Failure&) {
    return false;
  }
}

// Phase 2: writes the rewritten records back in place. A failure puts them
// back as they were read; should that fail too, some records may point into
// name2.tmp, which is then kept for them.
void WriteBackOrUndo(RebuildFiles& open, const NewDatabase& built, NewNameFile& new_names) {
  try {
    WriteBack(*open.individuals, built.individuals, built.individuals.bytes);
    WriteBack(*open.marriages, built.marriages, built.marriages.bytes);
  } catch (const platform::Failure& failure) {
    if (UndoWriteBack(open, built)) throw;
    new_names.Keep();
    FailWithDetail(failure, "; the records could not all be put back as they were, and " +
                                new_names.name() +
                                ", the new name file that some of them point into, is kept");
  }
  new_names.Keep();
}

// Closes `file`; a failure is kept in `first` unless an earlier one is.
void CloseKeepingFirstFailure(RecordFile& file, std::optional<platform::Failure>& first) {
  try {
    file.Close();
  } catch (const platform::Failure& failure) {
    if (!first) first = failure;
  }
}

// Phase 3: closes the four files and puts name2.tmp in the place of
// NAME2.DAT. Everything is on the disk by now, so a failed close does not
// keep the new name file from its place; it is reported afterwards.
void CloseAndReplace(Console& console, FileSystem& files, RebuildFiles& open,
                     NewNameFile& new_names, const std::string& name_file) {
  std::optional<platform::Failure> close_failure;
  CloseKeepingFirstFailure(*open.names, close_failure);
  CloseKeepingFirstFailure(*open.individuals, close_failure);
  CloseKeepingFirstFailure(*open.marriages, close_failure);
  CloseKeepingFirstFailure(new_names.file(), close_failure);
  if (files.Rename(new_names.name(), name_file)) {
    files.SyncDirectory(name_file);
  } else {
    console.Write("Error in either erasing or killing");
    console.EndLine();
  }
  if (close_failure) throw *close_failure;
}

// The final screen; a preview keeps its layout and says what the rebuild
// would do. `preview_file` is empty for a real rebuild.
void Report(Console& console, int64_t old_size, int64_t new_size, const std::string& preview_file) {
  const bool preview = !preview_file.empty();
  int64_t difference = old_size - new_size;
  const char* verb = preview ? "would delete" : "deleted";
  const char* preposition = "from";
  if (difference < 1) {
    verb = preview ? "would add" : "added";
    preposition = "to";
    difference = -difference;
  }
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
  std::string list_name = slash == std::string::npos ? list : list.substr(slash + 1);
  for (char& c : list_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool in_data_dir =
      platform::SameHostFile(list_dir, platform::ResolveDosPath(run.DataPath + "."));
  for (const char* name : {"indiv2.dat", "marr2.dat", "name2.dat", "name2.tmp"}) {
    const std::string file = run.DataPath + name;
    if ((in_data_dir && list_name == name) ||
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
  ChangeRecorder recorder(*open.names, new_names, run.choices);
  const NewDatabase built = BuildNewNameFile(run, console, open, new_names, &recorder);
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
  const std::string name_file = run.DataPath + "name2.dat";
  // An interrupt from here on waits until NAME2.DAT has been replaced.
  platform::InterruptHold hold;
  RebuildFiles open = OpenPafFiles(run, files, OpenMode::kReadWrite);
  NewNameFile new_names(files, run.DataPath + "name2.tmp");

  const NewDatabase built = BuildNewNameFile(run, console, open, new_names.file());
  WriteBackOrUndo(open, built, new_names);
  Report(console, built.old_size, built.new_size, run.preview_file);
  CloseAndReplace(console, files, open, new_names, name_file);
}

void RunTorvel(TorvelRun& run, Console& console, FileSystem& files) {
  console.ClearScreen();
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
  console.EndLine();
  platform::WriteRightAligned(console, "Press <ENTER> to exit to DOS", 48);
  try {
    console.ReadLine(255);
  } catch (const platform::InputEnded&) {
    // The work is done; the end of input ends the program normally.
  }
}

}  // namespace torvel
