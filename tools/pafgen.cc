// pafgen: writes PAF databases (INDIV2.DAT, MARR2.DAT, NAME2.DAT) for trying
// and testing the programs.
//
//   pafgen demo DIR
//   pafgen large DIR [--individuals N] [--marriages M] [--names K] [--used U]
//                    [--seed S] [--profile random|sorted]
//   pafgen changes DIR FILE [--lines N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "paf/check.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "tools/paf_builder.h"
#include "torvel/change_list.h"
#include "torvel/opening.h"
#include "torvel/suggest.h"

namespace {

constexpr const char kUsage[] =
    "usage: pafgen demo DIR\n"
    "       pafgen large DIR [--individuals N] [--marriages M] [--names K] [--used U]\n"
    "                        [--seed S] [--profile random|sorted]\n"
    "       pafgen changes DIR FILE [--lines N]\n"
    "\n"
    "demo   writes the bundled demo database into DIR.\n"
    "large  writes a large database, the same bytes for the same options:\n"
    "       N individuals (65000), M marriages (30000), K name records beyond the\n"
    "       header (65535), U of them used by live records (70% of K), seed S (1);\n"
    "       profile random (texts met in no order) or sorted (met in ascending\n"
    "       order, so the name tree is a chain).\n"
    "changes  writes FILE, a change list for torvel --apply on the database in DIR:\n"
    "       the N place texts (10000) that most slots of a group hold, each to a\n"
    "       form of its own.\n";

// Gives 2, the exit status for a wrong command line; failures while working end in 1, from the
// handler in main. An empty problem prints the usage text alone.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "pafgen: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// Reads plain decimal digits: a sign, a blank or an empty text gives false. On false, value may
// already be changed: "12x" leaves 12 in it, so callers must not go on with it.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t& value) {
  // Nineteen digits stay below 10^19, which fits in 64 bits, so the multiplication below cannot
  // wrap. Longer texts are refused even where max is UINT64_MAX, and leading zeros count towards
  // the 19.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= max;
}

void PrintSummary(const tools::PafDatabase& db, const testsupport::Database& files,
                  const std::string& dir) {
  // The checker's facts: the deleted records, how many texts a rebuild
  // drops, and the depth of the tree.
  const paf::DatabaseFacts facts =
      paf::CheckDatabase({files.individuals, files.marriages, files.names}).facts;
  // The casts bring the facts to the types that %u and %zu below expect; printf does not convert
  // its arguments.
  const auto deleted_individuals = static_cast<uint32_t>(facts.deleted_individuals);
  const auto deleted_marriages = static_cast<uint32_t>(facts.deleted_marriages);
  const auto unused = static_cast<size_t>(facts.unused_names);
  const auto depth = static_cast<uint32_t>(facts.tree_depth);
  std::printf("%s\n", dir.c_str());
  // Record 0 is counted in the file's records but is no individual, so 101 records are reported as
  // 100 individuals. The marriages are counted alike.
  std::printf("  INDIV2.DAT %7u records: record 0 and %u individuals, %u deleted\n",
              db.individual_records(), db.individual_records() - 1, deleted_individuals);
  std::printf("  MARR2.DAT  %7u records: record 0 and %u marriages, %u deleted\n",
              db.marriage_records(), db.marriage_records() - 1, deleted_marriages);
  // Two records are taken off here, the header and NAME, so 1002 records hold 1000 texts.
  std::printf(
      "  NAME2.DAT  %7u records: header, NAME and %u texts, %zu of them used by no\n"
      "                     live record (a rebuild drops them); tree depth %u\n",
      db.name_records(), db.name_records() - 2, unused, depth);
}

