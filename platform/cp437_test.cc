#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/helpers.h"

namespace platform {
namespace {

// Starts from an empty string, so the result is exactly the bytes appended for this one glyph.
std::string Glyph(unsigned char byte, bool utf8) {
  std::string out;
  AppendCp437Glyph(byte, utf8, out);
  return out;
}

// Every byte against testdata/cp437_glyphs.txt, which Python's cp437 codec
// and the Unicode names of the PC's glyphs made (cp437_glyphs.py): its
// glyph on the screen, and the byte that typing that glyph gives.
TEST(Cp437Test, EveryByteShowsAsItsGlyphAndItsGlyphTypesIt) {
  const std::vector<std::string> rows =
      testsupport::ReadDataLines("platform/testdata/cp437_glyphs.txt");
  ASSERT_EQ(256u, rows.size());
  for (int byte = 0; byte < 256; ++byte) {
    const std::string& row = rows[byte];
    std::istringstream fields(row);
    std::string byte_hex, utf8_hex, code_point;
    fields >> byte_hex >> utf8_hex >> code_point;
    ASSERT_EQ(byte, std::stoi(byte_hex, nullptr, 16)) << row;
    std::string utf8;
    for (std::size_t i = 0; i + 1 < utf8_hex.size(); i += 2) {
      utf8 += static_cast<char>(std::stoi(utf8_hex.substr(i, 2), nullptr, 16));
    }
    const auto expected = static_cast<uint32_t>(std::stoul(code_point.substr(2), nullptr, 16));
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(expected, static_cast<uint32_t>(Cp437CodePoint(b))) << row;
    EXPECT_EQ(utf8, Glyph(b, true)) << row;
    // Printable ASCII and the glyphs of 0x80-0xFF type their bytes; the
    // glyphs of the control codes type nothing, and the blank of byte 0 is
    // a blank.
    const int typed = byte == 0 ? ' ' : byte < 0x20 || byte == 0x7F ? -1 : byte;
    EXPECT_EQ(typed, Cp437ByteOfTyped(expected)) << row;
  }
}

TEST(Cp437Test, NoByteWritesAControlCode) {
  for (int byte = 0; byte < 256; ++byte) {
    for (bool utf8 : {true, false}) {
      std::string glyph = Glyph(static_cast<unsigned char>(byte), utf8);
      ASSERT_FALSE(glyph.empty());
      for (unsigned char c : glyph) {
        // This catches the ASCII controls and DEL; the bytes of a multibyte UTF-8 character are
        // all 0x80 or more and pass here.
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << byte << " utf8 " << utf8;
      }
      // UTF-8 C1 controls are U+0080-U+009F, encoded as C2 80-9F.
      if (glyph.size() == 2) {
        // Byte 0xFF is the nearest pass: its no-break space U+00A0 is C2 A0, one past the last C1
        // control, C2 9F.
        EXPECT_FALSE(static_cast<unsigned char>(glyph[0]) == 0xC2 &&
                     static_cast<unsigned char>(glyph[1]) < 0xA0)
            << "byte " << byte;
      }
    }
  }
}

TEST(Cp437Test, WithoutUtf8OnlyPrintableAsciiShowsAsItself) {
  EXPECT_EQ(Glyph('A', false), "A");
  EXPECT_EQ(Glyph(' ', false), " ");
  EXPECT_EQ(Glyph('~', false), "~");
  EXPECT_EQ(Glyph(0x00, false), " ");
  EXPECT_EQ(Glyph(0xFF, false), " ");
  EXPECT_EQ(Glyph(0x1B, false), "?");
  EXPECT_EQ(Glyph(0x7F, false), "?");
  EXPECT_EQ(Glyph(0x82, false), "?");
}

// The code point that the UTF-8 bytes `glyph` encode, -1 when they are not
// one character in its shortest form.
long DecodeUtf8(const std::string& glyph) {
  // Plain char may be signed, so without the cast a byte such as 0xE2 would be negative and fail
  // the comparisons with the masks.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(glyph[i]); };
  const auto follows = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  if (glyph.size() == 1 && byte(0) < 0x80) return byte(0);
  if (glyph.size() == 2 && (byte(0) & 0xE0) == 0xC0 && follows(1)) {
    long code = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    // C1 81 would decode to 0x41, which fits in one byte, so this longer form is refused.
    return code >= 0x80 ? code : -1;
  }
  if (glyph.size() == 3 && (byte(0) & 0xF0) == 0xE0 && follows(1) && follows(2)) {
    // For example E2 98 BA gives 0x2000 + 0x600 + 0x3A = 0x263A.
    long code = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return code >= 0x800 ? code : -1;
  }
  return -1;
}

TEST(Cp437Test, EveryGlyphIsItsCodePointInUtf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    // A malformed glyph decodes to -1, which equals no code point, so it fails here as well.
    EXPECT_EQ(static_cast<long>(Cp437CodePoint(b)), DecodeUtf8(Glyph(b, true))) << "byte " << byte;
  }
}

TEST(Cp437Test, EveryGlyphButThatOfCharacterZeroReadsBackAsItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(Cp437ByteOfGlyph(Cp437CodePoint(static_cast<unsigned char>(byte))), byte);
  }
  // The control codes themselves, and characters the code page lacks.
  for (char32_t other : {U'\u0001', U'\u0009', U'\u007F', U'\u00A9', U'\u20AC', U'\U0001F600'}) {
    EXPECT_EQ(Cp437ByteOfGlyph(other), -1) << static_cast<uint32_t>(other);
  }
}

