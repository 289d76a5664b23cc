#include "torvel/edits/classify_place.h"

#include <cstdint>
#include <string>
#include <vector>

#include "paf/letters.h"
#include "torvel/edits/positions.h"

namespace edits {

const std::array<std::string_view, 4> kStateSearchTexts = {
    "AL. AK. AZ. AR. CA. CO. CT. DE. FL. GA. HI. ID. IL. IN. IA. KS. KY. LA. DC."
    "ME. MD. MA. MI. MN. MS. MO. MT. NE. NV. NH. NJ. NM. NY. NC. ND. OH. OK. OR. PA."
    "RI. SC. SD. TN. TX. UT. VT. VA. WA. WV. WI. WY. ALABAMA ALASKA ARIZONA ",

    "ARKANSAS CALIFORNIA COLORADO CONNECTICUT DELAWARE FLORIDA GEORGIA"
    "HAWAII IDAHO ILLINOIS INDIANA IOWA KANSAS KENTUCKY LOUISIANA MAINE"
    "MARYLAND MASSACHUSETTS MICHIGAN MINNESOTA MISSISSIPPI MISSOURI",

    "MONTANA NEBRASKA NEVADA NEW HAMPSHIRE NEW JERSEY NEW MEXICO NEW YORK"
    "NORTH CAROLINA NORTH DAKOTA OHIO OKLAHOMA OREGON PENNSYLVANIA RHODE ISLAND"
    "SOUTH CAROLINA SOUTH DAKOTA TENNESSEE TEXAS UTAH VERMONT VIRGINIA ",

    "WASHINGTON WEST VIRGINIA WISCONSIN WYOMING PENNA FLA CT. ME."
    "S.D. S. DAK W.V. W. VA D.C. N.H. N.J. N.M. N. MEX N.Y. N.C. N.D. N. DAK PENNA R.I. S.C. "
    "PR. VI. GU. C.Z. P.R. V.I. PUERTO RICO VIRGIN ISLANDS GUAM DISTRICT OF COLU ",
};

// "HAMSHIRE" is how the users' files were judged: a lone "HAMPSHIRE" is
// found inside NEW HAMPSHIRE and is not excluded.
const std::array<std::string_view, 3> kExclusionTexts = {
    " HAMSHIRE JERSEY YORK MEXICO ONTARIO ",
    " AB PE ON NT SK SASKATCHEWAN ALBERTA ",
    " NOVA SCOTIA NS PRINCE EDWARD IS ",
};

namespace {

bool Occurs(std::string_view part, std::string_view whole) {
  return whole.find(part) != std::string_view::npos;
}

// Every run of characters of `texts` up to `longest` characters, the empty
// run included: a text of at most that length occurs in one of `texts` when
// it is among them. Built once; the texts are constants.
class Runs {
 public:
  template <std::size_t N>
  Runs(const std::array<std::string_view, N>& texts, std::size_t longest)
      : texts_(texts.begin(), texts.end()), longest_(longest) {
    std::size_t runs = 1;
    for (std::string_view text : texts) runs += text.size() * longest;
    std::size_t places = 1;
    while (places < 2 * runs) places *= 2;
    places_.assign(places, 0);
    // The runs are kept as places in one text that joins them all.
    for (std::string_view text : texts) joined_.append(text);
    Add(0, 0);
    std::size_t start = 0;
    for (std::string_view text : texts) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        for (std::size_t n = 1; n <= longest && i + n <= text.size(); ++n) Add(start + i, n);
      }
      start += text.size();
    }
  }

  bool OccurInAny(std::string_view part) const {
    if (part.size() <= longest_) return Place(part) != 0;
    for (std::string_view text : texts_) {
      if (Occurs(part, text)) return true;
    }
    return false;
  }

