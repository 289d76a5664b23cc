#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Feeds `bytes` and then, when `then_timeout`, lets the escape timeout pass.
std::vector<int> Decode(const std::string& bytes, bool then_timeout = true, bool utf8 = false) {
  KeyDecoder decoder(utf8);
  std::vector<int> keys;
  for (unsigned char c : bytes) decoder.Add(c, keys);
  if (then_timeout) decoder.Timeout(keys);
  return keys;
}

using Keys = std::vector<int>;

TEST(KeyDecoderTest, OrdinaryBytesAreKeysOfTheirCode) {
  EXPECT_EQ(Decode("aQ7 "), (Keys{'a', 'Q', '7', ' '}));
  EXPECT_EQ(Decode("\x10"), (Keys{16}));  // Ctrl-P
  EXPECT_EQ(Decode("\x16\x0f\x03"), (Keys{22, 15, 3}));
  EXPECT_EQ(Decode("\r"), (Keys{kEnterKey}));
  EXPECT_EQ(Decode("\n"), (Keys{kEnterKey}));
  EXPECT_EQ(Decode("\x7f\b"), (Keys{kBackspaceKey, kBackspaceKey}));
  // Without a UTF-8 terminal a UTF-8 character passes as its bytes.
  EXPECT_EQ(Decode("\xc3\xa9"), (Keys{0xC3, 0xA9}));
  EXPECT_EQ(Decode(std::string(1, '\0')), (Keys{0}));
}

// From a UTF-8 terminal each typed character is one key: its code page 437
// byte, or kKeyOther when the code page cannot hold it (or the bytes are no
// UTF-8), so that no prompt takes it.
TEST(KeyDecoderTest, Utf8CharactersAreTheirCodePageBytes) {
  struct Case {
    const char* bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"K\xc3\xb6ln", {'K', 0x94, 'l', 'n'}},            // Köln
      {"\xc3\x89\xc3\xa7\xc2\xa0", {0x90, 0x87, 0xFF}},  // É ç no-break space
      {"\xe2\x96\x91\xce\xb1", {0xB0, 0xE0}},            // ░ α
      {"\xe2\x82\xac!", {kKeyOther, '!'}},               // € has no glyph
      {"\xf0\x9f\x98\x80", {kKeyOther}},                 // nor has an emoji
      {"\xe2\x98\xba", {kKeyOther}},                     // ☺ would be the control code 1
      {"\xe2\x8c\x82", {kKeyOther}},                     // ⌂ would be DEL
      {"\xc3"
       "a",
       {kKeyOther, 'a'}},                    // cut short
      {"\xb6\xff", {kKeyOther, kKeyOther}},  // no start byte
      {"\xc0\xaf", {kKeyOther, kKeyOther}},  // overlong '/'
      {"\xe0\x80\xaf", {kKeyOther}},         // overlong '/'
      {"\xc3", {kKeyOther}},                 // ended by the timeout
      {"\xc3\x1b[A", {kKeyOther, kKeyUp}},   // cut short by a special key
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, true, true), c.keys) << c.bytes;
  EXPECT_EQ(Decode("\xc3", false, true), (Keys{}));
}

