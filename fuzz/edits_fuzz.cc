// The place-name edits on any text of 17 to 21 bytes and any answer or mode.
//
// Input: byte 0 the answer or mode, byte 1 the length (17 + byte % 5), then
// the text, filled with character 0 where the input runs out. Each edit gets
// its own copy of exactly that size, so a read or write past the text is
// caught (the string's bounds are checked in this build).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/data_directory.h"
#include "paf/letters.h"
#include "paf/name_file.h"
#include "torvel/edits/classify_place.h"
#include "torvel/edits/county_term.h"
#include "torvel/edits/positions.h"
#include "torvel/edits/state_form.h"

namespace fuzzing {
namespace {

constexpr std::size_t kPositions = paf::kTextAreaSize;

// The positions beyond 17 are outside every edit's reach.
void CheckTailKept(const paf::PlaceText& before, const paf::PlaceText& after, const char* edit) {
  if (after.size() != before.size() ||
      std::string_view(after).substr(kPositions) != std::string_view(before).substr(kPositions)) {
    Violation(std::string(edit) + " changed the length or a position beyond 17");
  }
}

char CheckClassify(const paf::PlaceText& text, char mode) {
  const paf::PlaceText copy = text;
  char answer = edits::ClassifyPlaceText(copy, mode);
  if (answer != 'S' && answer != 'P' && answer != 'N') Violation("answer outside S, P, N");
  if (answer == 'P' && mode != 'C') Violation("a parish outside mode C");
  return answer;
}

// The text before the first character 0 among positions 1 to 17.
std::string_view TextProper(const paf::PlaceText& text) {
  const std::string_view field = std::string_view(text).substr(0, kPositions);
  return field.substr(0, field.find('\0'));
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `word`, a whole word of letters, is a county or parish term in
// some mix of capitals.
bool IsTermWord(std::string_view word) {
  std::string folded(word);
  paf::FoldLetters(folded);
  return folded == "CO" || folded == "COUNTY" || folded == "PAR" || folded == "PARISH";
}

// The terms in `proper`: whole words of letters, at the start or after a
// blank, that are county or parish terms.
int CountTerms(std::string_view proper) {
  int terms = 0;
  for (std::size_t i = 0; i < proper.size();) {
    std::size_t end = i;
    while (end < proper.size() && IsLetter(proper[end])) ++end;
    if (end == i) {
      ++i;
      continue;
    }
    if ((i == 0 || proper[i - 1] == ' ') && IsTermWord(proper.substr(i, end - i))) ++terms;
    i = end;
  }
  return terms;
}

// Whether `rest`, what followed the name, is blanks and then at most one term
// with points and commas behind it: all that adding the term may take away.
bool IsBlanksAndTerm(std::string_view rest) {
  std::size_t word = rest.find_first_not_of(' ');
  if (word == std::string_view::npos) return true;
  std::size_t end = word;
  while (end < rest.size() && IsLetter(rest[end])) ++end;
  return word > 0 && IsTermWord(rest.substr(word, end - word)) &&
         rest.find_first_not_of(" .,", end) == std::string_view::npos;
}

// A changed text holds exactly one term, the standard one, at its end, its
// name stands whole before it, it fits the 16 characters that the name file
// keeps, and character 0 fills every position behind it.
paf::PlaceText CheckAdd(const paf::PlaceText& text, char answer) {
  paf::PlaceText edited = text;
  edits::AddCountyTerm(edited, answer);
  CheckTailKept(text, edited, "AddCountyTerm");
  if (edited == text) return edited;
  if (answer != 'S' && answer != 'P') {
    Violation("AddCountyTerm changed a text for an answer other than S or P");
  }
  const std::string_view before = TextProper(text);
  const std::string_view after = TextProper(edited);
  const std::string_view term = after.ends_with(" Co.") ? " Co." : " Par.";
  if (!after.ends_with(term) || CountTerms(after) != 1 || (answer == 'P' && term != " Par.")) {
    Violation("AddCountyTerm left other than one standard term at the end");
  }
  if (after.size() > paf::kStoredTextSize ||
      std::string_view(edited)
              .substr(after.size(), kPositions - after.size())
              .find_first_not_of('\0') != std::string_view::npos) {
    Violation("AddCountyTerm left more than 16 characters, or something behind the text");
  }
  const std::string_view name = after.substr(0, after.size() - term.size());
  if (name.find_first_not_of(' ') == std::string_view::npos || !before.starts_with(name) ||
      !IsBlanksAndTerm(before.substr(name.size()))) {
    Violation("AddCountyTerm cut the name");
  }
  return edited;
}

// Removing only ever cuts: from the first changed position on, every
// position holds character 0, and at least two characters stay before it.
paf::PlaceText CheckRemove(const paf::PlaceText& text, char answer) {
  paf::PlaceText edited = text;
  edits::RemoveCountyTerm(edited, answer);
  CheckTailKept(text, edited, "RemoveCountyTerm");
  std::size_t first = 0;
  while (first < kPositions && edited[first] == text[first]) ++first;
  if (first == kPositions) return edited;
  if (answer != 'S' && answer != 'P') Violation("RemoveCountyTerm with another answer cut");
  if (first < 2) Violation("RemoveCountyTerm cut before position 3");
  for (std::size_t i = first; i < kPositions; ++i) {
    if (edited[i] != '\0') Violation("RemoveCountyTerm wrote something other than character 0");
  }
  return edited;
}

bool IsCode(std::string_view code) {
  return std::any_of(edits::StateNameTable.begin(), edits::StateNameTable.end(),
                     [&](const edits::StateNameRow& row) { return row.code == code; });
}

paf::PlaceText CheckNamesToCodes(const paf::PlaceText& text) {
  paf::PlaceText edited = text;
  edits::StateNamesToCodes(edited);
  CheckTailKept(text, edited, "StateNamesToCodes");
  if (edited == text) return edited;
  if (!IsCode(std::string_view(edited).substr(0, 2)) ||
      edited.find_first_not_of('\0', 2) < kPositions) {
    Violation("StateNamesToCodes gave something other than a code and character 0");
  }
  return edited;
}

paf::PlaceText CheckCodesToNames(const paf::PlaceText& text) {
  paf::PlaceText edited = text;
  edits::CodesToStateNames(edited);
  if (edited == text || text.size() != kPositions) return edited;
  for (const edits::StateNameRow& row : edits::StateNameTable) {
    paf::PlaceText name(row.name);
    if (name.size() < kPositions) name.resize(kPositions, '\0');
    if (edited != name) continue;
    const char code[2] = {paf::FoldLetter(text[0]), paf::FoldLetter(text[1])};
    if (text[2] != '\0' || std::string_view(code, 2) != row.code) {
      Violation("CodesToStateNames replaced a text that is not the name's code alone");
    }
    return edited;
  }
  Violation("CodesToStateNames gave something other than a name of its table");
}

}  // namespace
}  // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzing;
  if (size < 2) return 0;
  const char fuzzed = static_cast<char>(data[0]);
  const std::size_t length = kPositions + data[1] % 5;
  paf::PlaceText text(length, '\0');
  std::copy_n(data + 2, std::min(size - 2, length), text.begin());

  // What stands beyond position 17 must not sway any edit: each gives the
  // text the same first 17 positions as it gives them alone.
  const paf::PlaceText field = text.substr(0, kPositions);
  const bool longer = length > kPositions;
  auto same_field = [&](const paf::PlaceText& whole, const paf::PlaceText& alone) {
    if (longer && whole.compare(0, kPositions, alone) != 0) {
      Violation("a position beyond 17 changed the outcome of an edit");
    }
  };
  for (char mode : {fuzzed, 'C', ' '}) {
    char answer = CheckClassify(text, mode);
    if (longer && CheckClassify(field, mode) != answer) {
      Violation("a position beyond 17 changed the place test");
    }
  }
  for (char answer : {fuzzed, 'S', 'P'}) {
    same_field(CheckAdd(text, answer), CheckAdd(field, answer));
    same_field(CheckRemove(text, answer), CheckRemove(field, answer));
  }
  same_field(CheckNamesToCodes(text), CheckNamesToCodes(field));
  const paf::PlaceText named = CheckCodesToNames(text);
  const paf::PlaceText field_named = CheckCodesToNames(field);
  if (longer && (field_named == field ? named != text : named != field_named)) {
    Violation("a position beyond 17 changed CodesToStateNames");
  }
  return 0;
}
