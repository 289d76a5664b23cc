/*
 * Checks the three PAF files of one directory and turns what was found into lines of text and an
 * exit status. RunPafcheck sorts the words of the command line, asks paf::CheckDataDirectory for
 * one result, and leaves early on whatever rules out a verdict: a wrong command line, no such
 * directory, files in use, a commit half done, unreadable files. Otherwise it adds the problems,
 * the counts and the verdict, in that order. The helpers return their text, and RunPafcheck alone
 * appends to out and err.
 */
#include "pafcheck/pafcheck.h"

#include <optional>

#include "paf/backup_sets.h"
#include "paf/check.h"
#include "platform/command_line.h"
#include "platform/data_path.h"

namespace pafcheck {
namespace {

// The table serves twice: ParseCommandLine reads the options by it, and kUsage carries it for the
// help text. RunPafcheck looks "quiet" up by its long name, so a change of that name must be made
// there too.
constexpr platform::CommandOption kOptions[] = {
    {"quiet", 'q', platform::OptionArgument::kNone, "", "print only the verdict"},
    {"help", 'h', platform::OptionArgument::kNone, "", "show this help and exit"},
    {"version", 0, platform::OptionArgument::kNone, "", "show the version and exit"},
};

constexpr char kVersion[] = "pafcheck 1.0\n";

constexpr char kSummary[] =
    "Usage: pafcheck [OPTION]... [DIR]\n"
    "Checks INDIV2.DAT, MARR2.DAT and NAME2.DAT in DIR (the current directory by\n"
    "default) and says whether they are sound; changes nothing.\n"
    "\n";

// The exit statuses told here must stay in step with kSound, kProblemFound and kNotChecked in the
// header.
constexpr char kDetails[] =
    "\n"
    "One line for each problem, with the file, the record and what a TORVEL rebuild\n"
    "does about it, then what was counted, then the verdict. Exit status: 0 sound,\n"
    "1 a problem found, 2 not checked (a file missing or unreadable, TORVEL at work\n"
    "on the files, an interrupted rebuild pending, files that TORVEL did not leave\n"
    "there, or a wrong command line).\n";

const platform::CommandUsage kUsage = {"pafcheck", kVersion, kSummary, kDetails, kOptions};

// "1 text", "2 texts"; "no texts" for none.
std::string Count(uint64_t count, const char* one, const char* many) {
  // A caller that needs a verb passes it with the noun, so that both agree with the number:
  // Count(1, "text is", "texts are") gives "1 text is", and 17 gives "17 texts are".
  if (count == 0) return std::string("no ") + many;
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// ", 3 of them deleted", or nothing when none is.
std::string Deleted(uint64_t deleted) {
  return deleted == 0 ? "" : ", " + std::to_string(deleted) + " of them deleted";
}

// The lines of what was counted that is no problem, one a file and one a
// fact; a count of none is no line.
std::string Facts(const paf::DatabaseFacts& facts, bool name_file) {
  // The header is record 0 and no individual or marriage, so 51 whole records are 50 individuals.
  // An empty file has no header to take off; without the test for 0 the unsigned subtraction would
  // wrap to a huge count.
  auto records = [](uint64_t whole) { return whole == 0 ? 0 : whole - 1; };
  std::string text = "INDIV2.DAT holds " +
                     Count(records(facts.individual_records), "individual", "individuals") +
                     Deleted(facts.deleted_individuals) + ".\n";
  text += "MARR2.DAT holds " + Count(records(facts.marriage_records), "marriage", "marriages") +
          Deleted(facts.deleted_marriages) + ".\n";
  // Without the root "NAME" there is no tree to describe, so the report ends with the two files of
  // records.
  if (!name_file) return text;
  // The texts after the root "NAME".
  const uint64_t texts = facts.name_records < 2 ? 0 : facts.name_records - 2;
  // Header and root are both taken off: 3 records are 1 text, and a file of fewer than 2 records
  // gives 0 instead of wrapping.
  text += "NAME2.DAT holds " + Count(texts, "text", "texts") + " in a tree " +
          std::to_string(facts.tree_depth) + " deep.\n";
  if (facts.unused_names != 0) {
    text += Count(facts.unused_names, "name record is", "name records are") +
            " used by no live record: a TORVEL rebuild removes " +
            (facts.unused_names == 1 ? "it" : "them") + ".\n";
  }
  // PAF writes both, and the programs read them.
  if (facts.blank_padded_texts != 0) {
    text += Count(facts.blank_padded_texts, "text is", "texts are") +
            " padded with blanks, as PAF pads them.\n";
  }
  if (facts.unclosed_texts != 0) {
    text += Count(facts.unclosed_texts, "text has", "texts have") +
            " 17 characters and no closing 0, as PAF may write them.\n";
  }
  return text;
}

// The one problem line of a NAME2.DAT that is no name file at all, where
// every pointer would be a problem of its own.
std::string NotANameFile(const paf::CheckResult& result) {
  // The caller has already found that the root is not "NAME", so the number of records is enough
  // to choose the reason: 0 for an empty file, 1 for a header alone, and from 2 on a root is there
  // but with another text.
  const uint64_t records = result.facts.name_records;
  return std::string("NAME2.DAT: not a PAF name file: ") +
         (records == 0   ? "it holds no whole record"
          : records == 1 ? "it holds no root record"
                         : "its first text is not \"NAME\"") +
         (result.stops_rebuild != 0 ? "; this stops a TORVEL rebuild: restore a backup"
                                    : "; restore a backup") +
         "\n";
}

// The line on the backup sets that TORVEL kept, "" when there are none.
std::string BackupSets(platform::FileSystem& files, const std::string& data_path) {
  // The last name is reported as the most recent set, so this depends on BackupSetNames giving the
  // sets oldest first.
  const std::vector<std::string> sets = paf::BackupSetNames(files, data_path);
  if (sets.empty()) return "";
  // Two lines, each of them short enough for 80 columns.
  return Count(sets.size(), "backup set", "backup sets") + " of earlier TORVEL rebuilds in " +
         data_path + paf::kBackupFolderName + ";\ntorvel --undo puts back the most recent, " +
         sets.back() + ".\n";
}

}  // namespace

int RunPafcheck(const std::vector<std::string>& args, platform::FileSystem& files, std::string& out,
                std::string& err) {
  // The options go through the table that every program reads its options
  // by; the one word that is no option is DIR.
  std::vector<const char*> option_words;
  std::vector<std::string> dirs;
  for (const std::string& arg : args) {
    // Options may stand before or after DIR, since the words are sorted by their first character.
    // A lone "-" has only one character and counts as a directory.
    if (arg.size() > 1 && arg[0] == '-') {
      // These pointers lead into the strings of args, which outlive the parsing.
      option_words.push_back(arg.c_str());
    } else {
      dirs.push_back(arg);
    }
  }
  const platform::CommandLine line = platform::ParseCommandLine(option_words, kOptions);
  std::string refused = line.error;
  // An error in the options is reported ahead of a surplus directory. With "a/" and "b/" the
  // second word is the one named.
  if (refused.empty() && dirs.size() > 1) refused = "unexpected argument '" + dirs[1] + "'";
  if (!refused.empty()) {
    err += platform::RefusalLine("pafcheck", refused);
    return kNotChecked;
  }
  // Comes after the refusal, so --help together with two directories is still refused. The status
  // 0 here means only that the text was given; no file has been looked at.
  if (const std::optional<std::string> text = platform::HelpOrVersion(line, kUsage)) {
    out += *text;
    return kSound;
  }
  const bool quiet = line.Find("quiet") != nullptr;
  // DIR is a path of this system, as for every command.
  const std::string data_path = dirs.empty() ? std::string() : platform::HostDirectory(dirs[0]);
  const std::string shown = data_path.empty() ? "the current directory" : data_path;

  // A data path ends in "/", so the added "." asks for the directory itself, and a mistyped DIR
  // gets its own message instead of a list of missing files. An empty path is the current
  // directory and needs no test.
  if (!data_path.empty() && !files.Exists(data_path + ".")) {
    out += "could not check " + shown + ": there is no such directory\n";
    return kNotChecked;
  }
  paf::CheckOptions options;
  // Limits only the problems kept for printing; problem_count still counts them all, which the
  // "more" line and the verdict depend on.
  options.kept_problems = kShownProblems;
  const paf::DirectoryCheck check = paf::CheckDataDirectory(files, data_path, options);
  // Files that TORVEL holds may change during the check, so this answer goes ahead of the other
  // findings. As with each "could not check" line below, --quiet does not suppress it.
  if (check.in_use) {
    out += "could not check " + shown +
           ": TORVEL is at work on these files; check them when it has ended\n";
    return kNotChecked;
  }
  if (check.unfinished.kind == paf::UnfinishedRebuild::kForeign) {
    if (!quiet) out += paf::ForeignStateWords(check.unfinished, shown) + "\n";
    out += "could not check " + shown + ": " + check.unfinished.foreign_entry +
           " is not what TORVEL would leave there\n";
    return kNotChecked;
  }
  // The files now come from two states of the database, and problems between them would tell
  // nothing about either. So no problem is listed, and the run counts as not checked, not as
  // unsound.
  if (check.unfinished.kind == paf::UnfinishedRebuild::kCommitBegun) {
    if (!quiet) {
      out += check.unfinished.undo
                 ? "An undo was interrupted here after the files of its backup set were committed: "
                   "starting TORVEL completes it, and they take the place of the rebuilt ones.\n"
                 : "A rebuild was interrupted here after the new files were committed: starting "
                   "TORVEL completes it, and the rebuilt files take the place of the old ones.\n";
    }
    out += "could not check " + shown +
           ": an interrupted rebuild is pending, and the files are part old, part new\n";
    return kNotChecked;
  }
  // The reports name the files one by one, and their number goes into the closing line: with two
  // files missing it says "2 files missing or unreadable".
  if (!check.checked()) {
    if (!quiet) {
      for (const std::string& report : check.unreadable) out += report + "\n";
    }
    out += "could not check " + shown + ": " + Count(check.unreadable.size(), "file", "files") +
           " missing or unreadable\n";
    return kNotChecked;
  }
  const paf::CheckResult& result = check.result;
  // A name file's root is "NAME".
  const bool name_file = result.facts.name_root;
  if (!quiet) {
    // One line takes the place of the whole problem list, which would otherwise name the pointers
    // one after another for a single cause.
    if (!name_file) {
      out += NotANameFile(result);
    } else {
      for (const paf::Problem& problem : result.problems) {
        out += paf::DescribeProblem(problem) + "\n";
      }
      // With 300 problems and 200 kept, this adds "... and 100 problems more"; when all were kept
      // there is no such line.
      if (result.problem_count > result.problems.size()) {
        out += "... and " +
               Count(result.problem_count - result.problems.size(), "problem", "problems") +
               " more\n";
      }
    }
    out += Facts(result.facts, name_file);
    out += BackupSets(files, data_path);
    // Leftovers are told but do not touch the verdict, because the old files are still whole and
    // are the ones that were checked.
    if (check.unfinished.kind == paf::UnfinishedRebuild::kLeftovers) {
      out += std::string(check.unfinished.undo ? "An undo" : "A rebuild") +
             " was interrupted here before its new files were committed: the files checked are "
             "the old ones, whole; starting TORVEL removes what it left.\n";
    }
  }
  if (result.sound()) {
    out += "sound: no problems in " + shown + "\n";
    return kSound;
  }
  // This verdict gives no number of repairs, as the advice is to restore a backup whatever else
  // was counted.
  if (!name_file) {
    out += "not sound: NAME2.DAT in " + shown + " is not a PAF name file; restore a backup\n";
    return kProblemFound;
  }
  // Both counts are unsigned, so the repairs must be among the problems counted. With 2 problems
  // and 1 repair the line ends "repairs 1, 1 needs a backup"; with nothing left over it says
  // "repairs it" for one problem and "repairs all of them" for more.
  const uint64_t needs_backup = result.problem_count - result.rebuild_repairs;
  out += "not sound: " + Count(result.problem_count, "problem", "problems") + " in " + shown +
         "; a TORVEL rebuild repairs " +
         (needs_backup == 0
              ? std::string(result.problem_count == 1 ? "it" : "all of them")
              : std::to_string(result.rebuild_repairs) + ", " + std::to_string(needs_backup) +
                    " need" + (needs_backup == 1 ? "s" : "") + " a backup") +
         "\n";
  return kProblemFound;
}

}  // namespace pafcheck
