/*
 * Turns name records into texts and builds the header record. The reads by pointer go through
 * RecordAt, which serves a record from the block that ReadIntoMemory filled or else from the file,
 * so loading first is optional. The texts then come in two forms: the full 17-character area with
 * its trailing blanks zeroed, or the part before the first 0 byte, blanks kept.
 */
#include "paf/name_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace paf {

namespace {

// Trailing blanks become character 0; other codes up to 32 stay and the
// scan goes on past them; it stops at the first code above 32.
template <typename Text>
void TrailingBlanksToZeros(Text& text) {
  // "OHIO", 12 blanks and a 0 become "OHIO" and 13 zeros: the scan passes the final 0 to reach the
  // blanks.
  for (std::size_t i = text.size(); i-- > 0;) {
    // Unsigned, so that codes above 127 stop the scan where char is signed.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c > 32) break;
    if (c == ' ') text[i] = '\0';
  }
}

}  // namespace

void NameFile::ReadIntoMemory() {
  const uint64_t records = std::min<uint64_t>(
      file_.SizeInRecords(), uint64_t{std::numeric_limits<NamePointer>::max()} + 1);
  held_ = std::make_unique_for_overwrite<uint8_t[]>(records * kNameRecordSize);
  file_.ReadRecords(0, records, held_.get());
  // Set last, so that a first load whose read throws leaves RecordAt reading from the file.
  held_records_ = static_cast<uint32_t>(records);
}

const uint8_t* NameFile::RecordAt(NamePointer pointer, NameRecord& record) {
  // The result points into `held_` or `record`, so it must not outlive either.
  if (pointer < held_records_) return held_.get() + std::size_t{pointer} * kNameRecordSize;
  file_.Read(pointer, record.data());
  return record.data();
}

void NameFile::ReadPlaceText(NamePointer pointer, PlaceTextArea& area) {
  NameRecord record;
  // Copied before trimming, which must not alter the held record.
  std::memcpy(area.data(), RecordAt(pointer, record) + kTextOffset, kTextAreaSize);
  TrailingBlanksToZeros(area);
}

PlaceText PlaceTextOf(const NameRecord& record) {
  PlaceText text(record.begin() + kTextOffset, record.begin() + kTextOffset + kTextAreaSize);
  TrailingBlanksToZeros(text);
  return text;
}

std::string VisiblePlaceTextOf(const NameRecord& record) {
  return std::string(VisiblePlaceTextAt(record.data()));
}

std::string_view VisiblePlaceTextAt(const uint8_t* record) {
  const char* area = reinterpret_cast<const char*>(record + kTextOffset);
  const void* zero = std::memchr(area, 0, kTextAreaSize);
  if (zero == nullptr) return {};
  return std::string_view(area, static_cast<std::size_t>(static_cast<const char*>(zero) - area));
}

PlaceText NameFile::ReadPlaceText(NamePointer pointer) {
  PlaceText text;
  ReadPlaceText(pointer, text);
  return text;
}

void NameFile::ReadPlaceText(NamePointer pointer, PlaceText& text) {
  text.clear();
  // Record 0 is the header, whose bytes must not pass for a text.
  if (pointer == 0) return;
  NameRecord record;
  // From a pointer and a count: assigned from iterators, the string would be
  // built anew on the heap each time.
  text.assign(reinterpret_cast<const char*>(RecordAt(pointer, record) + kTextOffset),
              kTextAreaSize);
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
  text.assign(VisiblePlaceTextAt(RecordAt(pointer, record)));
}

NameRecord NameFileHeader(uint32_t record_count) {
  NameRecord header;
  header.fill(' ');
  // `record_count` must be at least 1; 251 puts "250" in bytes 1 to 3. Ten digits, the most
  // possible, end at byte 10, short of the '0'.
  std::string digits = std::to_string(record_count - 1);
  for (std::size_t i = 0; i < digits.size() && kHeaderCountOffset + i < kNameRecordSize; ++i) {
    header[kHeaderCountOffset + i] = static_cast<uint8_t>(digits[i]);
  }
  header[kHeaderZeroOffset] = '0';
  return header;
}

}  // namespace paf
