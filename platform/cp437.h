// The glyphs of code page 437, the character set of the PC screen.
//
// Every byte of text shows as one visible glyph: the control codes 0-31 and
// 127 have glyphs of their own (0x01 is a smiling face, 0x1B an arrow), so a
// byte from a data file can never act on the terminal.
#ifndef PLATFORM_CP437_H_
#define PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of the glyph of `byte` (0 shows as a blank).
char32_t Cp437CodePoint(unsigned char byte);

// The byte whose glyph is the typed character `code_point`: printable ASCII
// as itself, other characters by the glyphs of 0x80-0xFF; -1 for any other
// character, the glyphs of the control codes included, since a typed
// character must never become a control code.
int Cp437ByteOfTyped(char32_t code_point);

// The byte whose glyph is `code_point`, for reading back text written with
// AppendCp437Glyphs in UTF-8: any glyph of the bytes 1 to 255, those of the
// control codes included, and the blank as 0x20; -1 for any other character.
int Cp437ByteOfGlyph(char32_t code_point);

// Appends the glyph of `byte`: in UTF-8 when `utf8`, otherwise as the byte
// itself when it is printable ASCII, a blank for the blank glyphs 0 and 255,
// and '?' for every other byte.
void AppendCp437Glyph(unsigned char byte, bool utf8, std::string& out);
// The glyphs of every byte of `bytes`, in order.
void AppendCp437Glyphs(std::string_view bytes, bool utf8, std::string& out);

// Whether the locale given by the values of LC_ALL, LC_CTYPE and LANG (each
// null when unset) encodes characters in UTF-8; the first one set and not
// empty decides, as in setlocale.
bool IsUtf8Locale(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace platform

#endif  // PLATFORM_CP437_H_
