#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

std::string Glyph(unsigned char byte, bool utf8) {
  std::string out;
  AppendCp437Glyph(byte, utf8, out);
  return out;
}

TEST(Cp437Test, EveryByteShowsAsItsGlyphInUtf8) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "☺"},      {0x07, "•"}, {0x08, "◘"}, {0x09, "○"}, {0x0A, "◙"},
      {0x0D, "♪"}, {0x1A, "→"},      {0x1B, "←"}, {0x1F, "▼"}, {' ', " "},  {'A', "A"},
      {'~', "~"},  {0x7F, "⌂"},      {0x80, "Ç"}, {0x82, "é"}, {0x9E, "₧"}, {0xA9, "⌐"},
      {0xB3, "│"}, {0xC9, "╔"},      {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"},
      {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glyph(c.byte, true), c.utf8) << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, NoByteWritesAControlCode) {
  for (int byte = 0; byte < 256; ++byte) {
    for (bool utf8 : {true, false}) {
      std::string glyph = Glyph(static_cast<unsigned char>(byte), utf8);
      ASSERT_FALSE(glyph.empty());
      for (unsigned char c : glyph) {
        EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << byte << " utf8 " << utf8;
      }
      // UTF-8 C1 controls are U+0080-U+009F, encoded as C2 80-9F.
      if (glyph.size() == 2) {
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