// A change list of the `lines` place texts of the database in `dir` that
// most slots of a group hold, each to a new form: the text with a '*'
// behind it, in place of its 16th character where it has 16.
int WriteChangeList(const std::string& dir, const std::string& file, uint64_t lines) {
  // The texts come back by group, each with the number of slots that hold it. A text met in two
  // groups therefore gives two lines, each with its own count.
  const torvel::DatabaseTexts read =
      torvel::ReadPlaceTexts(platform::HostFileSystem(), torvel::NormaliseDataPath(dir));
  std::vector<torvel::ListedChange> changes;
  for (int group = 0; group < torvel::kPlaceGroups; ++group) {
    for (const auto& [text, slots] : read.texts[group]) {
      // Keeping at most 15 characters leaves room for the mark within the 16 that a name record
      // holds. "Ohio" becomes "Ohio*", and "ABCDEFGHIJKLMNOP" becomes "ABCDEFGHIJKLMNO*". A text
      // of 16 that already ends in '*' would come out unchanged, so it gets '+' instead.
      std::string new_text = text.substr(0, 15) + (text.substr(0, 15) + "*" == text ? "+" : "*");
      changes.push_back({slots, false, group, "", text, new_text});
    }
  }
  // Sorting has to come before the cut below, which keeps the front of the list. Being stable, it
  // leaves equal counts in the order read, lower groups first, so the cut falls at the same place
  // on each run.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto& a, const auto& b) { return a.count > b.count; });
  if (changes.size() > lines) changes.resize(lines);
  platform::WriteTextFile(file, torvel::ChangeListText(changes));
  std::printf("%s: %zu lines\n", file.c_str(), changes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Every command needs DIR, and the two references below need both elements to exist.
  if (args.size() < 2) return Usage("");
  const std::string& command = args[0];
  const std::string& dir = args[1];
  try {
    if (command == "changes") {
      uint64_t lines = 10000;
      // ParseNumber runs only when there are five arguments and the fourth is --lines, so the
      // three-argument form keeps the default of 10000. A bad number ends in the usage text, and
      // what it left in lines is not used.
      if (args.size() != 3 &&
          !(args.size() == 5 && args[3] == "--lines" && ParseNumber(args[4], UINT64_MAX, lines))) {
        return Usage("changes takes DIR FILE [--lines N]");
      }
      return WriteChangeList(dir, args[2], lines);
    }
    tools::PafDatabase db;
    if (command == "demo") {
      if (args.size() != 2) return Usage("demo takes only DIR");
      db = tools::MakeDemoDatabase();
    } else if (command == "large") {
      tools::LargeOptions options;
      // Options come in pairs from index 2 on: in "large out --seed 5", args[2] is the flag and
      // args[3] its value. A flag given twice takes its last value, and options not given keep the
      // defaults of LargeOptions.
      for (std::size_t i = 2; i < args.size(); i += 2) {
        const std::string& flag = args[i];
        // Must come before args[i + 1] is read, as a flag at the end has no value behind it.
        if (i + 1 >= args.size()) return Usage(flag + " needs a value");
        const std::string& value = args[i + 1];
        uint64_t number = 0;
        if (flag == "--profile") {
          if (value == "random") {
            options.order = tools::TextOrder::kRandom;
          } else if (value == "sorted") {
            options.order = tools::TextOrder::kSorted;
          } else {
            return Usage("--profile is random or sorted");
          }
        } else if (flag == "--seed") {
          if (!ParseNumber(value, UINT64_MAX, number)) return Usage("bad --seed " + value);
          options.seed = number;
        } else if (flag == "--individuals" || flag == "--marriages") {
          // Zero is allowed here, unlike for --names. The upper limit also means that the cast to
          // 32 bits loses nothing.
          if (!ParseNumber(value, 65535, number)) return Usage(flag + " is 0 to 65535");
          (flag == "--individuals" ? options.individuals : options.marriages) =
              static_cast<uint32_t>(number);
        } else if (flag == "--names") {
          if (!ParseNumber(value, 65535, number) || number == 0) {
            return Usage("--names is 1 to 65535");
          }
          options.names = static_cast<uint32_t>(number);
        } else if (flag == "--used") {
          // Checked on its own, not against --names, which may still follow on the command line;
          // MakeLargeDatabase gets both numbers as given.
          if (!ParseNumber(value, 65534, number)) return Usage("--used is 0 to 65534");
          options.used = static_cast<uint32_t>(number);
        } else {
          return Usage("unknown option " + flag);
        }
      }
      db = tools::MakeLargeDatabase(options);
    } else {
      return Usage("unknown command " + command);
    }
    const testsupport::Database files = db.Files();
    // The summary is worked out from the same bytes in memory, not read back from DIR. It comes
    // after the writing, so a failure to write prints no summary.
    files.WriteTo(dir);
    PrintSummary(db, files, dir);
  } catch (const std::exception& e) {
    // Also reached by exceptions from the changes command, which returns from inside the try
    // block.
    std::fprintf(stderr, "pafgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
