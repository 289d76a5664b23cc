// The case rule of PAF texts: only the letters a to z have capitals; every
// other byte, the accented letters of code page 437 among them, is its own
// capital. Names are ordered, places classified and answers read by it.
#ifndef PAF_LETTERS_H_
#define PAF_LETTERS_H_

namespace paf {

// `c` with a to z turned into A to Z; any other value (a key code above 255
// too) as it is.
template <typename Char>
constexpr Char FoldLetter(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

// Folds every letter of a text (a string or an array of bytes) in place.
template <typename Text>
constexpr void FoldLetters(Text& text) {
  for (auto& c : text) c = FoldLetter(c);
}

}  // namespace paf

#endif  // PAF_LETTERS_H_
