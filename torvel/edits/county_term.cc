#include "torvel/edits/county_term.h"

#include <array>
#include <string>
#include <string_view>

#include "torvel/edits/positions.h"

namespace edits {
namespace {

// The last positions at which an appended or moved term may start, so that
// it ends at position 16 and the new name file keeps it whole.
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

// Clears the text from its first character 0 on and writes `term` behind
// the text proper, no later than `last_start`. A text without character 0
// has no room and stays as it is.
void AppendTerm(paf::PlaceText& text, std::string_view term, int last_start) {
  int q = FirstZero(text);
  if (q == 0) return;
  ClearPositions(text, q, kLastPosition);
  if (q > last_start) q = last_start;
  PutText(text, q, term);
  PutChar(text, q + Length(term), '\0');
}

// Writes " Par." at p, no later than position 12, and character 0 behind it;
// whatever stood further behind stays.
void PutParishTerm(paf::PlaceText& text, int p) {
  if (p > kLastParishTermStart) p = kLastParishTermStart;
  PutText(text, p, " Par.");
  PutChar(text, p + 5, '\0');
}

void AddParishTerm(paf::PlaceText& text) {
  PointAfter(text, " PAR");
  PointAfter(text, " Par");
  PointForComma(text, " PAR,");
  ClearEnding(text, " Co,");
  ClearEnding(text, " Co.");
  ClearEnding(text, " County");
  if (int p = FindTerm(text, " PAR.")) {
    PutParishTerm(text, p);
    return;
  }
  if (int p = FindTerm(text, " Par.")) {
    PutParishTerm(text, p);
    return;
  }
  if (int p = FindTerm(text, " Parish")) PutChar(text, p, '\0');
  if (int p = FindTerm(text, " PARISH")) PutChar(text, p, '\0');
  AppendTerm(text, " Par.", kLastParishTermStart);
}

void AddCountyTermProper(paf::PlaceText& text) {
  PointAfter(text, " CO");
  PointAfter(text, " Co");
  PointForComma(text, " CO,");
  PointForComma(text, " Co,");
  if (int p = FindTerm(text, " CO.")) {
    PutChar(text, p + 2, 'o');
    return;
  }
  if (int p = FindTerm(text, " Co.")) {
    if (p > kLastCountyTermStart) {
      PutText(text, kLastCountyTermStart, " Co.");
      PutChar(text, kLastPosition, '\0');
    }
    return;
  }
  // The rest of the word stays behind the character 0 until the term is
  // appended, which clears it.
  if (int p = FindTerm(text, " County")) PutChar(text, p, '\0');
  // A text that already carries a parish term is a parish whatever the answer.
  if (int p = EndingAt(text, " Parish")) {
    ClearPositions(text, p, p + 6);
    AddParishTerm(text);
    return;
  }
  // " Par" with at most one more character, such as " Par.", ends the text.
  if (int p = FindTerm(text, " Par"); p != 0 && CharAt(text, p + 5) == '\0') {
    ClearPositions(text, p, p + 4);
    AddParishTerm(text);
    return;
  }
  AppendTerm(text, " Co.", kLastCountyTermStart);
}

// One step of the removal: a term, whether it is looked for in the
// upper-case copy or in the text, and the positions after the term's blank
// of which one must hold character 0 (0 for no condition).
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

}  // namespace

void AddCountyTerm(paf::PlaceText& text, char answer) {
  if (answer == 'S') {
    AddCountyTermProper(text);
  } else if (answer == 'P') {
    AddParishTerm(text);
  }
}

void RemoveCountyTerm(paf::PlaceText& text, char answer) {
  if (answer != 'S' && answer != 'P') return;
  const auto& steps = answer == 'S' ? kCountyRemovalSteps : kParishRemovalSteps;
  // Made once: later steps find the terms of the text as it came in, even
  // where an earlier step has already cut.
  const std::string copy = FoldedField(text);
  for (const RemovalStep& step : steps) {
    int p = step.in_copy ? FindIn(copy, step.term) : FindTerm(text, step.term);
    if (p < kFirstRemovableTermPosition) continue;
    if (step.end_at_first != 0 && CharAt(text, p + step.end_at_first) != '\0' &&
        CharAt(text, p + step.end_at_second) != '\0') {
      continue;
    }
    ClearPositions(text, p, kLastPosition);
  }
}

}  // namespace edits
