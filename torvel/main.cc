// TORVEL: rebuilds the PAF name file NAME2.DAT.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>

#include "paf/backup_sets.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/data_path.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/program.h"
#include "torvel/apply.h"
#include "torvel/driver.h"
#include "torvel/opening.h"
#include "torvel/suggest.h"
#include "torvel/undo.h"

namespace {

// The options; a new one is a row here and its answer in main.
const platform::CommandOption kOptions[] = {
    {"help", 'h', platform::OptionArgument::kNone, "", "show this help and exit"},
    {"version", 0, platform::OptionArgument::kNone, "", "show the version and exit"},
    {"preview", 0, platform::OptionArgument::kRequired, "FILE",
     "list in FILE what a rebuild would change, and change nothing"},
    {"no-backup", 0, platform::OptionArgument::kNone, "",
     "keep no backup set of the files a rebuild replaces"},
    {"undo", 0, platform::OptionArgument::kOptional, "DIR|SET",
     "undo the last rebuild in DIR (default .) or restore SET"},
    {"list", 0, platform::OptionArgument::kOptional, "DIR", "list the backup sets of DIR and exit"},
    {"apply", 0, platform::OptionArgument::kRequired, "FILE",
     "rebuild, and give the place texts the changes that FILE lists"},
    {"suggest", 0, platform::OptionArgument::kRequiredThenOptional, "FILE",
     "list in FILE changes that put the places of DIR in one form", "DIR"},
};

// What cannot mean anything together: one run undoes, lists, suggests or
// previews, only a rebuild keeps a backup set, and only a rebuild or its
// preview applies a change list.
const platform::OptionConflict kConflicts[] = {
    {"undo", "list"},         {"undo", "preview"},    {"list", "preview"},   {"suggest", "undo"},
    {"suggest", "list"},      {"suggest", "preview"}, {"no-backup", "undo"}, {"no-backup", "list"},
    {"no-backup", "suggest"}, {"apply", "undo"},      {"apply", "list"},     {"apply", "suggest"},
};

// The title screen that AskDataPath draws spells the same version and date in a literal of its
// own, and opening_test.cc compares that screen whole, so a new version has to be entered in all
// three places.
constexpr char kVersion[] = "torvel 2.0 (14 Feb 1994)\n";

// The text stops at "Options:" because the rows of kOptions belong between it and kUsageEnd. The
// backslashes in the printf example are doubled so that the shell's printf sees the escapes: \n
// answers the title, \020 is octal for 16, which is kProceedKey, "C:" and its \n answer the path
// prompt, and 7 begins the rebuild from the menu.
constexpr char kUsageTop[] =
    "Usage: torvel [OPTION]...\n"
    "Rebuilds the PAF name file NAME2.DAT: copies every name and place text that\n"
    "INDIV2.DAT and MARR2.DAT still point to into a fresh name file, rewrites the\n"
    "pointers and drops the texts that nothing uses. On the way it can edit place\n"
    "names: the county term, state names and postal codes, \"USA\" in level four.\n"
    "It changes your files: it keeps the old ones of its last three rebuilds in\n"
    "torvel-backup/ of the data directory, and --undo puts them back.\n"
    "\n"
    "TORVEL is interactive: it takes an 80x25 terminal and asks for everything,\n"
    "the directory of the PAF files first (a path such as ~/paf or ., or a DOS\n"
    "path: C: is the current directory). When standard input is not a terminal\n"
    "it reads its keys and lines from it, as in this plain rebuild of the files\n"
    "in the current directory:\n"
    "  printf '\\n\\020C:\\n7\\n\\n' | torvel\n"
    "\n"
    "With --preview FILE it asks the same and makes the same walk with the same\n"
    "edits, but changes no file: it gives the number of name records a rebuild\n"
    "would delete and lists in FILE (UTF-8, tab-separated, a header line) each\n"
    "change of a text with the number of places it changes, the largest first,\n"
    "and then the level fours that get or lose \"USA\":\n"
    "  $ column -t -s \"$(printf '\\t')\" changes.tsv\n"
    "  Count  Change  Places               Level above  Old text       New text\n"
    "  3      text    birth/death level 2               Franklin       Franklin Co.\n"
    "  2      text    burial level 2                    Summit County  Summit Co.\n"
    "  3      USA     birth/death level 4               United States  USA\n"
    "  2      USA     birth/death level 4  Ohio                        USA\n"
    "Level above, where a change depends on it, is the old text of the level\n"
    "above (for level four: level three).\n"
    "\n"
    "With --apply FILE it rebuilds and gives the place texts the changes that\n"
    "FILE lists, in the preview's columns (the preview's own list is one), in\n"
    "place of the chosen edits; with no edit chosen it makes the list's changes\n"
    "and no others. A list with a bad line is refused, with the line, before\n"
    "anything is changed. The backup set keeps a copy of the list.\n"
    "\n"
    "torvel --suggest FILE [DIR] changes nothing and writes to FILE the changes\n"
    "that put the place texts of DIR (the current directory when left out) that\n"
    "look like one place written in several ways (\"Essex CO,\", \"Essex County\")\n"
    "into the form that most places use, as a list for --apply.\n"
    "\n"
    "torvel --undo [DIR] shows the last backup set of DIR (the current directory\n"
    "when left out) and asks \"Restore? [Y/N]\"; Y puts its files back and removes\n"
    "it. torvel --list [DIR] lists the sets; --undo SET restores set SET of the\n"
    "current directory, --undo DIR/torvel-backup/SET one of DIR.\n"
    "\n"
    "Options:\n";

constexpr char kUsageEnd[] =
    "\n"
    "Exit status: 0 when it runs through (quitting included), 1 when piped input\n"
    "ends while it waits for a key or a line, 2 after a run-time error, on a bad\n"
    "argument or on a change list with a bad line, 3 when the files stay\n"
    "unchanged although a rebuild or an undo was asked for, or the directory was\n"
    "refused (in use, or holding files that TORVEL did not leave there).\n"
    "\n"
    "More in torvel(1) and in README.md, installed as share/doc/pafutils/README.md.\n";

// The date and time of `now`, "2026-12-24 04:30:12", local or in UTC.
std::string DateTime(std::time_t now, bool utc) {
  // Starting empty makes "" the result when the time cannot be converted. The format gives 19
  // characters for a four-digit year, so with the final null it takes 20 of the 32.
  char text[32] = "";
  std::tm parts;
  // Both functions fill the caller's `parts` and return null when the year does not fit; `parts`
  // then holds nothing usable, so the formatting is skipped.
  if ((utc ? gmtime_r(&now, &parts) : localtime_r(&now, &parts)) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  }
  return text;
}

// The options are tied to main by their text alone: line.Find("list") must spell the name as its
// row in kOptions does, and the compiler does not check it.
const platform::CommandUsage kUsage = {"torvel",  kVersion, kUsageTop,
                                       kUsageEnd, kOptions, kConflicts};

}  // namespace

