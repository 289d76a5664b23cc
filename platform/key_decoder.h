// Turns the bytes that a terminal sends for its keys into keys.
//
// An ordinary byte is the key of that code, except that line feed reads as
// Enter and DEL as backspace. The escape sequences of the special keys
// (xterm, VT220, rxvt and the Linux console) are each one key of
// kSpecialKey or above, never several characters; so is Esc on its own,
// known only when no further byte follows within a short time.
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
  // Takes the next byte; appends the keys it completes to `keys`.
  void Add(unsigned char byte, std::vector<int>& keys);
  // No byte came within kEscapeTimeoutMs: a started sequence ends as one key.
  void Timeout(std::vector<int>& keys);
  // Whether a sequence has started and waits for more bytes.
  bool pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3 };

  // Ends a sequence that `byte` cannot continue, then takes `byte` afresh.
  void Interrupt(unsigned char byte, std::vector<int>& keys);

  State state_ = State::kGround;
  std::string parameters_;
};

}  // namespace platform

#endif  // PLATFORM_KEY_DECODER_H_
