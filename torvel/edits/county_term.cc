#include "torvel/edits/county_term.h"

#include <array>
#include <string>
#include <string_view>

#include "torvel/edits/positions.h"

namespace edits {
namespace {

// The last positions at which an appended term, or a parish term put in the
// standard form, may start, so that it ends at position 16 and the new name
// file keeps it whole.
constexpr int kLastCountyTermStart = 13;
constexpr int kLastParishTermStart = 12;

int Length(std::string_view term) { return static_cast<int>(term.size()); }

// The position of the first occurrence of `term` when that occurrence ends
// the text; 0 otherwise.
int EndingAt(const paf::PlaceText& text, std::string_view term) {
  int p = FindTerm(text, term);
  if (p == 0 || CharAt(text, p + Length(term)) != '\0') return 0;
  return p;
}

// A term without its point that ends the text gets the point behind it.
void PointAfter(paf::PlaceText& text, std::string_view term) {
  if (int p = EndingAt(text, term)) PutChar(text, p + Length(term), '.');
}

// A term ending in a comma that ends the text gets a point for the comma.
void PointForComma(paf::PlaceText& text, std::string_view term) {
  if (int p = EndingAt(text, term)) PutChar(text, p + Length(term) - 1, '.');
}

void ClearEnding(paf::PlaceText& text, std::string_view term) {
  if (int p = EndingAt(text, term)) ClearPositions(text, p, p + Length(term) - 1);
}

// The steps below answer false where the term would need a position that a
// character of the name holds; the caller then gives the text back as it
// came in.

// Clears the text from its first character 0 on and writes `term` behind
// the text proper, when it starts no later than `last_start`. A text without
// character 0 has no room and stays as it is.
bool AppendTerm(paf::PlaceText& text, std::string_view term, int last_start) {
  int q = FirstZero(text);
  if (q == 0) return true;
  if (q > last_start) return false;
  ClearPositions(text, q, kLastPosition);
  PutText(text, q, term);
  PutChar(text, q + Length(term), '\0');
  return true;
}

// Writes " Par." at p, when p is no later than position 12, and character 0
// behind it; whatever stood further behind stays.
bool PutParishTerm(paf::PlaceText& text, int p) {
  if (p > kLastParishTermStart) return false;
  PutText(text, p, " Par.");
  PutChar(text, p + 5, '\0');
  return true;
}

bool AddParishTerm(paf::PlaceText& text) {
  PointAfter(text, " PAR");
  PointAfter(text, " Par");
  PointForComma(text, " PAR,");
  ClearEnding(text, " Co,");
  ClearEnding(text, " Co.");
  ClearEnding(text, " County");
  if (int p = FindTerm(text, " PAR.")) return PutParishTerm(text, p);
  if (int p = FindTerm(text, " Par.")) return PutParishTerm(text, p);
  if (int p = FindTerm(text, " Parish")) PutChar(text, p, '\0');
  if (int p = FindTerm(text, " PARISH")) PutChar(text, p, '\0');
  return AppendTerm(text, " Par.", kLastParishTermStart);
}

bool AddCountyTermProper(paf::PlaceText& text) {
  PointAfter(text, " CO");
  PointAfter(text, " Co");
  PointForComma(text, " CO,");
  PointForComma(text, " Co,");
  if (int p = FindTerm(text, " CO.")) {
    PutChar(text, p + 2, 'o');
    return true;
  }
  // A term behind position 13 would move over the end of the name.
  if (int p = FindTerm(text, " Co.")) return p <= kLastCountyTermStart;
  // The rest of the word stays behind the character 0 until the term is
  // appended, which clears it.
  if (int p = FindTerm(text, " County")) PutChar(text, p, '\0');
  // A text that already carries a parish term is a parish whatever the answer.
  if (int p = EndingAt(text, " Parish")) {
    ClearPositions(text, p, p + 6);
    return AddParishTerm(text);
  }
  // " Par" with at most one more character, such as " Par.", ends the text.
  if (int p = FindTerm(text, " Par"); p != 0 && CharAt(text, p + 5) == '\0') {
    ClearPositions(text, p, p + 4);
    return AddParishTerm(text);
  }
  return AppendTerm(text, " Co.", kLastCountyTermStart);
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

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a letter stands between the end of the term at p and the end of
// the text: then the term only begins another word, such as " Co" in
// "Lake Como" or " Par" in "Deer Park".
bool BeginsAnotherWord(const paf::PlaceText& text, int p, std::string_view term) {
  for (int q = p + Length(term); CharAt(text, q) != '\0'; ++q) {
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
  const paf::PlaceText as_given = text;
  bool fits = answer == 'S' ? AddCountyTermProper(text) : AddParishTerm(text);
  // A cut name names no place, and its letters would be gone for good.
  if (!fits) text = as_given;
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
