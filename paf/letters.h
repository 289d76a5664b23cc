// The case rule of PAF texts: only the letters a to z have capitals; every
// other byte, the accented letters of code page 437 among them, is its own
// capital. Names are ordered, places classified and answers read by it.
#ifndef PAF_LETTERS_H_
#define PAF_LETTERS_H_

#include <bit>
#include <cstdint>
#include <cstring>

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

// Bytes `bytes` to `bytes` + 7 with their letters folded as FoldLetter
// folds them, as a word in which the first is the most significant: such
// words compare as the folded bytes do.
inline uint64_t FoldedWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  // The top bit of each byte of `from_a` and `past_z` tells whether its
  // lower seven bits reach 'a' and pass 'z'; no sum carries into the next
  // byte. A lower-case letter (top bit clear) loses its 0x20.
  constexpr uint64_t kEachByte = 0x0101010101010101;
  const uint64_t seven_bits = word & (0x7F * kEachByte);
  const uint64_t from_a = seven_bits + (0x80 - 'a') * kEachByte;
  const uint64_t past_z = seven_bits + (0x7F - 'z') * kEachByte;
  const uint64_t lower_case = from_a & ~past_z & ~word & (0x80 * kEachByte);
  static_assert(0x80 >> 2 == 'a' - 'A');
  return word - (lower_case >> 2);
}

}  // namespace paf

#endif  // PAF_LETTERS_H_
