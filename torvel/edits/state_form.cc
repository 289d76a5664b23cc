/*
 * Rewrites a place text from a state or province name to its two-letter code and back, driven by
 * two constant tables. On the way to a code, the first 17 positions are folded to capitals and
 * tried at each word start against candidates from an index of the variant table; the hit with the
 * lowest table order decides, not the leftmost one. The way back looks up the code and replaces
 * the whole text. Only the codes tie the tables together, so a new one needs a row in both to
 * convert both ways.
 */
#include "torvel/edits/state_form.h"

#include <cstdint>
#include <string>
#include <vector>

#include "paf/letters.h"
#include "torvel/edits/positions.h"

namespace edits {

namespace {

// Needed for variants that also occur in other place texts. "Adams Co." holds CO. behind a blank,
// but its position 4 is m, so it is not taken for Colorado; "Cal" alone becomes CA while "Calhoun"
// stays.
constexpr bool kWholeTextOnly = true;

}  // namespace

// A variant needs no word end behind it, so TENN also covers Tennessee. One longer than 17
// characters could never match, hence DISTRICT OF COLU with 16. Order matters where a variant
// holds another behind a blank: WEST VIRGINIA contains VIRGINIA, so WV has to stay ahead of VA. A
// bare code such as AL is no variant and is left as it is.
const std::array<StateVariantRow, 67> StateVariantTable = {{
    {"AL", {{{"ALABAMA", false}, {"AL.", false}}}},
    {"AK", {{{"ALASKA", false}, {"AK.", false}}}},
    {"AZ", {{{"ARIZONA", false}, {"ARIZ", false}, {"AZ.", false}}}},
    {"AR", {{{"ARKANSAS", false}, {"ARK", false}, {"AR.", false}}}},
    {"CA", {{{"CALIFORNIA", false}, {"CAL", kWholeTextOnly}, {"CALIF", false}, {"CA.", false}}}},
    {"CZ", {{{"CANAL ZONE", false}, {"CZ.", false}}}},
    {"CO", {{{"COLORADO", false}, {"CO.", kWholeTextOnly}}}},
    {"CT", {{{"CONN", false}, {"CT.", false}}}},
    {"DE", {{{"DEL", false}, {"DE.", false}}}},
    {"DC", {{{"DISTRICT OF COLU", false}, {"D.C.", false}, {"DC.", false}}}},
    {"FL", {{{"FLORIDA", false}, {"FLA", false}, {"FL.", false}}}},
    {"GA", {{{"GEORGIA", false}, {"GA.", false}}}},
    {"GU", {{{"GUAM", false}, {"GU.", false}}}},
    {"HI", {{{"HAW", false}, {"HI.", false}}}},
    {"ID", {{{"IDAHO", false}, {"ID.", false}}}},
    {"IL", {{{"ILL", false}, {"IL.", false}}}},
    {"IN", {{{"IND", false}, {"IN.", false}}}},
    {"IA", {{{"IOWA", false}, {"IA.", false}}}},
    {"KS", {{{"KANSAS", false}, {"KS.", false}}}},
    {"KY", {{{"KENTUCKY", false}, {"KY.", false}}}},
    {"LA", {{{"LOUISIANA", false}, {"LOUIS", false}, {"LA.", false}}}},
    {"ME", {{{"MAINE", false}, {"ME.", false}}}},
    {"MD", {{{"MARYLAND", false}, {"MD.", false}}}},
    {"MA", {{{"MASS", false}, {"MA.", false}}}},
    {"MI", {{{"MICH", false}, {"MI.", false}}}},
    {"WY", {{{"WYO", false}, {"WY.", false}}}},
    {"MN", {{{"MIN", false}, {"MN.", false}}}},
    {"MS", {{{"MISSI", false}, {"MS.", false}}}},
    {"MO", {{{"MISSO", false}, {"MO.", false}}}},
    {"VT", {{{"VERMONT", false}, {"VT.", false}}}},
    {"MT", {{{"MONT", false}, {"MT.", false}}}},
    {"NE", {{{"NEB", false}, {"NE.", false}}}},
    {"NV", {{{"NEV", false}, {"NV.", false}}}},
    {"NH", {{{"NEW HAMPSHIRE", false}, {"N.H.", false}, {"NH.", false}}}},
    {"NJ", {{{"NEW JERSEY", false}, {"N.J.", false}, {"NJ.", false}}}},
    {"NM", {{{"NEW MEXICO", false}, {"N.M.", false}, {"N. MEX", false}, {"NM.", false}}}},
    {"NY", {{{"NEW YORK", false}, {"N.Y.", false}, {"NY.", false}}}},
    {"NC", {{{"NORTH CAROLINA", false}, {"N.C.", false}, {"NC.", false}}}},
    {"ND", {{{"NORTH DAKOTA", false}, {"N.D.", false}, {"N. DAK", false}, {"ND.", false}}}},
    {"OH", {{{"OHIO", false}, {"OH.", false}}}},
    {"OK", {{{"OKLA", false}, {"OK.", false}}}},
    {"OR", {{{"OREG", false}, {"OR.", false}}}},
    {"PA", {{{"PENN", false}, {"PENNA", false}, {"PA.", false}}}},
    {"PR", {{{"PUERTO RICO", false}, {"PR.", false}}}},
    {"RI", {{{"RHODE ISLAND", false}, {"R.I.", false}, {"RI.", false}}}},
    {"SC", {{{"SOUTH CAROLINA", false}, {"S.C.", false}, {"SC.", false}}}},
    {"SD", {{{"SOUTH DAKOTA", false}, {"S.D.", false}, {"S. DAK", false}, {"SD.", false}}}},
    {"TN", {{{"TENN", false}, {"TN.", false}}}},
    {"TX", {{{"TEX", false}, {"TX.", false}}}},
    {"UT", {{{"UTAH", false}, {"UT.", false}}}},
    {"WV", {{{"WEST VIRGINIA", false}, {"W.V.", false}, {"W. VA", false}, {"WV.", false}}}},
    {"VA", {{{"VIRGINIA", false}, {"VA.", false}}}},
    {"VI", {{{"VIRGIN ISLANDS", false}, {"VI.", false}}}},
    {"WA", {{{"WASH", false}, {"WA.", false}}}},
    {"WI", {{{"WISC", false}, {"WI.", false}}}},
    {"AB", {{{"ALBERTA", false}}}},
    {"BC", {{{"BRITISH COLUMBIA", false}, {"BC.", false}}}},
    {"MB", {{{"MANITOBA", false}, {"MB.", false}}}},
    {"NB", {{{"NEW BRUNSWICK", false}, {"NB.", false}}}},
    {"NF", {{{"NEWFOUNDLAND", false}, {"NF.", false}}}},
    {"NS", {{{"NOVA SCOTIA", false}, {"NS.", false}}}},
    {"NT", {{{"NORTHWEST TERRI", false}, {"NT.", false}}}},
    {"ON", {{{"ONTARIO", false}, {"ON.", false}}}},
    {"PE", {{{"PRINCE EDWARD", false}, {"PE.", false}}}},
    {"PQ", {{{"QUEBEC", false}, {"PQ.", false}}}},
    {"SK", {{{"SASKATCHEWAN", false}, {"SK.", false}}}},
    {"YT", {{{"YUKON", false}, {"YT.", false}}}},
}};

// Each code occurs once, so unlike in the variant table the order of the rows does not affect the
// result.
const std::array<StateNameRow, 67> StateNameTable = {{
    {"AL", "Alabama"},        {"AK", "Alaska"},
    {"AZ", "Arizona"},        {"AR", "Arkansas"},
    {"CA", "California"},     {"CZ", "Canal Zone"},
    {"CO", "Colorado"},       {"CT", "Connecticut"},
    {"DE", "Delaware"},       {"DC", "District of Columbia"},
    {"FL", "Florida"},        {"GA", "Georgia"},
    {"GU", "Guam"},           {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},
    {"IN", "Indiana"},        {"IA", "Iowa"},
    {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},
    {"MD", "Maryland"},       {"MA", "Massachusetts"},
    {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},
    {"MT", "Montana"},        {"NE", "Nebraska"},
    {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},
    {"NY", "New York"},       {"NC", "North Carolina"},
    {"ND", "North Dakota"},   {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},
    {"PA", "Pennsylvania"},   {"PR", "Puerto Rico"},
    {"RI", "Rhode Island"},   {"SC", "South Carolina"},
    {"SD", "South Dakota"},   {"TN", "Tennessee"},
    {"TX", "Texas"},          {"UT", "Utah"},
    {"VT", "Vermont"},        {"VA", "Virginia"},
    {"VI", "Virgin Islands"}, {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},
    {"WY", "Wyoming"},        {"BC", "British Columbia"},
    {"MB", "Manitoba"},       {"AB", "Alberta"},
    {"NB", "New Brunswick"},  {"NF", "Newfoundland"},
    {"NS", "Nova Scotia"},    {"NT", "Northwest Territories"},
    {"ON", "Ontario"},        {"PE", "Prince Edward Island"},
    {"PQ", "Quebec"},         {"SK", "Saskatchewan"},
    {"YT", "Yukon"},
}};

std::size_t StateVariantCount() {
  std::size_t count = 0;
  for (const StateVariantRow& row : StateVariantTable) {
    for (const StateVariant& variant : row.variants) {
      // Entries left out of a row are value-initialized to an empty text.
      if (!variant.text.empty()) ++count;
    }
  }
  return count;
}

namespace {

// Whether `variant` stands in `folded` at `at`.
bool VariantMatches(const StateVariant& variant, std::string_view folded, std::size_t at,
                    const paf::PlaceText& text) {
  // substr stops at the end of the field, so a variant cut off there compares unequal instead of
  // being read past the end.
  if (folded.substr(at, variant.text.size()) != variant.text) return false;
  // The variants are at least three characters long, so position 4 holding
  // character 0 means the text is the variant alone.
  return !variant.whole_text_only || CharAt(text, 4) == '\0';
}

// The variants by their first two letters, each list in table order: a
// variant occurs in a text where its first two letters stand, so a text is
// tried against a handful of variants at each place, not 155.
struct VariantsByPair {
  struct Entry {
    // Has room for 67 * 4 = 268 entries, which eight bits could not number; row and variant fit in
    // eight.
    uint16_t order;  // row and variant, in table order
    uint8_t row;
    uint8_t variant;
  };
  // Indexed by Pair, whose largest result is 31 * 32 + 31 = 1023.
  std::array<std::vector<Entry>, 32 * 32> lists;

