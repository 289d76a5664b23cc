#include "torvel/driver.h"

#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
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

struct RebuildFiles {
  std::unique_ptr<RecordFile> names;
  std::unique_ptr<RecordFile> individuals;
  std::unique_ptr<RecordFile> marriages;
  std::unique_ptr<RecordFile> new_names;
};

// Walks the records of one kind, renumbering every slot of every live record
// into the new tree; the records stay in memory.
RewrittenRecords WalkRecords(TorvelRun& run, Console& console, paf::RecordKind kind,
                             RecordFile& file, paf::NameFile& names, paf::NameTreeBuilder& builder,
                             std::vector<paf::NamePointer>& renumbered, RecordObserver* observer) {
  const bool individual = kind == paf::kIndividual;
  const std::size_t size = paf::RecordSize(kind);
  const int slots = individual ? paf::kIndividualSlots : paf::kMarriageSlots;
  uint8_t* record = individual ? run.records.individual.data() : run.records.marriage.data();
  uint32_t& number = individual ? run.RIN : run.MRIN;
  const int progress_row = individual ? 5 : 9;

  RewrittenRecords rewritten;
  const uint64_t file_bytes = file.SizeInBytes();
  rewritten.bytes.reserve(file_bytes);
  rewritten.original.reserve(file_bytes);
  paf::PlaceText text;
  for (number = 1; file_bytes > static_cast<uint64_t>(number) * size; ++number) {
    console.GotoXY(47, progress_row);
    console.Write(std::to_string(number));
    console.EndLine();
    file.Read(number, record);
    rewritten.original.insert(rewritten.original.end(), record, record + size);
    if (!paf::IsDeletedRecord(kind, record)) {
      for (int slot = 1; slot <= slots; ++slot) {
        paf::SlotPointer slot_pointer = paf::GetSlotPointer(kind, record, slot);
        if (slot_pointer.pointer == 0) continue;
        paf::NamePointer stored;
        if (!SlotTakesEdits(kind, slot, run.choices)) {
          // The text goes in unchanged, and once stored it is found again at
          // the same record every time.
          paf::NamePointer& known = renumbered[slot_pointer.pointer];
          if (known == 0) {
            names.ReadPlaceText(slot_pointer.pointer, text);
            known = builder.StoreName(text, run.next_free);
          }
          stored = known;
        } else {
          names.ReadPlaceText(slot_pointer.pointer, text);
          EditSlotText(kind, slot, run.records, text, run.choices, run.marks, names);
          stored = builder.StoreName(text, run.next_free);
        }
        paf::SetSlotPointer(record, stored, slot_pointer.offsets);
      }
      ApplyUsaMarks(kind, run.records, run.choices, run.marks);
      if (observer != nullptr) {
        observer->RecordRewritten(
            kind, rewritten.original.data() + rewritten.original.size() - size, record, run.marks);
      }
      rewritten.live.push_back(number);
    }
    rewritten.bytes.insert(rewritten.bytes.end(), record, record + size);
    run.marks = kNoUsaMarks;
  }
  return rewritten;
}

void WriteBack(RecordFile& file, const RewrittenRecords& rewritten,
               const std::vector<uint8_t>& bytes) {
  const std::size_t size = file.record_size();
  for (uint32_t number : rewritten.live) {
    file.Write(number, bytes.data() + (number - 1) * size);
  }
  file.Flush();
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

}  // namespace

