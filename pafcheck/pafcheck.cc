#include "pafcheck/pafcheck.h"

#include "paf/check.h"
#include "platform/data_path.h"

namespace pafcheck {
namespace {

constexpr const char kUsage[] =
    "usage: pafcheck [--quiet] [DIR]\n"
    "Checks INDIV2.DAT, MARR2.DAT and NAME2.DAT in DIR (the current directory\n"
    "by default) and says whether they are sound; changes nothing.\n"
    "DIR is a host path when it holds '/' or begins with '.' or '~', else a DOS\n"
    "path (C: is the current directory, C:\\PAF\\ is /PAF/).\n"
    "  --quiet   print only the summary line\n"
    "  --help    print this text\n"
    "Exit status: 0 sound, 1 a problem found, 2 could not check.\n";

// A typed DOS path as a directory that file names follow: a lone drive
// letter gets its colon, anything longer than a drive its closing backslash.
std::string NormaliseDosPath(std::string typed) {
  if (typed.size() == 1) typed += ':';
  if (typed.size() > 2 && typed.back() != '\\') typed += '\\';
  return typed;
}

std::string Count(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The lines of what was counted that is no problem.
std::string Facts(const paf::DatabaseFacts& facts) {
  auto records = [](uint64_t whole) { return whole == 0 ? 0 : whole - 1; };
  std::string text = "INDIV2.DAT holds " +
                     Count(records(facts.individual_records), "individual", "individuals") + " (" +
                     std::to_string(facts.deleted_individuals) + " deleted), MARR2.DAT " +
                     Count(records(facts.marriage_records), "marriage", "marriages") + " (" +
                     std::to_string(facts.deleted_marriages) + " deleted), NAME2.DAT " +
                     Count(records(facts.name_records), "text", "texts") + " in a tree " +
                     std::to_string(facts.tree_depth) + " deep.\n";
  text += Count(facts.unused_names, "name record is", "name records are") +
          " used by no live record: a TORVEL rebuild removes " +
          (facts.unused_names == 1 ? "it" : "them") + ".\n";
  if (facts.blank_padded_texts != 0 || facts.unclosed_texts != 0) {
    text += Count(facts.blank_padded_texts, "text is", "texts are") + " padded with blanks, " +
            Count(facts.unclosed_texts, "text has", "texts have") +
            " 17 characters and no closing 0: PAF writes both, and the programs read them.\n";
  }
  return text;
}

}  // namespace

int RunPafcheck(const std::vector<std::string>& args, platform::FileSystem& files, std::string& out,
                std::string& err) {
  bool quiet = false;
  bool have_dir = false;
  std::string typed;
  for (const std::string& arg : args) {
    if (arg == "--help") {
      out += kUsage;
      return kSound;
    }
    if (arg == "--quiet") {
      quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      err += "pafcheck: unknown option " + arg + "\n" + kUsage;
      return kNotChecked;
    } else if (have_dir) {
      err += "pafcheck: only one DIR\n" + std::string(kUsage);
      return kNotChecked;
    } else {
      typed = arg;
      have_dir = true;
    }
  }
  const std::string data_path = platform::NormaliseTypedPath(typed, NormaliseDosPath);
  const std::string shown = data_path.empty() ? "the current directory" : data_path;

  paf::CheckOptions options;
  options.kept_problems = kShownProblems;
  const paf::DirectoryCheck check = paf::CheckDataDirectory(files, data_path, options);
  if (!check.checked()) {
    if (!quiet) {
      for (const std::string& report : check.unreadable) out += report + "\n";
    }
    out += "could not check " + shown + ": " + Count(check.unreadable.size(), "file", "files") +
           " missing or unreadable\n";
    return kNotChecked;
  }
  const paf::CheckResult& result = check.result;
  if (!quiet) {
    for (const paf::Problem& problem : result.problems) {
      out += paf::DescribeProblem(problem) + "\n";
    }
    if (result.problem_count > result.problems.size()) {
      out += "... and " +
             Count(result.problem_count - result.problems.size(), "problem", "problems") +
             " more\n";
    }
    out += Facts(result.facts);
  }
  if (result.sound()) {
    out += "sound: no problems in " + shown + "\n";
    return kSound;
  }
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