 private:
  // A place holds 0 when free, else a run as (start << 8) + length + 1.
  static uint32_t Encode(std::size_t start, std::size_t length) {
    return static_cast<uint32_t>((start << 8) + length + 1);
  }
  std::string_view Decode(uint32_t place) const {
    return std::string_view(joined_).substr(place >> 8, (place & 0xFF) - 1);
  }
  static std::size_t Hash(std::string_view part) {
    uint64_t hash = 14695981039346656037ull ^ part.size();
    for (char c : part) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
  }
  // The place that holds `part`, or the free place (0) where it would go.
  const uint32_t& Place(std::string_view part) const {
    const std::size_t mask = places_.size() - 1;
    for (std::size_t at = Hash(part) & mask;; at = (at + 1) & mask) {
      const uint32_t& place = places_[at];
      if (place == 0 || Decode(place) == part) return place;
    }
  }
  void Add(std::size_t start, std::size_t length) {
    const_cast<uint32_t&>(Place(std::string_view(joined_).substr(start, length))) =
        Encode(start, length);
  }

  std::vector<std::string_view> texts_;
  std::size_t longest_;
  std::string joined_;
  std::vector<uint32_t> places_;
};

// The work text in capitals, without trailing blanks, between the blank
// before it and the blank after it, so that the blank-bounded form the
// exclusions look for needs no copy.
struct WorkText {
  char bounded[kLastPosition + 2];
  std::size_t length = 0;

  // From the characters before the first character 0; empty when all 17
  // positions are used, and the missing positions of a short text count as 0.
  explicit WorkText(std::string_view field) {
    std::size_t end = field.find('\0');
    if (end == std::string_view::npos) end = field.size() == kLastPosition ? 0 : field.size();
    while (end > 0 && field[end - 1] == ' ') --end;
    bounded[0] = ' ';
    for (std::size_t i = 0; i < end; ++i) bounded[i + 1] = paf::FoldLetter(field[i]);
    bounded[end + 1] = ' ';
    length = end;
  }
  std::string_view text() const { return std::string_view(bounded + 1, length); }
  std::string_view blank_bounded() const { return std::string_view(bounded, length + 2); }
};

// Runs the rules on the work text of `field` (the place text's positions);
// `searched` is false for a slot without a text, where the state search is
// left out.
char Classify(std::string_view field, char mode, bool searched) {
  static const Runs* const state_runs = new Runs(kStateSearchTexts, kLastPosition);
  static const Runs* const exclusion_runs = new Runs(kExclusionTexts, kLastPosition + 2);
  const WorkText work_text(field);
  const std::string_view work = work_text.text();
  char answer = 'N';
  if (searched && state_runs->OccurInAny(work)) answer = 'S';
  // At most two characters, the two being `letters` in either case.
  const bool third_is_zero = field.size() < 3 || field[2] == '\0';
  auto alone = [&](std::string_view letters) { return third_is_zero && Occurs(letters, work); };
  if (mode == 'C') {
    // Later rules override earlier ones: "LOUISIANA ALASKA" ends up 'N'.
    if (Occurs("LOUISIANA", work) || alone("LA")) answer = 'P';
    if (Occurs("GUAM", work)) answer = 'N';
    if (Occurs(work, "GUAM")) answer = 'N';
    if (alone("GU")) answer = 'N';
    if (Occurs("DISTRICT OF COLU", work)) answer = 'N';
    if (alone("DC")) answer = 'N';
    if (Occurs("PUERTO RICO", work) || alone("PR")) answer = 'N';
    if (Occurs("VIRGIN ISLANDS", work) || alone("VI")) answer = 'N';
    if (Occurs("ALASKA", work) || alone("AK")) answer = 'N';
  }
  if (exclusion_runs->OccurInAny(work_text.blank_bounded())) answer = 'N';
  return answer;
}

}  // namespace

char ClassifyPlaceText(const paf::PlaceText& place_text, char mode) {
  return Classify(Field(place_text), mode, true);
}

char ClassifySlotText(const paf::PlaceText& old_text, char mode) {
  if (old_text.empty()) return Classify(std::string_view(), mode, false);
  return Classify(Field(old_text), mode, true);
}

}  // namespace edits