TEST(KeyDecoderTest, EverySpecialKeyIsOneKey) {
  struct Case {
    const char* bytes;
    int key;
  };
  const Case cases[] = {
      // xterm and VT100 cursor keys, normal and application mode, with modifiers.
      {"\x1b[A", kKeyUp},
      {"\x1b[B", kKeyDown},
      {"\x1b[C", kKeyRight},
      {"\x1b[D", kKeyLeft},
      {"\x1bOA", kKeyUp},
      {"\x1bOD", kKeyLeft},
      {"\x1b[1;5A", kKeyUp},
      {"\x1b[1;2D", kKeyLeft},
      {"\x1b[H", kKeyHome},
      {"\x1b[F", kKeyEnd},
      {"\x1bOH", kKeyHome},
      {"\x1bOF", kKeyEnd},
      // VT220 editing keys; rxvt and the Linux console's Home and End.
      {"\x1b[1~", kKeyHome},
      {"\x1b[2~", kKeyInsert},
      {"\x1b[3~", kKeyDelete},
      {"\x1b[4~", kKeyEnd},
      {"\x1b[5~", kKeyPageUp},
      {"\x1b[6~", kKeyPageDown},
      {"\x1b[7~", kKeyHome},
      {"\x1b[8~", kKeyEnd},
      {"\x1b[3;5~", kKeyDelete},
      {"\x1b[2$", kKeyInsert},
      {"\x1b[5^", kKeyPageUp},
      // Function keys: xterm, VT220, modified, rxvt, Linux console.
      {"\x1bOP", kKeyF1},
      {"\x1bOS", kKeyF1 + 3},
      {"\x1b[1;5P", kKeyF1},
      {"\x1bO5Q", kKeyF1 + 1},
      {"\x1b[11~", kKeyF1},
      {"\x1b[15~", kKeyF1 + 4},
      {"\x1b[17~", kKeyF1 + 5},
      {"\x1b[21~", kKeyF1 + 9},
      {"\x1b[23~", kKeyF1 + 10},
      {"\x1b[24~", kKeyF1 + 11},
      {"\x1b[15;2~", kKeyF1 + 4},
      {"\x1b[11^", kKeyF1},
      {"\x1b[[A", kKeyF1},
      {"\x1b[[E", kKeyF1 + 4},
      // Sequences of no named key still make one key.
      {"\x1b[Z", kKeyOther},
      {"\x1b[E", kKeyOther},
      {"\x1b[99~", kKeyOther},
      {"\x1bOM", kKeyOther},
      {"\x1b[99;2;3;4;5;6;7;8;9;10;11;12~", kKeyOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, false), (Keys{c.key})) << "bytes " << c.bytes + 1;
    EXPECT_EQ(Decode(std::string(c.bytes) + "x", false), (Keys{c.key, 'x'}))
        << "bytes " << c.bytes + 1;
  }
}

TEST(KeyDecoderTest, EscAloneIsAKeyOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  std::vector<int> keys;
  decoder.Add(0x1b, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.Timeout(keys);
  EXPECT_EQ(keys, (Keys{kKeyEscape}));
  EXPECT_FALSE(decoder.pending());
  decoder.Timeout(keys);
  EXPECT_EQ(keys, (Keys{kKeyEscape}));
}

TEST(KeyDecoderTest, EscThenAnOrdinaryKeyGivesBoth) {
  EXPECT_EQ(Decode("\x1bq"), (Keys{kKeyEscape, 'q'}));
  EXPECT_EQ(Decode("\x1b\r"), (Keys{kKeyEscape, kEnterKey}));
  EXPECT_EQ(Decode("\x1b\x1b[A"), (Keys{kKeyEscape, kKeyUp}));
  EXPECT_EQ(Decode("\x1b\x1b"), (Keys{kKeyEscape, kKeyEscape}));
}

TEST(KeyDecoderTest, ASequenceCutShortIsOneKeyAndNeverCharacters) {
  EXPECT_EQ(Decode("\x1b["), (Keys{kKeyOther}));
  EXPECT_EQ(Decode("\x1b[15"), (Keys{kKeyOther}));
  EXPECT_EQ(Decode("\x1bO"), (Keys{kKeyOther}));
  EXPECT_EQ(Decode("\x1b[["), (Keys{kKeyOther}));
  // A control byte cannot continue a sequence: it ends it and counts itself.
  EXPECT_EQ(Decode("\x1b[1\r"), (Keys{kKeyOther, kEnterKey}));
  EXPECT_EQ(Decode("\x1b[1\x1b[B"), (Keys{kKeyOther, kKeyDown}));
}

TEST(KeyDecoderTest, KeysAfterASequenceDecodeNormally) {
  EXPECT_EQ(Decode("a\x1b[15~5\x1bOPq\n"), (Keys{'a', kKeyF1 + 4, '5', kKeyF1, 'q', kEnterKey}));
}

}  // namespace
}  // namespace platform
