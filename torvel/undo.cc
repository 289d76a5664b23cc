#include "torvel/undo.h"

#include <cctype>
#include <memory>
#include <vector>

#include "paf/backup_sets.h"
#include "paf/check.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/data_path.h"
#include "platform/files.h"
#include "platform/interrupts.h"

namespace torvel {
namespace {

using platform::Console;
using platform::FileSystem;

// The lines of `text`, without their line ends.
std::vector<std::string> LinesOf(const std::string& text) {
  // A line end closes a line and does not open another: "a\n\nb\n" gives "a", "" and "b", and an
  // empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Writes `text` line by line from where the cursor stands.
void WriteLines(Console& console, const std::string& text) {
  for (const std::string& line : LinesOf(text)) {
    console.Write(line);
    console.EndLine();
  }
}

// Asks until the answer is Y or N; true for Y.
bool AskRestore(Console& console) {
  console.Write("Restore? [Y/N]");
  for (;;) {
    // Either case is accepted; other keys are passed over without an echo, so the screen shows
    // just the answer that counted.
    const int key = std::toupper(console.ReadKey());
    if (key == 'Y' || key == 'N') {
      console.Write(std::string(1, static_cast<char>(key)));
      console.EndLine();
      return key == 'Y';
    }
  }
}

// The set to restore, or "" after saying on the screen that there is none.
std::string ChooseSet(TorvelRun& run, const std::string& set, Console& console, FileSystem& files) {
  const std::vector<std::string> sets = paf::BackupSetNames(files, run.DataPath);
  // The last name is the most recent because BackupSetNames puts the most recent last.
  if (set.empty() && !sets.empty()) return sets.back();
  // A set asked for by name must be on the list, so a mistyped one ends here and is never made
  // into a path.
  for (const std::string& name : sets) {
    if (name == set) return name;
  }
  console.Write("There is no backup set " + (set.empty() ? std::string() : set + " ") + "in " +
                run.DataPath + paf::kBackupFolderName);
  console.EndLine();
  run.exit_status = kUnchangedExitStatus;
  return "";
}

// What makes set `set` unfit to restore: a file it cannot read, or a
// problem that stops a rebuild, which the rebuild that kept the set could
// not have made from sound files. "" when the set may be restored.
std::string DamageOfSet(FileSystem& files, const std::string& data_path, const std::string& set) {
  // An unreadable file is reported before any problem in the records. Problems with another remedy
  // do not count as damage, since the old files may have had them before the rebuild.
  const paf::DirectoryCheck check =
      paf::CheckDatabaseFiles(files, paf::BackupSetPath(data_path, set));
  if (!check.unreadable.empty()) return check.unreadable.front();
  for (const paf::Problem& problem : check.result.problems) {
    if (problem.remedy != paf::Remedy::kStopsRebuild) continue;
    std::string line = paf::DatabaseFileName(problem.file);
    // A negative record number marks a problem with no record to name; record 0 is still named.
    if (problem.record >= 0) line += " record " + std::to_string(problem.record);
    return line + ": " + problem.what;
  }
  // Problems past those kept in full are only counted.
  if (check.result.stops_rebuild > 0) return "a file of the set is damaged";
  return "";
}

void UndoUnderLock(TorvelRun& run, const std::string& wanted, Console& console, FileSystem& files) {
  StartRecovery recovery;
  {
    platform::InterruptHold hold;
    recovery = RecoverAtStart(files, run.DataPath);
  }
  if (!recovery.line.empty()) platform::WriteWrapped(console, recovery.line);
  if (recovery.foreign) {
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  const std::string set = ChooseSet(run, wanted, console, files);
  if (set.empty()) return;
  console.Write("Backup set " + set + " in " + run.DataPath + paf::kBackupFolderName + ":");
  console.EndLine();
  console.EndLine();
  WriteLines(console, paf::ReadBackupText(files, run.DataPath, set));
  console.EndLine();
  const std::string damage = DamageOfSet(files, run.DataPath, set);
  if (!damage.empty()) {
    WriteLines(console, "The backup set is damaged and cannot be restored: " + damage + ".\n" +
                            "Nothing was restored: your files and the set are unchanged.");
    run.exit_status = kUnchangedExitStatus;
    return;
  }
  console.Write("It puts back INDIV2.DAT, MARR2.DAT and NAME2.DAT as they were before that run.");
  console.EndLine();
  if (!AskRestore(console)) {
    console.Write("Nothing was restored: your files are unchanged.");
    console.EndLine();
    return;
  }
  bool restored = false;
  bool set_left = false;
  {
    // An interrupt waits until the files are back and the set is gone, or
    // the restore failed.
    platform::InterruptHold hold;
    restored = paf::RestoreBackupSet(files, run.DataPath, set, &set_left);
  }
  if (!restored) {
    console.Write("The backup set could not replace your files: they are unchanged.");
    run.exit_status = kUnchangedExitStatus;
  } else if (set_left) {
    WriteLines(console,
               "Your files are as they were before that run, but the set could not be\n"
               "removed: remove " +
                   paf::BackupSetPath(run.DataPath, set) + " before the next --undo.");
    return;
  } else {
    console.Write("Your files are as they were before that run; the set is removed.");
  }
  console.EndLine();
}

}  // namespace

UndoTarget ReadUndoTarget(const std::optional<std::string>& value) {
  UndoTarget target;
  // A path of this system, as on every command line: only '/' separates.
  std::string typed = value.value_or("");
  const std::size_t last = typed.find_last_of('/');
  const std::string last_part = last == std::string::npos ? typed : typed.substr(last + 1);
  if (paf::IsBackupSetName(last_part)) {
    target.set = last_part;
    typed = last == std::string::npos ? std::string() : typed.substr(0, last);
    const std::size_t folder = typed.find_last_of('/');
    const std::string folder_part = folder == std::string::npos ? typed : typed.substr(folder + 1);
    if (platform::SameFileName(folder_part, paf::kBackupFolderName)) {
      typed = folder == std::string::npos ? std::string() : typed.substr(0, folder + 1);
    }
  }
  target.data_path = platform::HostDirectory(typed);
  return target;
}

void RunUndo(TorvelRun& run, const std::string& set, Console& console, FileSystem& files) {
  console.ClearScreen();
  if (!files.Exists(run.DataPath + "indiv2.dat")) {
    // A mistyped set's name is taken for a directory.
    console.Write("There is no backup set or data directory " + run.DataPath);
    console.EndLine();
    run.exit_status = kUnchangedExitStatus;
  } else {
    // The lock object lives to the end of this branch, so it covers the question and the replace
    // but is gone before the exit prompt waits for a key.
    std::unique_ptr<platform::DirectoryLock> lock =
        files.LockDirectory(run.DataPath + "indiv2.dat", platform::LockMode::kExclusive);
    if (!lock) {
      console.Write("Another program is using the data files in " + run.DataPath);
      console.EndLine();
      run.exit_status = kUnchangedExitStatus;
    } else {
      UndoUnderLock(run, set, console, files);
    }
  }
  ExitPrompt(console);
}

std::string ListBackupSets(FileSystem& files, const std::string& data_path, bool utf8) {
  const std::vector<std::string> sets = paf::BackupSetNames(files, data_path);
  const std::vector<std::string> foreign = paf::ForeignBackupEntries(files, data_path);
  const std::string folder = data_path + paf::kBackupFolderName;
  std::string list;
  if (sets.empty()) {
    list = "There is no backup set in " + folder + ".\n";
  } else {
    list = "Backup sets in " + folder + ", the most recent last:\n";
    for (const std::string& set : sets) {
      list += "\n" + set + "\n";
      for (const std::string& line : LinesOf(paf::ReadBackupText(files, data_path, set))) {
        list += "  " + line + "\n";
      }
    }
  }
  if (!foreign.empty()) list += "\n";
  for (const std::string& line : foreign) list += line + "\n";
  if (!sets.empty()) {
    list +=
        "\ntorvel --undo SET restores set SET of the current directory; torvel --undo\n"
        "DIR/" +
        std::string(paf::kBackupFolderName) + "/SET one of directory DIR.\n";
  }
  // Each byte as the screen shows it: a text from the disk never acts on
  // the terminal.
  std::string shown;
  for (const std::string& line : LinesOf(list)) {
    platform::AppendCp437Glyphs(line, utf8, shown);
    shown += '\n';
  }
  return shown;
}

}  // namespace torvel
