// Adding and removing the county term of a United States county text: " Co."
// for a county, " Par." for a Louisiana parish.
//
// Both take the county text in its padded 17-position form and change it in
// place, and both take the place test's answer for the level above: 'S' for
// a county, 'P' for a parish; any other answer leaves the text alone. Texts
// are shortened only by writing character 0.
#ifndef TORVEL_EDITS_COUNTY_TERM_H_
#define TORVEL_EDITS_COUNTY_TERM_H_

#include "paf/name_file.h"

namespace edits {

// Gives the text exactly one term at its end: a county or parish term that
// ends it, in any mix of capitals and with a point or a comma or neither,
// becomes " Co." (answer 'S', county term) or " Par." (answer 'P', or a
// parish term), and a text without one gets its answer's term. The text
// stays exactly as it came in where a term stands before another word, no
// name stands before the term, or the result would be longer than the 16
// characters that the name file keeps. Where the text changes, every
// position behind the new text holds character 0.
void AddCountyTerm(paf::PlaceText& text, char answer);

// Cuts the county term, and everything after it, off the text. A term
// followed by letters is the start of another word and stays.
void RemoveCountyTerm(paf::PlaceText& text, char answer);

}  // namespace edits

#endif  // TORVEL_EDITS_COUNTY_TERM_H_
