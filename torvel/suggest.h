// torvel --suggest: a change list for the place texts that look like one
// place written in several ways, ready for --apply.
//
// Two texts of one group of places are variants of one another when they are
// the same after these rules, and only then:
//   - case, blanks and punctuation are set aside ("Essex CO," "ESSEX CO");
//   - a county or parish term at the end is one term in any form (" Co",
//     " Co.", " CO,", " County"; " Par", " Par.", " Parish");
//   - in levels three and four, where states stand, a state or province is
//     one place as its name, its postal code or a common abbreviation
//     ("Massachusetts", "MA", "Mass.").
// Each variant is mapped to the form that most slots of its group hold; on a
// tie, to a form in capitals and small letters before one in capitals or
// small letters alone, then to the first in code page order. A variant that
// differs from that form only in case gets no line: the new name file holds
// one record for both. Name slots get no line.
#ifndef TORVEL_SUGGEST_H_
#define TORVEL_SUGGEST_H_

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "torvel/change_list.h"

namespace torvel {

// The key under which the variants of `text` meet: the same for two texts
// exactly when the rules above make them variants. `state_level` for the
// levels three and four. Empty for a text without letters or digits, which
// is no variant of anything.
std::string VariantKey(std::string_view text, bool state_level);

// The texts proper of the slots of each group of places, each with the
// number of slots that hold it.
using TextCounts = std::map<std::string, uint64_t>;
using GroupTexts = std::array<TextCounts, kPlaceGroups>;

// The lines that map each variant to its group's form, the most slots
// first, then by group and old text.
std::vector<ListedChange> SuggestChanges(const GroupTexts& texts);

// The texts of the place slots of every live record of the database in
// `data_path`, read under a shared lock on the directory. A pointer beyond
// NAME2.DAT names no text. Sets `in_use` and reads nothing when another
// program holds the directory, or when a rebuild was cut short in it after
// it began to replace the files (`interrupted`).
struct DatabaseTexts {
  GroupTexts texts;
  bool in_use = false;
  bool interrupted = false;
  // What makes the directory's marker or a new file foreign, and what to
  // do (paf::ForeignStateWords); "" when nothing is.
  std::string foreign;
};
DatabaseTexts ReadPlaceTexts(platform::FileSystem& files, const std::string& data_path);

// torvel --suggest FILE [DIR]: writes the list of the suggested changes for
// the database in `data_path` to `list_file`, a host path, and tells on
// `out` what it holds; the failures go to `err`. Changes nothing else.
// Returns the exit status: 0, 2 when the files cannot be read or FILE not
// written, 3 when the directory is in use.
int RunSuggest(platform::FileSystem& files, const std::string& list_file,
               const std::string& data_path, std::ostream& out, std::ostream& err);

}  // namespace torvel

#endif  // TORVEL_SUGGEST_H_
