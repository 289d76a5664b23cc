// Positions 1 to 17 of a PlaceText, the only part of a text that the edits
// read or write.
//
// A position that the text does not reach counts as holding character 0, and
// so does every position beyond 17; a write beyond position 17 is not made.
// The tests of the edits that look one or two places past the end of a term
// therefore see the end of the field as the end of the text.
#ifndef TORVEL_EDITS_POSITIONS_H_
#define TORVEL_EDITS_POSITIONS_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "paf/letters.h"
#include "paf/name_file.h"

namespace edits {

constexpr int kLastPosition = 17;

// The positions 1 to 17 that the text holds (fewer for a short text).
inline std::string_view Field(const paf::PlaceText& text) {
  return std::string_view(text).substr(0, std::min<std::size_t>(text.size(), kLastPosition));
}

// The field with the letters a to z turned into capitals.
inline std::string FoldedField(const paf::PlaceText& text) {
  std::string folded(Field(text));
  paf::FoldLetters(folded);
  return folded;
}

inline char CharAt(const paf::PlaceText& text, int position) {
  if (position < 1 || position > kLastPosition ||
      static_cast<std::size_t>(position) > text.size()) {
    return '\0';
  }
  return text[position - 1];
}

// A short text is filled with character 0 to 17 positions before a character
// other than 0 is written beyond its end.
inline void PutChar(paf::PlaceText& text, int position, char c) {
  if (position < 1 || position > kLastPosition) return;
  if (static_cast<std::size_t>(position) > text.size()) {
    if (c == '\0') return;  // the position already counts as character 0
    text.resize(kLastPosition, '\0');
  }
  text[position - 1] = c;
}

inline void PutText(paf::PlaceText& text, int position, std::string_view chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    PutChar(text, position + static_cast<int>(i), chars[i]);
  }
}

// Writes character 0 into positions `from` to `to`.
inline void ClearPositions(paf::PlaceText& text, int from, int to) {
  for (int position = from; position <= to; ++position) PutChar(text, position, '\0');
}

// The position of the first occurrence of `term` in `field`; 0 when there is none.
inline int FindIn(std::string_view field, std::string_view term) {
  std::size_t at = field.find(term);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

inline int FindTerm(const paf::PlaceText& text, std::string_view term) {
  return FindIn(Field(text), term);
}

// The position of the first character 0 among positions 1 to 17; 0 when
// all 17 positions are used.
inline int FirstZero(const paf::PlaceText& text) {
  for (int position = 1; position <= kLastPosition; ++position) {
    if (CharAt(text, position) == '\0') return position;
  }
  return 0;
}

}  // namespace edits

#endif  // TORVEL_EDITS_POSITIONS_H_
