#include "paf/name_file.h"

#include <cstring>

namespace paf {

namespace {

// Trailing blanks become character 0; other codes up to 32 stay and the
// scan goes on past them; it stops at the first code above 32.
template <typename Text>
void TrailingBlanksToZeros(Text& text) {
  for (std::size_t i = text.size(); i-- > 0;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c > 32) break;
    if (c == ' ') text[i] = '\0';
  }
}

}  // namespace

void NameFile::ReadPlaceText(NamePointer pointer, PlaceTextArea& area) {
  NameRecord record;
  file_.Read(pointer, record.data());
  std::memcpy(area.data(), record.data() + kTextOffset, kTextAreaSize);
  TrailingBlanksToZeros(area);
}

PlaceText PlaceTextOf(const NameRecord& record) {
  PlaceText text(record.begin() + kTextOffset, record.begin() + kTextOffset + kTextAreaSize);
  TrailingBlanksToZeros(text);
  return text;
}

std::string VisiblePlaceTextOf(const NameRecord& record) {
  for (std::size_t i = 0; i < kTextAreaSize; ++i) {
    if (record[kTextOffset + i] == 0) {
      return std::string(record.begin() + kTextOffset, record.begin() + kTextOffset + i);
    }
  }
  return std::string();
}

PlaceText NameFile::ReadPlaceText(NamePointer pointer) {
  PlaceText text;
  ReadPlaceText(pointer, text);
  return text;
}

void NameFile::ReadPlaceText(NamePointer pointer, PlaceText& text) {
  text.clear();
  if (pointer == 0) return;
  NameRecord record;
  file_.Read(pointer, record.data());
  // From a pointer and a count: assigned from iterators, the string would be
  // built anew on the heap each time.
  text.assign(reinterpret_cast<const char*>(record.data() + kTextOffset), kTextAreaSize);
  TrailingBlanksToZeros(text);
}

std::string NameFile::ReadVisiblePlaceText(NamePointer pointer) {
  std::string text;
  ReadVisiblePlaceText(pointer, text);
  return text;
}

void NameFile::ReadVisiblePlaceText(NamePointer pointer, std::string& text) {
  text.clear();
  if (pointer == 0) return;
  NameRecord record;
  file_.Read(pointer, record.data());
  const char* area = reinterpret_cast<const char*>(record.data() + kTextOffset);
  const void* zero = std::memchr(area, 0, kTextAreaSize);
  if (zero != nullptr)
    text.assign(area, static_cast<std::size_t>(static_cast<const char*>(zero) - area));
}

NameRecord NameFileHeader(uint32_t record_count) {
  NameRecord header;
  header.fill(' ');
  std::string digits = std::to_string(record_count - 1);
  for (std::size_t i = 0; i < digits.size() && kHeaderCountOffset + i < kNameRecordSize; ++i) {
    header[kHeaderCountOffset + i] = static_cast<uint8_t>(digits[i]);
  }
  header[kHeaderZeroOffset] = '0';
  return header;
}

}  // namespace paf
