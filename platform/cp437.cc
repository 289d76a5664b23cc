#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// clang-format off
// Glyphs of the control codes 0x00-0x1F; 0x00 is a blank.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
// Glyph of 0x7F.
constexpr char32_t kHouse = 0x2302;
// Glyphs of 0x80-0xFF; 0xFF is a no-break space.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
// clang-format on

// A glyph as the bytes that show it.
struct GlyphBytes {
  char bytes[3];
  unsigned char size;
};
using GlyphTable = std::array<GlyphBytes, 256>;

constexpr char32_t CodePointOf(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte == 0x7F) return kHouse;
  if (byte >= 0x80) return kHighGlyphs[byte - 0x80];
  return byte;
}

constexpr GlyphBytes Utf8Of(char32_t code_point) {
  if (code_point < 0x80) return {{static_cast<char>(code_point)}, 1};
  if (code_point < 0x800) {
    return {{static_cast<char>(0xC0 | (code_point >> 6)),
             static_cast<char>(0x80 | (code_point & 0x3F))},
            2};
  }
  // Every glyph of the code page lies in the Basic Multilingual Plane.
  return {{static_cast<char>(0xE0 | (code_point >> 12)),
           static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code_point & 0x3F))},
          3};
}

constexpr bool Printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

constexpr GlyphTable MakeGlyphTable(bool utf8) {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    if (utf8) {
      table[b] = Utf8Of(CodePointOf(b));
    } else if (Printable(b)) {
      table[b] = {{static_cast<char>(b)}, 1};
    } else {
      table[b] = {{b == 0x00 || b == 0xFF ? ' ' : '?'}, 1};
    }
  }
  return table;
}

constexpr GlyphTable kUtf8Glyphs = MakeGlyphTable(true);
constexpr GlyphTable kAsciiGlyphs = MakeGlyphTable(false);

// Whether every byte of `bytes` is printable ASCII, eight bytes at a time.
bool AllPrintable(std::string_view bytes) {
  if (bytes.size() < 8) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return Printable(static_cast<unsigned char>(c)); });
  }
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  // The high bit of each byte of the eight at `at` that is not printable.
  auto others = [](const char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    // A byte below 0x20 borrows into its high bit; a byte of 0x7F or more
    // has it, or gets it by adding 1.
    return ((word - 0x20 * kOnes) & ~word) | word | (word + kOnes);
  };
  // The last eight bytes, which may overlap the word before them.
  uint64_t found = others(bytes.data() + bytes.size() - 8);
  for (std::size_t i = 0; i + 8 < bytes.size(); i += 8) found |= others(bytes.data() + i);
  return (found & kHighBits) == 0;
}

bool ContainsUtf8(const char* value) {
  std::string folded;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p == '-') continue;
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  }
  return folded.find("utf8") != std::string::npos;
}

}  // namespace

char32_t Cp437CodePoint(unsigned char byte) { return CodePointOf(byte); }

int Cp437ByteOfTyped(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == code_point) return static_cast<int>(0x80 + i);
  }
  return -1;
}

int Cp437ByteOfGlyph(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  for (int byte = 1; byte < 256; ++byte) {
    if (CodePointOf(static_cast<unsigned char>(byte)) == code_point) return byte;
  }
  return -1;
}

void AppendCp437Glyph(unsigned char byte, bool utf8, std::string& out) {
  const GlyphBytes& glyph = (utf8 ? kUtf8Glyphs : kAsciiGlyphs)[byte];
  out.append(glyph.bytes, glyph.size);
}

void AppendCp437Glyphs(std::string_view bytes, bool utf8, std::string& out) {
  // Text is mostly printable ASCII, which is its own glyph: such text goes
  // in one piece.
  if (AllPrintable(bytes)) {
    out.append(bytes);
    return;
  }
  const GlyphTable& table = utf8 ? kUtf8Glyphs : kAsciiGlyphs;
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * sizeof GlyphBytes::bytes);
  char* put = out.data() + start;
  for (char c : bytes) {
    // All three bytes go, the glyph's size of them count.
    const GlyphBytes& glyph = table[static_cast<unsigned char>(c)];
    put[0] = glyph.bytes[0];
    put[1] = glyph.bytes[1];
    put[2] = glyph.bytes[2];
    put += glyph.size;
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
}

bool IsUtf8Locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') return ContainsUtf8(value);
  }
  return false;
}

}  // namespace platform
