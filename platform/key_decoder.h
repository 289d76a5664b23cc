// Turns the bytes that a terminal sends for its keys into keys.
//
// An ordinary byte is the key of that code, except that line feed reads as
// Enter and DEL as backspace. The escape sequences of the special keys
// (xterm, VT220, rxvt and the Linux console) are each one key of
// kSpecialKey or above, never several characters; so is Esc on its own,
// known only when no further byte follows within a short time. From a
// terminal whose characters are UTF-8, a typed character is the key of its
// code page 437 byte, or kKeyOther when the code page has no such glyph.
#ifndef PLATFORM_KEY_DECODER_H_
#define PLATFORM_KEY_DECODER_H_

#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

enum SpecialKey : int {
  kKeyEscape = kSpecialKey,
  kKeyUp,
  kKeyDown,
  kKeyRight,
  kKeyLeft,
  kKeyHome,
  kKeyEnd,
  kKeyInsert,
  kKeyDelete,
  kKeyPageUp,
  kKeyPageDown,
  kKeyF1,                   // kKeyF1 + n - 1 is function key n, up to F20
  kKeyOther = kKeyF1 + 20,  // any other sequence, or one cut short
};

// How long to wait after an Esc for the rest of a sequence.
constexpr int kEscapeTimeoutMs = 50;

class KeyDecoder {
 public:
  // `utf8`: bytes of 0x80 and above come as UTF-8; otherwise each is a key.
  explicit KeyDecoder(bool utf8 = false) : utf8_(utf8) {}

  // Takes the next byte; appends the keys it completes to `keys`.
  void Add(unsigned char byte, std::vector<int>& keys);
  // No byte came within kEscapeTimeoutMs: a started sequence ends as one key.
  void Timeout(std::vector<int>& keys);
  // Whether a sequence has started and waits for more bytes.
  bool pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kUtf8 };

  // Ends a sequence that `byte` cannot continue, then takes `byte` afresh.
  void Interrupt(unsigned char byte, std::vector<int>& keys);

  // Starts the character whose first UTF-8 byte is `byte` (0x80 or above).
  void StartCharacter(unsigned char byte, std::vector<int>& keys);

  bool utf8_;
  State state_ = State::kGround;
  std::string parameters_;
  char32_t code_point_ = 0;        // of the UTF-8 character begun
  int continuations_left_ = 0;     // its bytes still to come
  char32_t least_code_point_ = 0;  // below it, the character was overlong
};

}  // namespace platform

#endif  // PLATFORM_KEY_DECODER_H_
