// The United States place test: whether the state-level text of a place names
// a state or territory of the United States.
#ifndef TORVEL_EDITS_CLASSIFY_PLACE_H_
#define TORVEL_EDITS_CLASSIFY_PLACE_H_

#include <array>
#include <string_view>

#include "paf/name_file.h"

namespace edits {

// The state pieces joined in groups of three with nothing between them, so a
// text may match across the join of two pieces of one group but not across
// two groups.
extern const std::array<std::string_view, 4> kStateSearchTexts;
// Words that would otherwise be found inside a state name, and Canadian
// provinces; each text begins and ends with a blank.
extern const std::array<std::string_view, 3> kExclusionTexts;

// Classifies a place text in its padded 17-position form: 'S' for a state,
// 'P' for a Louisiana parish (mode 'C' only), 'N' otherwise. In mode 'C' the
// answer chooses the county term, so Louisiana and the territories without
// counties are told apart; any other mode is the plain state test.
char ClassifyPlaceText(const paf::PlaceText& place_text, char mode);

// Classifies the old text of a slot, as NAME2.DAT held it before the
// rebuild; an empty text (pointer 0) gives 'N'.
char ClassifySlotText(const paf::PlaceText& old_text, char mode);

}  // namespace edits

#endif  // TORVEL_EDITS_CLASSIFY_PLACE_H_
