#include "torvel/driver.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paf/backup_sets.h"
#include "paf/check.h"
#include "paf/commit.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/own_files.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory_files.h"
#include "platform/text_file.h"
#include "torvel/apply.h"
#include "torvel/dispatch.h"
#include "torvel/menu.h"
#include "torvel/opening.h"
#include "torvel/preview.h"
#include "torvel/progress.h"
#include "torvel/walk.h"

namespace torvel {
namespace {

using platform::Console;
using platform::FileSystem;
using platform::OpenMode;
using platform::RecordFile;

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

// The new database in memory, name2.tmp aside: the record files as the
// walks rewrote them (none for a file that holds no whole record, which
// stays as it is), and with a preview the records as read.
struct NewDatabase {
  RecordsRead individuals;
  RecordsRead marriages;
  // With a preview: the USA marks of each record.
  std::vector<UsaMarks> individual_marks;  // by RIN
  std::vector<UsaMarks> marriage_marks;    // by MRIN
  // With a preview: the level fours of the marked records before the marks.
  std::vector<LevelFours> individual_level_fours;  // by RIN
  std::vector<LevelFours> marriage_level_fours;    // by MRIN
  std::unique_ptr<uint8_t[]> individuals_as_read;
  std::unique_ptr<uint8_t[]> marriages_as_read;
  int64_t old_size = 0;  // records of NAME2.DAT
  int64_t new_size = 0;  // records of name2.tmp
  // With --apply: the slots that each line of the list held for, by rule.
  std::vector<uint64_t> list_matched;
};

// A copy of the bytes of `records`.
std::unique_ptr<uint8_t[]> BytesOf(const RecordsRead& records) {
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(records.size());
  std::copy(records.bytes.get(), records.bytes.get() + records.size(), bytes.get());
  return bytes;
}

// The stages of the walk of one record file: read it whole, store the new
// texts of its slots, rewrite its pointers. `as_read`, `marks` and
// `level_fours`, when given (a preview), keep the records as read and
// RewritePointers' marks.
RecordsRead WalkRecordFile(const TorvelRun& run, paf::RecordKind kind, RecordFile& file,
                           paf::NameFile& old_names, NewTexts& texts, ListedEdits* listed,
                           ProgressLine& progress, std::unique_ptr<uint8_t[]>* as_read,
                           std::vector<UsaMarks>* marks, std::vector<LevelFours>* level_fours) {
  RecordsRead records = ReadRecords(kind, file);
  StoreTexts(run.choices, records, file, old_names, texts, progress, listed);
  if (as_read != nullptr) *as_read = BytesOf(records);
  RewritePointers(run.choices, records, texts.remembered, listed, marks, level_fours);
  return records;
}

// Reads the old name file whole and walks the individuals, then the
// marriages, into memory, with the progress screen; nothing is written.
// With `keep_as_read` (a preview) the records as read are kept too.
NewDatabase WalkRecordFiles(const TorvelRun& run, Console& console, platform::Clock& clock,
                            RebuildFiles& open, paf::NameFile& old_names, NewTexts& texts,
                            bool keep_as_read) {
  // With --apply, the change list's lines for the slots they hold for.
  std::optional<ListedEdits> listed;
  if (run.applied_list != nullptr) listed.emplace(*run.applied_list, run.choices, old_names);
  ListedEdits* lines = listed ? &*listed : nullptr;
  NewDatabase built;
  console.ClearScreen();
  platform::WriteLineAt(console, 25, 2, "***    STANDBY   ***");
  platform::WriteLineAt(console, 25, 4, "Processing names in ");
  platform::WriteLineAt(console, 20, 5, "Individual record  RIN # ");
  old_names.ReadIntoMemory();
  ProgressLine individuals(console, clock, 5);
  built.individuals =
      WalkRecordFile(run, paf::kIndividual, *open.individuals, old_names, texts, lines, individuals,
                     keep_as_read ? &built.individuals_as_read : nullptr,
                     keep_as_read ? &built.individual_marks : nullptr,
                     keep_as_read ? &built.individual_level_fours : nullptr);
  // Only a file that holds a marriage beyond record 0 is walked.
  if (open.marriages->SizeInRecords() >= 2) {
    platform::WriteLineAt(console, 25, 8, "Processing names in ");
    platform::WriteLineAt(console, 21, 9, "Marriage record MRIN # ");
    ProgressLine marriages(console, clock, 9);
    built.marriages = WalkRecordFile(run, paf::kMarriage, *open.marriages, old_names, texts, lines,
                                     marriages, keep_as_read ? &built.marriages_as_read : nullptr,
                                     keep_as_read ? &built.marriage_marks : nullptr,
                                     keep_as_read ? &built.marriage_level_fours : nullptr);
  }
  if (listed) built.list_matched = listed->matched();
  return built;
}

// Writes the rewritten records of one file whole, next to the old one.
void WriteNewRecordFile(paf::NewFiles& new_files, const std::string& final_name,
                        const RecordsRead& records) {
  if (records.whole == 0) return;
  new_files.Create(final_name, paf::RecordSize(records.kind))
      .WriteRecords(0, records.whole, records.bytes.get());
}

// Links the new name tree and writes it whole into name2.tmp, and notes the
// sizes of the old and the new name file.
void WriteNewNameFile(RebuildFiles& open, RecordFile& new_names, NewTexts& texts,
                      NewDatabase& built) {
  texts.tree.WriteNameTree();
  built.old_size = static_cast<int64_t>(open.names->SizeInRecords());
  built.new_size = static_cast<int64_t>(new_names.SizeInRecords());
}

// The new name file and every rewritten record are complete here, and
// nothing has been replaced yet: they pass the check that pafcheck makes of
// any database, or the rebuild stops. The check reads name2.tmp back.
void CheckNewDatabase(const TorvelRun& run, RecordFile& new_names, const NewDatabase& built) {
  auto as_text = [](const RecordsRead& records) {
    return std::string_view(reinterpret_cast<const char*>(records.bytes.get()), records.size());
  };
  paf::CheckRebuiltDatabase(new_names, as_text(built.individuals), as_text(built.marriages),
                            run.choices.PutsUsaIntoLevelFour());
}

// The commit: closes the old files and puts the new ones in their place,
// all or none. True when done; false when nothing could be replaced.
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

// With --apply, what the final screen says of the list after the report.
void ReportAppliedList(Console& console, const TorvelRun& run, const NewDatabase& built) {
  if (run.applied_list == nullptr) return;
  for (const std::string& line :
       AppliedListReport(*run.applied_list, built.list_matched, run.choices)) {
    console.Write(line);
    console.EndLine();
  }
}

// The edit choices as lines of the backup set's text; `with_list` for a
// rebuild with a change list, which is no plain one without them.
std::string DescribeChoices(const EditChoices& c, bool with_list) {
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
  if (c.AddsCountyTerm()) add("1: add the county term" + county_levels);
  if (c.RemovesCountyTerm()) add("2: remove the county term" + county_levels);
  if (c.StateNamesToCodes()) add("3: state names to postal codes" + state_levels);
  if (c.CodesToStateNames()) add("4: postal codes to state names" + state_levels);
  if (c.PutsUsaIntoLevelFour()) add("5: put \"USA\" into level four");
  if (c.TakesUsaOutOfLevelFour()) add("6: take \"USA\" out of level four");
  if (!lines.empty()) return lines;
  return with_list ? "Options: none\n" : "Options: none (a plain rebuild)\n";
}

// The text of the backup set: what was run, on what, and what it reported.
std::string RebuildText(const TorvelRun& run, const NewDatabase& built) {
  const SizeChange change = SizeChangeOf(built.old_size, built.new_size, false);
  std::string text = "TORVEL rebuild of " + run.started + " in " + run.DataPath + "\n";
  text += DescribeChoices(run.choices, run.applied_list != nullptr);
  if (run.applied_list != nullptr) {
    // The list named, with a copy of it in the set, so that an undo shows
    // what it takes back.
    std::vector<std::string> lines =
        AppliedListReport(*run.applied_list, built.list_matched, run.choices);
    lines.front() = "Change list " + run.applied_list->file + ", kept in this set as " +
                    paf::kBackupListName + ":";
    for (const std::string& line : lines) text += line + "\n";
  }
  return text + "You " + change.verb + " " + std::to_string(change.records) + " records " +
         change.preposition + " your NAME2.DAT file.\n";
}

// What the backup stage kept: the set ("" for none), or the failure that
// kept none.
struct KeptBackup {
  std::string set;
  std::string text;  // its rebuild.txt, written at the commit point
  std::optional<platform::Failure> failure;
};

// Keeps the backup set of the files the rebuild is to replace, once every
// new file is complete and checked; a set that cannot be kept is told of,
// not thrown.
KeptBackup KeepBackup(const TorvelRun& run, FileSystem& files, const NewDatabase& built) {
  KeptBackup kept;
  if (!run.keep_backup) return kept;
  try {
    kept.text = RebuildText(run, built);
    kept.set = paf::KeepBackupSet(files, run.DataPath, run.started_utc);
  } catch (const platform::Failure& failure) {
    kept.failure = failure;
    return kept;
  }
  if (run.applied_list == nullptr) return kept;
  try {
    platform::WriteSmallFile(files,
                             paf::BackupSetPath(run.DataPath, kept.set) + paf::kBackupListName,
                             run.applied_list->text);
  } catch (const platform::Failure& failure) {
    // A set that does not hold the list it names is no set to keep.
    paf::RemoveBackupSet(files, run.DataPath, kept.set);
    kept.set.clear();
    kept.failure = failure;
  }
  return kept;
}

// NAME2.DAT for reading, INDIV2.DAT and MARR2.DAT in `mode`, in this order.
// A record file that stops a rebuild (paf::WhatStopsRebuild) fails here,
// before anything is read or written.
RebuildFiles OpenPafFiles(const TorvelRun& run, FileSystem& files, OpenMode mode) {
  RebuildFiles open;
  open.names = files.Open(run.DataPath + "name2.dat", paf::kNameRecordSize, OpenMode::kRead);
  open.individuals = files.Open(run.DataPath + "indiv2.dat", paf::kIndividualRecordSize, mode);
  open.marriages = files.Open(run.DataPath + "marr2.dat", paf::kMarriageRecordSize, mode);
  paf::FailWhereRebuildStops(*open.individuals, paf::kIndividual);
  paf::FailWhereRebuildStops(*open.marriages, paf::kMarriage);
  return open;
}

}  // namespace

// A list of changes is written new and takes its name (WriteTextFile), and
// never stands in for a file that the programs keep or read: a link, a PAF
// file, a new file or the marker, or anything in the backup sets
// (paf::WhyNotAnOutput). Its folder must take a new file.
void CheckListFile(const std::string& list, const std::string& data_path,
                   const std::string& writer) {
  const std::string why = paf::WhyNotAnOutput(platform::HostFileSystem(), data_path, list);
  if (!why.empty()) {
    platform::Fail(platform::kAccessDenied, platform::Operation::kCreate, list, -1,
                   "it " + why + ", and " + writer + " writes none of TORVEL's files");
  }
  platform::CheckTextFileCanBeWritten(list);
}

namespace {

// A preview: the stages of a rebuild up to the check, over the PAF files
// opened for reading only, with name2.tmp in memory; then the list of
// changes in place of the backup set and the commit.
void PreviewRebuild(TorvelRun& run, Console& console, FileSystem& files, platform::Clock& clock) {
  CheckListFile(run.preview_file, run.DataPath, "a preview");
  RebuildFiles open = OpenPafFiles(run, files, OpenMode::kRead);
  platform::MemoryRecordFile new_names(run.DataPath + "name2.tmp", paf::kNameRecordSize);
  NewTexts texts(new_names, run.choices.PutsUsaIntoLevelFour());
  paf::NameFile old_names(*open.names);
  NewDatabase built = WalkRecordFiles(run, console, clock, open, old_names, texts, true);
  WriteNewNameFile(open, new_names, texts, built);
  // A rebuild that would stop on its check stops the preview the same way.
  CheckNewDatabase(run, new_names, built);
  ChangeCollector changes;
  if (built.individuals.whole != 0) {
    ListChanges(run.choices, built.individuals_as_read.get(), built.individuals,
                built.individual_marks, built.individual_level_fours, old_names, texts.tree,
                changes);
  }
  if (built.marriages.whole != 0) {
    ListChanges(run.choices, built.marriages_as_read.get(), built.marriages, built.marriage_marks,
                built.marriage_level_fours, old_names, texts.tree, changes);
  }
  platform::WriteTextFile(run.preview_file, ChangeListText(changes.Changes()));
  Report(console, built.old_size, built.new_size, run.preview_file);
  ReportAppliedList(console, run, built);
  std::optional<platform::Failure> close_failure;
  CloseKeepingFirstFailure(*open.names, close_failure);
  CloseKeepingFirstFailure(*open.individuals, close_failure);
  CloseKeepingFirstFailure(*open.marriages, close_failure);
  if (close_failure) throw *close_failure;
}

}  // namespace

// The stages of a rebuild, in the order they run.
void RebuildNameFile(TorvelRun& run, Console& console, FileSystem& files, platform::Clock& clock) {
  if (!run.preview_file.empty()) return PreviewRebuild(run, console, files, clock);
  // An interrupt from here on waits until the files are replaced, or the
  // rebuild has failed, and is then told of in a line.
  platform::InterruptHold hold;
  InterruptNotice notice(console);
  RebuildFiles open = OpenPafFiles(run, files, OpenMode::kReadWrite);
  paf::NewFiles new_files(files, run.DataPath);
  RecordFile& new_names = new_files.Create("name2.dat", paf::kNameRecordSize);
  NewTexts texts(new_names, run.choices.PutsUsaIntoLevelFour());
  paf::NameFile old_names(*open.names);

  NewDatabase built = WalkRecordFiles(run, console, clock, open, old_names, texts, false);
  WriteNewRecordFile(new_files, "indiv2.dat", built.individuals);
  WriteNewRecordFile(new_files, "marr2.dat", built.marriages);
  WriteNewNameFile(open, new_names, texts, built);
  CheckNewDatabase(run, new_names, built);
  const KeptBackup kept = KeepBackup(run, files, built);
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
    platform::WriteWrapped(console, platform::RunErrorCause(failure.error()));
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  // The set becomes whole when the replacement is committed.
  if (!backup_set.empty()) new_files.CompleteSetAtCommit(backup_set, kept.text);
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
    // The commit called off took the set with it.
    console.Write("Error in either erasing or killing");
    console.EndLine();
    console.Write("The new files could not replace the old ones: your files are unchanged.");
    console.EndLine();
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  // Only now are the new files ready to use.
  Report(console, built.old_size, built.new_size, run.preview_file);
  ReportAppliedList(console, run, built);
  if (run.keep_backup) paf::PruneBackupSets(files, run.DataPath, backup_set);
}

StartRecovery RecoverAtStart(FileSystem& files, const std::string& data_path) {
  const paf::RecoveryResult result = paf::RecoverUnfinishedRebuild(files, data_path);
  StartRecovery start;
  switch (result.recovery) {
    case paf::Recovery::kForeign:
      // Nothing is touched, the backup sets neither.
      start.foreign = true;
      start.line = paf::ForeignStateWords(result.state, data_path);
      return start;
    case paf::Recovery::kCompleted:
      start.line = "An interrupted rebuild was completed: your files are rebuilt.";
      break;
    case paf::Recovery::kUndoCompleted:
      start.line = "An interrupted undo was completed: your files are as before that rebuild.";
      if (result.set_left) {
        start.line += " Its backup set could not be removed: remove it from " + data_path +
                      paf::kBackupFolderName + " before the next --undo.";
      }
      break;
    case paf::Recovery::kUndoCalledOff:
      start.line = "An interrupted undo was called off: your files are as they were before it.";
      break;
    case paf::Recovery::kLeftoversRemoved:
      start.line = "An interrupted rebuild was undone: your files are as they were.";
      break;
    case paf::Recovery::kNothing:
      break;
  }
  // A set without its rebuild.txt belongs to no rebuild that was committed.
  paf::RemoveUnfinishedSets(files, data_path);
  return start;
}

namespace {

// The list of a preview, checked before the menu: a failure says what to
// give --preview instead.
void CheckPreviewTarget(const std::string& list, const std::string& data_path) {
  try {
    CheckListFile(list, data_path, "a preview");
  } catch (const platform::Failure& failure) {
    const int number = failure.error().number;
    throw failure.WithAdvice(
        std::string("Your files are unchanged: a preview changes none. ") +
        (number == platform::kPathNotFound   ? "Give --preview a file in a folder that exists."
         : number == platform::kAccessDenied ? "Give --preview another file: one in a folder you "
                                               "can write to, and none of those TORVEL reads or "
                                               "writes."
                                             : "Mend the cause, or give --preview another file."));
  }
}

// What a failure of the rebuild means for the files, and what to do next.
std::string AfterFailedRebuild(const TorvelRun& run, FileSystem& files,
                               const platform::Failure& failure) {
  if (!run.preview_file.empty()) return "This was a preview: no file was changed.";
  paf::UnfinishedRebuild unfinished = paf::UnfinishedRebuild::kNone;
  try {
    unfinished = paf::FindUnfinishedRebuild(files, run.DataPath).kind;
  } catch (const platform::Failure&) {
    return "";  // what the directory holds is not known
  }
  if (unfinished == paf::UnfinishedRebuild::kCommitBegun) {
    return "The new files were being put in place: start TORVEL again on this directory "
           "and it completes the rebuild.";
  }
  switch (failure.error().number) {
    case platform::kDiskFull:
      return "Your files are unchanged. Make room on the disk and start TORVEL again.";
    case platform::kDiskReadError:
      return "Your files are unchanged. pafcheck tells what is wrong with them.";
    default:
      return "Your files are unchanged.";
  }
}

}  // namespace

void RunTorvel(TorvelRun& run, Console& console, FileSystem& files, platform::Clock& clock) {
  console.ClearScreen();
  // Held from the data path to the end: no other program works on the files.
  std::unique_ptr<platform::DirectoryLock> lock;
  std::string recovery_line;
  for (;;) {
    std::string typed;
    do {
      typed = AskDataPath(console, run.DataPath, run.QuitAnswer);
    } while (run.DataPath.empty() && !run.Quit());
    if (run.Quit()) break;
    std::string cannot_open;
    const std::string found = FindDataFiles(files, run.DataPath, typed, &cannot_open);
    if (found.empty()) {
      console.ClearScreen();
      if (cannot_open.empty()) {
        platform::WriteLineAt(console, 22, 12, "Data Files not found in " + run.DataPath);
      } else {
        // There, but not to be opened: the cause, not "not found".
        console.GotoXY(1, 12);
        platform::WriteWrapped(
            console, "INDIV2.DAT in " + run.DataPath + " cannot be opened: " + cannot_open + ".");
      }
      continue;
    }
    run.DataPath = found;
    // A preview only reads: it leaves an unfinished rebuild as it is, and
    // reads no database in the middle of one.
    const bool preview = !run.preview_file.empty();
    lock =
        files.LockDirectory(run.DataPath + "indiv2.dat",
                            preview ? platform::LockMode::kShared : platform::LockMode::kExclusive);
    if (!lock) {
      console.ClearScreen();
      // A long path breaks between words, not inside one.
      console.GotoXY(1, 12);
      platform::WriteWrapped(console, "Another program is using the data files in " + run.DataPath);
      run.exit_status = kUnchangedExitStatus;
      break;
    }
    if (preview) {
      const paf::UnfinishedState unfinished = paf::FindUnfinishedRebuild(files, run.DataPath);
      if (unfinished.kind == paf::UnfinishedRebuild::kCommitBegun ||
          unfinished.kind == paf::UnfinishedRebuild::kForeign) {
        console.ClearScreen();
        console.GotoXY(1, 12);
        platform::WriteWrapped(
            console,
            unfinished.kind == paf::UnfinishedRebuild::kForeign
                ? paf::ForeignStateWords(unfinished, run.DataPath)
                : "A rebuild was interrupted here: start TORVEL without --preview to complete it.");
        run.exit_status = kUnchangedExitStatus;
        break;
      }
    } else {
      StartRecovery recovery;
      {
        platform::InterruptHold hold;
        recovery = RecoverAtStart(files, run.DataPath);
      }
      if (recovery.foreign) {
        console.ClearScreen();
        console.GotoXY(1, 12);
        platform::WriteWrapped(console, recovery.line);
        run.exit_status = kUnchangedExitStatus;
        break;
      }
      recovery_line = recovery.line;
    }
    // A file that cannot be read, or a directory that takes no new file,
    // fails now, before the user has chosen anything; so does a list of
    // changes that cannot be written.
    try {
      CheckDataDirectory(files, run.DataPath, preview);
      if (preview) CheckPreviewTarget(run.preview_file, run.DataPath);
    } catch (const platform::Failure& failure) {
      // What the recovery did is told too: the run ends here.
      if (recovery_line.empty()) throw;
      throw failure.WithAdvice(recovery_line + " " + failure.error().advice);
    }
    run.choices = EditChoices();
    AskEditChoices(console, run.choices, run.QuitAnswer);
    if (run.Quit()) break;
    try {
      RebuildNameFile(run, console, files, clock);
    } catch (const platform::Failure& failure) {
      throw failure.WithAdvice(AfterFailedRebuild(run, files, failure));
    }
    break;
  }

  if (run.Quit()) {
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
