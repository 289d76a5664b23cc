// The preview of a rebuild: the stages of a real rebuild, with the new name
// tree in memory, up to the check; the changes they would make are listed in
// a text file instead of being made, as a change list (torvel/change_list.h).
#ifndef TORVEL_PREVIEW_H_
#define TORVEL_PREVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "torvel/change_list.h"
#include "torvel/choices.h"
#include "torvel/walk.h"

namespace torvel {

// Adds to `changes` what the walks gave every slot of every live record of
// `after`, the records rewritten, from `before`, their bytes as read: the
// old texts from `old_names`, the new ones from `tree`, with the USA marks
// of each record and its level fours before them (RewritePointers). A slot
// that holds no text counts in a place that has a text in another level.
void ListChanges(const EditChoices& choices, const uint8_t* before, const RecordsRead& after,
                 const std::vector<UsaMarks>& marks, const std::vector<LevelFours>& level_fours,
                 paf::NameFile& old_names, const paf::NameTreeBuilder& tree,
                 ChangeCollector& changes);

// The text proper of a PlaceText: what stands before its first character 0.
std::string TextProper(const paf::PlaceText& text);

}  // namespace torvel

#endif  // TORVEL_PREVIEW_H_