  VariantsByPair() {
    uint16_t order = 0;
    for (std::size_t r = 0; r < StateVariantTable.size(); ++r) {
      for (std::size_t v = 0; v < StateVariantTable[r].variants.size(); ++v) {
        std::string_view text = StateVariantTable[r].variants[v].text;
        if (text.empty()) continue;
        // Numbers are given out in ascending order, so each list is sorted by them; the early
        // break in StateNamesToCodes relies on this. Pair reads two characters, so no variant may
        // be shorter.
        lists[Pair(text[0], text[1])].push_back(
            {order++, static_cast<uint8_t>(r), static_cast<uint8_t>(v)});
      }
    }
  }
  // The variants are made of capitals, points and blanks; every other
  // character shares class 31, which begins no variant.
  static int Class(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c == '.') return 26;
    if (c == ' ') return 27;
    return 31;
  }
  // "W." gives 22 * 32 + 26 = 730. Sharing a class costs only extra comparisons, since
  // VariantMatches checks the full variant.
  static int Pair(char a, char b) { return Class(a) * 32 + Class(b); }
};

}  // namespace

void StateNamesToCodes(paf::PlaceText& text) {
  // Built once, on the first call, and never deleted, so it stays usable during program exit. Its
  // lists do not change afterwards, which keeps the pointer `first` valid.
  static const VariantsByPair* const by_pair = new VariantsByPair;
  const std::string folded = FoldedField(text);
  const VariantsByPair::Entry* first = nullptr;
  // Comparing i + 1 avoids size() - 1, which would wrap around for an empty text. The scan goes on
  // after a hit because a later word can still match an earlier row.
  for (std::size_t i = 0; i + 1 < folded.size(); ++i) {
    // A variant counts only at the start of a word: "LA." inside "OKLA." is
    // no Louisiana, and "SC." inside "WISC." no South Carolina.
    if (i > 0 && folded[i - 1] != ' ') continue;
    for (const VariantsByPair::Entry& entry :
         by_pair->lists[VariantsByPair::Pair(folded[i], folded[i + 1])]) {
      // The list ascends, so nothing from here on can beat the hit already found. In "W. Va." the
      // W. VA entry matches at offset 0; at offset 3 the VA. entry has a higher order, so WV
      // stands.
      if (first != nullptr && entry.order >= first->order) break;
      const StateVariant& variant = StateVariantTable[entry.row].variants[entry.variant];
      if (VariantMatches(variant, folded, i, text)) first = &entry;
    }
  }
  if (first == nullptr) return;
  // The code replaces the whole field, not just the matched word: "Ottawa, Ontario" becomes ON
  // followed by character 0. A short text keeps its length, and characters beyond position 17
  // stay.
  PutText(text, 1, StateVariantTable[first->row].code);
  ClearPositions(text, 3, kLastPosition);
}

void CodesToStateNames(paf::PlaceText& text) {
  // A used position 3 means the text is more than a code. Texts of one letter or none pass this
  // test but equal no row, as their missing positions read as character 0.
  if (CharAt(text, 3) != '\0') return;
  const char code[2] = {paf::FoldLetter(CharAt(text, 1)), paf::FoldLetter(CharAt(text, 2))};
  for (const StateNameRow& row : StateNameTable) {
    // The array has no closing character 0, so the view needs its explicit length.
    if (row.code == std::string_view(code, 2)) {
      // Also drops anything that stood behind the code's character 0.
      text.assign(row.name);
      FillPlaceText(text);
      return;
    }
  }
}

void FillPlaceText(paf::PlaceText& text) {
  // Only lengthens: "Utah" gets 13 characters 0, while the 20 characters of "Prince Edward Island"
  // stay uncut.
  if (text.size() < kLastPosition) text.resize(kLastPosition, '\0');
}

}  // namespace edits
