#include "torvel/edits/county_term.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "torvel/edits/positions.h"

namespace edits {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

enum class TermKind { kNone, kCounty, kParish };

// What a word of letters is as a term, in any mix of capitals.
TermKind KindOfWord(std::string_view word) {
  std::string folded(word);
  paf::FoldLetters(folded);
  if (folded == "CO" || folded == "COUNTY") return TermKind::kCounty;
  if (folded == "PAR" || folded == "PARISH") return TermKind::kParish;
  return TermKind::kNone;
}

// A text proper read as a name with at most one term at its end.
struct NameAndTerm {
  std::string_view name;  // without the blanks before the term
  TermKind term;
};

// Whether `rest` may stand behind a term that ends the text: a point or a
// comma, or slips of the typing such as "Kent Co.," and "Kent Co .".
bool OnlyPunctuation(std::string_view rest) {
  return rest.find_first_not_of(" .,") == std::string_view::npos;
}

// Reads the text proper as a name and at most one term behind it. A term is
// a whole word of letters with a blank, or the start of the text, before
// it: "Co" in "Kent Co.", not in "Lake Como". Gives nothing where the text
// reads otherwise: a term before another word ("Adams County Seat", "Kent
// Co. Co."), or no name before the term ("County", " Co", an empty text).
std::optional<NameAndTerm> ReadNameAndTerm(std::string_view proper) {
  NameAndTerm read{proper, TermKind::kNone};
  for (std::size_t i = 0; i < proper.size();) {
    std::size_t end = i;
    while (end < proper.size() && IsLetter(proper[end])) ++end;
    if (end == i) {
      ++i;
      continue;
    }
    const bool starts_word = i == 0 || proper[i - 1] == ' ';
    if (TermKind kind = KindOfWord(proper.substr(i, end - i));
        starts_word && kind != TermKind::kNone) {
      if (!OnlyPunctuation(proper.substr(end))) return std::nullopt;
      read = {proper.substr(0, i), kind};
      break;
    }
    i = end;
  }
  const std::size_t name_end = read.name.find_last_not_of(' ');
  if (name_end == std::string_view::npos) return std::nullopt;
  read.name = read.name.substr(0, name_end + 1);
  return read;
}

// One step of the removal: a term, whether it is looked for in the
// upper-case copy or in the text, and the positions after the term's blank
// of which one must hold character 0 (0 for no condition). A step with that
// condition allows a point or a comma behind the term, but no letter.
struct RemovalStep {
  std::string_view term;
  bool in_copy;
  int end_at_first;
  int end_at_second;
};

constexpr std::array<RemovalStep, 9> kCountyRemovalSteps = {{
    {" CO.", true, 0, 0},
    {" Co.", false, 0, 0},
    {" CO,", true, 0, 0},
    {" CO", true, 4, 5},
    {" Co", false, 4, 5},
    {" County", false, 0, 0},
    {" COUNTY", true, 0, 0},
    {" Par", false, 4, 4},
    {" Parish", false, 0, 0},
}};

constexpr std::array<RemovalStep, 9> kParishRemovalSteps = {{
    {" PAR.", true, 0, 0},
    {" Par.", false, 0, 0},
    {" PAR,", true, 0, 0},
    {" PAR", true, 4, 5},
    {" Par", false, 4, 5},
    {" Parish", false, 0, 0},
    {" PARISH", true, 0, 0},
    {" Co", false, 4, 4},
    {" County", false, 0, 0},
}};

// The term's blank must have at least two characters before it.
constexpr int kFirstRemovableTermPosition = 3;

// Whether a letter stands between the end of the term at p and the end of
// the text: then the term only begins another word, such as " Co" in
// "Lake Como" or " Par" in "Deer Park".
bool BeginsAnotherWord(const paf::PlaceText& text, int p, std::string_view term) {
  for (int q = p + static_cast<int>(term.size()); CharAt(text, q) != '\0'; ++q) {
    if (IsLetter(CharAt(text, q))) return true;
  }
  return false;
}

// Whether the term of `step` found at p may be cut.
bool MayCut(const paf::PlaceText& text, const RemovalStep& step, int p) {
  if (p < kFirstRemovableTermPosition) return false;
  if (step.end_at_first == 0) return true;
  bool ends_soon =
      CharAt(text, p + step.end_at_first) == '\0' || CharAt(text, p + step.end_at_second) == '\0';
  return ends_soon && !BeginsAnotherWord(text, p, step.term);
}

}  // namespace

void AddCountyTerm(paf::PlaceText& text, char answer) {
  if (answer != 'S' && answer != 'P') return;
  const int first_zero = FirstZero(text);
  const std::string_view proper =
      Field(text).substr(0, first_zero == 0 ? kLastPosition : first_zero - 1);
  const std::optional<NameAndTerm> read = ReadNameAndTerm(proper);
  if (!read) return;
  // A text that carries a parish term is a parish whatever the answer.
  const std::string_view term = answer == 'S' && read->term != TermKind::kParish ? " Co." : " Par.";
  std::string result(read->name);
  result += term;
  // A longer text would lose letters of the name in the new name file.
  if (result.size() > paf::kStoredTextSize || result == proper) return;
  PutText(text, 1, result);
  ClearPositions(text, static_cast<int>(result.size()) + 1, kLastPosition);
}

void RemoveCountyTerm(paf::PlaceText& text, char answer) {
  if (answer != 'S' && answer != 'P') return;
  const auto& steps = answer == 'S' ? kCountyRemovalSteps : kParishRemovalSteps;
  // Made once: later steps find the terms of the text as it came in, even
  // where an earlier step has already cut.
  const std::string copy = FoldedField(text);
  for (const RemovalStep& step : steps) {
    int p = step.in_copy ? FindIn(copy, step.term) : FindTerm(text, step.term);
    if (MayCut(text, step, p)) ClearPositions(text, p, kLastPosition);
  }
}

}  // namespace edits