TEST(Cp437Test, TextShowsAsTheGlyphsOfItsBytesInOrder) {
  // The fixed seed makes every run test the same texts, so a failure can be repeated.
  std::mt19937 random(437);
  // The length 6 is given because the text begins with a zero byte, which would otherwise end it
  // at once.
  std::vector<std::string> texts = {"", "plain ASCII text", std::string("\0\x01 A\x7F\xFF", 6)};
  // One byte at the edge of printable ASCII, or just past it, at each place
  // of a text of printable bytes.
  for (unsigned char edge : {0x00, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF}) {
    // 19 bytes are two words of eight and a rest of three, so the edge byte visits each place of
    // AllPrintable's word loop and of its byte loop.
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'x');
      text[at] = static_cast<char>(edge);
      texts.push_back(text);
    }
  }
  for (int i = 0; i < 300; ++i) {
    std::string text(random() % 100, ' ');
    // Mostly printable, as screen rows are, with some other bytes in between.
    for (char& c : text) {
      // The remainder by 0x5F is 0 to 0x5E, which gives the printable bytes 0x20 to 0x7E.
      c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 0x20 + random() % 0x5F);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (bool utf8 : {true, false}) {
      // Text already in the string must survive, since the function appends and resizes the string
      // around its old end.
      std::string expected = "before";
      for (unsigned char c : text) expected += Glyph(c, utf8);
      std::string out = "before";
      AppendCp437Glyphs(text, utf8, out);
      EXPECT_EQ(expected, out) << "utf8 " << utf8;
    }
  }
}

// An empty value counts as unset and passes the choice on, while "C" in the first variable decides
// against UTF-8 even though the last one names it.
TEST(Cp437Test, LocaleDecidesUtf8ByTheFirstVariableSet) {
  EXPECT_TRUE(IsUtf8Locale(nullptr, nullptr, "en_US.UTF-8"));
  EXPECT_TRUE(IsUtf8Locale(nullptr, "C.utf8", "C"));
  EXPECT_TRUE(IsUtf8Locale("", nullptr, "de_DE.UTF-8"));
  EXPECT_FALSE(IsUtf8Locale("C", nullptr, "en_US.UTF-8"));
  EXPECT_FALSE(IsUtf8Locale(nullptr, nullptr, "en_US.ISO-8859-1"));
  EXPECT_FALSE(IsUtf8Locale(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace platform
