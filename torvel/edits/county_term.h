// Adding and removing the county term of a United States county text: " Co."
// for a county, " Par." for a Louisiana parish.
//
// Both take the county text in its padded 17-position form and change it in
// place, and both take the place test's answer for the level above: 'S' for
// a county, 'P' for a parish; any other answer leaves the text alone. A text
// is shortened only by writing character 0, so letters behind the first
// character 0 may stay in the text.
#ifndef TORVEL_EDITS_COUNTY_TERM_H_
#define TORVEL_EDITS_COUNTY_TERM_H_

#include "paf/name_file.h"

namespace edits {

// Brings a county term at the end of the text into the standard form, or
// appends it so that the result ends at position 16 at the latest. Where the
// term would need a position that a character of the name holds, the text is
// left exactly as it came in: no letter of the name is ever cut.
void AddCountyTerm(paf::PlaceText& text, char answer);

// Cuts the county term, and everything after it, off the text. A term
// followed by letters is the start of another word and stays.
void RemoveCountyTerm(paf::PlaceText& text, char answer);

}  // namespace edits

#endif  // TORVEL_EDITS_COUNTY_TERM_H_
