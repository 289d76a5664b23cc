/*
 * Decodes terminal input one byte at a time with a state machine whose progress is kept between
 * calls. Add moves from ground through the escape, sequence or UTF-8 states and appends a key once
 * one is complete; a byte that does not fit goes through Interrupt, which reports the broken
 * sequence and decodes the byte again from ground. Timeout settles whatever is left unfinished, so
 * the caller has to call it when input pauses, or a lone Esc stays pending.
 */
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr unsigned char kEsc = 0x1B;
// Longer parameter strings are cut; no key sends one.
constexpr std::size_t kMaxParameters = 16;

int PlainKey(unsigned char byte) {
  if (byte == '\n') return kEnterKey;
  if (byte == 0x7F) return kBackspaceKey;
  return byte;
}

// This range includes '$' (0x24), so a state that treats '$' as an ending must test for it first.
bool IsParameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The first number of "1;5" style parameters, or 0 when there is none.
int FirstNumber(const std::string& parameters) {
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    // Stopping here keeps a long run of digits from overflowing int: "99999" ends as 9999, which
    // NumberedKey maps to kKeyOther.
    if (number > 1000) break;
  }
  return number;
}

// Keys of "ESC [ ... final" and "ESC O ... final" with a letter final; the
// parameters only carry modifiers there, which no prompt cares about.
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kKeyF1 + (final - 'P');
    default:
      return kKeyOther;
  }
}

// Keys of "ESC [ n ~" (VT220 and xterm) and of rxvt's "ESC [ n ^", "$", "@".
int NumberedKey(int number) {
  // The function key numbers skip 16, 22, 27 and 30, so each run has its own base: 17 is F6, 23 is
  // F11, 28 is F15 and 34 is F20.
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kKeyF1 + (number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kKeyF1 + 5 + (number - 17);
    case 23:
    case 24:
    case 25:
    case 26:
      return kKeyF1 + 10 + (number - 23);
    case 28:
    case 29:
      return kKeyF1 + 14 + (number - 28);
    case 31:
    case 32:
    case 33:
    case 34:
      return kKeyF1 + 16 + (number - 31);
    default:
      return kKeyOther;
  }
}

int CsiKey(const std::string& parameters, unsigned char final) {
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    return NumberedKey(FirstNumber(parameters));
  }
  return LetterKey(final);
}

}  // namespace

// One byte may complete no key, one or two: 'q' after Esc gives kKeyEscape and then 'q'.
void KeyDecoder::Add(unsigned char byte, std::vector<int>& keys) {
  switch (state_) {
    case State::kGround:
      if (byte == kEsc) {
        state_ = State::kEscape;
      } else if (utf8_ && byte >= 0x80) {
        StartCharacter(byte, keys);
      } else {
        keys.push_back(PlainKey(byte));
      }
      return;
    case State::kEscape:
      parameters_.clear();
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else {
        // Esc, then another key: both count, each as itself.
        keys.push_back(kKeyEscape);
        state_ = State::kGround;
        // The state is ground by now, so this goes one level deep; a second Esc starts a new
        // sequence.
        Add(byte, keys);
      }
      return;
    case State::kCsi:
      // '[' is also a final byte, so this test must precede IsFinal, and it holds only directly
      // after "ESC [".
      if (byte == '[' && parameters_.empty()) {
        state_ = State::kLinuxFunction;
      } else if (byte == '$') {
        // rxvt ends shifted keys with '$'; no key uses it as an intermediate.
        keys.push_back(CsiKey(parameters_, byte));
        state_ = State::kGround;
      } else if (IsParameter(byte)) {
        // Surplus bytes are dropped but the sequence goes on to its final byte, so they never
        // appear as typed characters.
        if (parameters_.size() < kMaxParameters) parameters_.push_back(static_cast<char>(byte));
      } else if (IsFinal(byte)) {
        keys.push_back(CsiKey(parameters_, byte));
        state_ = State::kGround;
      } else {
        Interrupt(byte, keys);
      }
      return;
    case State::kLinuxFunction:
      // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
      if (IsFinal(byte)) {
        keys.push_back(byte >= 'A' && byte <= 'E' ? kKeyF1 + (byte - 'A') : kKeyOther);
        state_ = State::kGround;
      } else {
        Interrupt(byte, keys);
      }
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        Interrupt(byte, keys);
        return;
      }
      // Each continuation byte adds six bits: C3 B6 starts with 3 and becomes 3 x 64 + 0x36 =
      // 0xF6, the letter ö.
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--continuations_left_ > 0) return;
      state_ = State::kGround;
      // E0 80 AF decodes to 0x2F, below the 0x800 that three bytes require, so it is not taken for
      // '/'.
      if (code_point_ < least_code_point_) {
        keys.push_back(kKeyOther);
      } else {
        int cp437 = Cp437ByteOfTyped(code_point_);
        keys.push_back(cp437 < 0 ? kKeyOther : cp437);
      }
      return;
    case State::kSs3:
      // Modifiers may come before the letter here too: "ESC O 5 Q" is F2, since LetterKey ignores
      // them.
      if (IsParameter(byte)) {
        if (parameters_.size() < kMaxParameters) parameters_.push_back(static_cast<char>(byte));
      } else if (IsFinal(byte)) {
        keys.push_back(LetterKey(byte));
        state_ = State::kGround;
      } else {
        Interrupt(byte, keys);
      }
      return;
  }
}

void KeyDecoder::StartCharacter(unsigned char byte, std::vector<int>& keys) {
  // C0 and C1 are left out because they could only begin overlong forms; above F4 the code points
  // would pass 0x10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuations_left_ = 1;
    code_point_ = byte & 0x1F;
    least_code_point_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuations_left_ = 2;
    code_point_ = byte & 0x0F;
    least_code_point_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuations_left_ = 3;
    code_point_ = byte & 0x07;
    least_code_point_ = 0x10000;
  } else {
    // A continuation byte without a start, or no start of UTF-8 at all.
    keys.push_back(kKeyOther);
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::Interrupt(unsigned char byte, std::vector<int>& keys) {
  keys.push_back(kKeyOther);
  // Ground must be set before Add, or the same state would reject the byte again without end.
  state_ = State::kGround;
  Add(byte, keys);
}

void KeyDecoder::Timeout(std::vector<int>& keys) {
  if (state_ == State::kGround) return;
  // Only an Esc with nothing after it is the Esc key; "ESC [" or half a UTF-8 character gives
  // kKeyOther.
  keys.push_back(state_ == State::kEscape ? kKeyEscape : kKeyOther);
  state_ = State::kGround;
}

}  // namespace platform
