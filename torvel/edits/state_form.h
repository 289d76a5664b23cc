// Turning state and province names into two-letter postal codes and back.
#ifndef TORVEL_EDITS_STATE_FORM_H_
#define TORVEL_EDITS_STATE_FORM_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "paf/name_file.h"

namespace edits {

struct StateVariant {
  std::string_view text;  // empty for an unused entry of a row
  bool whole_text_only;   // matches only when the whole text is the variant
};

struct StateVariantRow {
  std::string_view code;
  std::array<StateVariant, 4> variants;
};

// The rows in the order in which they are tried. An earlier row wins over a
// later one whose variant also occurs in the text ("VERMONT" holds "MONT"),
// so the rows must never be sorted.
extern const std::array<StateVariantRow, 67> StateVariantTable;
// The number of variants in the table.
std::size_t StateVariantCount();

struct StateNameRow {
  std::string_view code;
  std::string_view name;
};

// The names as they are written into a text; three are longer than the
// 17 positions of a text.
extern const std::array<StateNameRow, 67> StateNameTable;

// Replaces a text in which a state or province name or abbreviation begins
// at position 1 or right after a blank by its code in capitals; other texts
// stay as they are.
void StateNamesToCodes(paf::PlaceText& text);

// Replaces a text that is a code alone, in any case, by the full name; other
// texts stay as they are. The name is padded with character 0 to 17
// positions or, when longer, handed on whole.
void CodesToStateNames(paf::PlaceText& text);

// Appends character 0 to a text of 16 characters or fewer until it has 17.
void FillPlaceText(paf::PlaceText& text);

}  // namespace edits

#endif  // TORVEL_EDITS_STATE_FORM_H_