int main(int argc, char** argv) {
  platform::CommandLine line;
  // A status ends the run here, and without one `line` is ready for the lookups below. main has no
  // branch for "help" or "version", so these must be answered inside this call.
  if (std::optional<int> status = platform::ReadCommandLine(argc, argv, kUsage, line)) {
    return *status;
  }
  // The callbacks below fill this object by reference, and it is read again after RunProgram
  // returns, so it has to live out here.
  torvel::TorvelRun run;
  // The list, suggest and undo branches all return, so what gets past them is a rebuild or a
  // preview. kConflicts pairs these modes with one another, so the order of the branches settles
  // nothing.
  if (const platform::GivenOption* list = line.Find("list")) {
    try {
      // The argument is read by the same rule as for --undo, but only its directory counts here; a
      // set named in it is not used.
      const std::string data_path = torvel::ReadUndoTarget(list->value).data_path;
      platform::FileSystem& files = platform::HostFileSystem();
      // Both must be missing before the directory is refused: one that has lost INDIV2.DAT but
      // still holds backup sets gets its list.
      if (!files.Exists(data_path + "indiv2.dat") &&
          paf::BackupSetNames(files, data_path).empty()) {
        std::cerr << "torvel: there are no PAF data files in " << data_path << "\n";
        return 2;
      }
      // The arguments follow the POSIX order, in which LC_ALL overrides LC_CTYPE and that
      // overrides LANG. A variable that is not set arrives as a null pointer.
      std::cout << torvel::ListBackupSets(
          files, data_path,
          platform::IsUtf8Locale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                 std::getenv("LANG")));
      return 0;
    } catch (const platform::Failure& failure) {
      std::cerr << "torvel: " << failure.what() << "\n";
      return 2;
    }
  }
  if (const platform::GivenOption* suggest = line.Find("suggest")) {
    // FILE is required, so `value` is there to dereference, but it can still be empty, as from
    // --suggest "".
    if (suggest->value->empty()) {
      return platform::RefuseCommandLine("torvel", "option '--suggest' needs FILE");
    }
    // DIR is a path of this system, as on every command line.
    const std::string data_path = platform::HostDirectory(suggest->second_value.value_or(""));
    return torvel::RunSuggest(platform::HostFileSystem(), *suggest->value, data_path, std::cout,
                              std::cerr);
  }
  if (const platform::GivenOption* undo = line.Find("undo")) {
    const torvel::UndoTarget target = torvel::ReadUndoTarget(undo->value);
    // RunUndo is handed the set but not the directory, which travels in `run`, so this must come
    // before the call.
    run.DataPath = target.data_path;
    const int status = platform::RunProgram("torvel", [&run, &target](platform::Console& console) {
      torvel::RunUndo(run, target.set, console, platform::HostFileSystem());
    });
    // The callback returns nothing, so the outcome of the undo comes back in `run`. A nonzero
    // status of RunProgram goes first: 2 with an exit_status of 3 gives 2, and 0 with 3 gives 3.
    return status != 0 ? status : run.exit_status;
  }
  run.keep_backup = line.Find("no-backup") == nullptr;
  // The clock is read once so that both stamps name the same instant; two readings could fall on
  // either side of a second.
  const std::time_t now = std::time(nullptr);
  run.started = DateTime(now, false);
  run.started_utc = DateTime(now, true);
  if (const platform::GivenOption* preview = line.Find("preview")) {
    // An empty preview_file is how a plain rebuild looks, so letting --preview "" through would
    // change the files that the user only wanted to look at.
    if (preview->value->empty()) {
      return platform::RefuseCommandLine("torvel", "option '--preview' needs FILE");
    }
    run.preview_file = *preview->value;
  }
  // The whole list is read and judged before any screen, so that a list
  // with a fault changes nothing.
  torvel::AppliedList applied;
  if (const platform::GivenOption* apply = line.Find("apply")) {
    if (apply->value->empty()) {
      return platform::RefuseCommandLine("torvel", "option '--apply' needs FILE");
    }
    // The stream is passed along for the report on a bad list, so main adds no message and just
    // gives the status.
    if (!torvel::ReadAppliedList(*apply->value, applied, std::cerr)) return 2;
    run.applied_list = &applied;
  }
  // --apply and --preview may come together, as kConflicts has no such pair; `run` then carries
  // both the list and the preview file into this call.
  const int status = platform::RunProgram("torvel", [&run](platform::Console& console) {
    torvel::RunTorvel(run, console, platform::HostFileSystem());
  });
  return status != 0 ? status : run.exit_status;
}