void RebuildNameFile(TorvelRun& run, Console& console, FileSystem& files) {
  const std::string name_file = run.DataPath + "name2.dat";
  const std::string new_name_file = run.DataPath + "name2.tmp";
  // A preview reads the PAF files and builds the new name tree in memory.
  const bool preview = !run.preview_file.empty();
  const OpenMode record_mode = preview ? OpenMode::kRead : OpenMode::kReadWrite;
  if (preview) CheckPreviewFile(run);
  // An interrupt from here on waits until NAME2.DAT has been replaced.
  std::optional<platform::InterruptHold> hold;
  if (!preview) hold.emplace();
  RebuildFiles open;
  open.names = files.Open(name_file, paf::kNameRecordSize, OpenMode::kRead);
  open.individuals =
      files.Open(run.DataPath + "indiv2.dat", paf::kIndividualRecordSize, record_mode);
  open.marriages = files.Open(run.DataPath + "marr2.dat", paf::kMarriageRecordSize, record_mode);

  std::unique_ptr<ChangeRecorder> recorder;
  if (preview) {
    open.new_names =
        std::make_unique<platform::MemoryRecordFile>(new_name_file, paf::kNameRecordSize);
    recorder = std::make_unique<ChangeRecorder>(*open.names, *open.new_names, run.choices);
  } else {
    open.new_names = files.Create(new_name_file, paf::kNameRecordSize);
  }
  int64_t old_size = 0;
  int64_t new_size = 0;
  bool writing_back = false;
  RewrittenRecords individuals;
  RewrittenRecords marriages;
  try {
    paf::NameTreeBuilder builder(*open.new_names);
    run.next_free = builder.StartNameTree(run.choices.UsaLevelFourChoice == '5');

    console.ClearScreen();
    platform::WriteLineAt(console, 25, 2, "***    STANDBY   ***");
    platform::WriteLineAt(console, 25, 4, "Processing names in ");
    platform::WriteLineAt(console, 20, 5, "Individual record  RIN # ");
    paf::NameFile names(*open.names);
    // New record numbers of the old texts that went in unedited.
    std::vector<paf::NamePointer> renumbered(paf::kMaxNameRecord + 1, 0);
    individuals = WalkRecords(run, console, paf::kIndividual, *open.individuals, names, builder,
                              renumbered, recorder.get());
    if (open.marriages->SizeInRecords() >= 2) {
      platform::WriteLineAt(console, 25, 8, "Processing names in ");
      platform::WriteLineAt(console, 21, 9, "Marriage record MRIN # ");
      marriages = WalkRecords(run, console, paf::kMarriage, *open.marriages, names, builder,
                              renumbered, recorder.get());
    }

    old_size = static_cast<int64_t>(open.names->SizeInRecords());
    new_size = static_cast<int64_t>(open.new_names->SizeInRecords());
    builder.FinishNameTree(static_cast<uint32_t>(new_size));
    if (preview) {
      platform::WriteTextFile(run.preview_file, recorder->changes().Text());
      Report(console, old_size, new_size, run.preview_file);
      for (auto* file : {&open.names, &open.individuals, &open.marriages}) (*file)->Close();
      return;
    }
    open.new_names->Flush();
    // From here on the records point into the new name file, which is
    // complete on the disk.
    writing_back = true;
    WriteBack(*open.individuals, individuals, individuals.bytes);
    WriteBack(*open.marriages, marriages, marriages.bytes);
  } catch (...) {
    // A preview has nothing on the disk to put back or remove.
    if (preview) throw;
    bool keep_new_names = false;
    if (writing_back) {
      // Some records may point into name2.tmp already: put every one back
      // as it was read. Should that fail too, name2.tmp stays, for the
      // records that point into it.
      try {
        WriteBack(*open.individuals, individuals, individuals.original);
        WriteBack(*open.marriages, marriages, marriages.original);
      } catch (const platform::Failure&) {
        keep_new_names = true;
      }
    }
    if (!keep_new_names) {
      open.new_names.reset();
      files.Erase(new_name_file);
      throw;
    }
    try {
      throw;
    } catch (const platform::Failure& failure) {
      platform::RunError error = failure.error();
      error.detail += "; the records could not all be put back as they were, and " + new_name_file +
                      ", the new name file that some of them point into, is kept";
      throw platform::Failure(error);
    }
  }

  Report(console, old_size, new_size, run.preview_file);
  // Everything is on the disk: a failed close must not keep the new name
  // file from taking the place of the old one.
  std::exception_ptr close_failure;
  for (auto* file : {&open.names, &open.individuals, &open.marriages, &open.new_names}) {
    try {
      (*file)->Close();
    } catch (const platform::Failure&) {
      if (!close_failure) close_failure = std::current_exception();
    }
  }
  if (files.Rename(new_name_file, name_file)) {
    files.SyncDirectory(name_file);
  } else {
    console.Write("Error in either erasing or killing");
    console.EndLine();
  }
  if (close_failure) std::rethrow_exception(close_failure);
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
