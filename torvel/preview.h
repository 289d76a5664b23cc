// The preview of a rebuild: the stages of a real rebuild, with the new name
// tree in memory, up to the check; the changes they would make are listed in
// a text file instead of being made.
#ifndef TORVEL_PREVIEW_H_
#define TORVEL_PREVIEW_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/files.h"
#include "torvel/choices.h"
#include "torvel/walk.h"

namespace torvel {

// One kind of change: every slot of these places whose text goes from
// `old_text` to `new_text` (texts proper, in the bytes of the name file).
struct PlaceChange {
  // Level four set to "USA" or cleared by the USA option, rather than a text
  // edited (or met in another case form in the new tree).
  bool usa = false;
  std::string places;  // such as "birth/death level 2", "marriage level 4", "name"
  std::string old_text;
  std::string new_text;

  bool operator<(const PlaceChange& other) const;
};

// The places a slot holds, as the list of changes names them: birth and
// death together (they share their level questions), christening, burial,
// marriage, each with the level; "name" for a slot that holds no place.
std::string SlotPlaces(paf::RecordKind kind, int slot);

// The changes of a preview, each with the number of slots it changes.
class ChangeList {
 public:
  void Add(const PlaceChange& change, uint64_t slots = 1) { counts_[change] += slots; }

  struct Line {
    PlaceChange change;
    uint64_t slots;
  };
  // The text changes and then the USA changes, each by count, the largest
  // first, and then by places, old and new text.
  std::vector<Line> Lines() const;
  // The lines as UTF-8 text, tab-separated, after a header line.
  std::string Text() const;

 private:
  std::map<PlaceChange, uint64_t> counts_;
};

// The header line of the list of changes, without its line end.
extern const char kChangeListHeader[];

// Adds to `changes` the change of every slot of every live record of
// `after`, the records rewritten, from `before`, their bytes as read, with
// the USA marks of each record: the old texts from `old_names`, the new
// ones from `tree`.
void ListChanges(const EditChoices& choices, const uint8_t* before, const RecordsRead& after,
                 const std::vector<UsaMarks>& marks, paf::NameFile& old_names,
                 const paf::NameTreeBuilder& tree, ChangeList& changes);

// The text proper of a PlaceText: what stands before its first character 0.
std::string TextProper(const paf::PlaceText& text);

}  // namespace torvel

#endif  // TORVEL_PREVIEW_H_
