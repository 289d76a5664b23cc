// NAME2.DAT: the name file, one text per 21-byte record, in a binary search tree.
//
// NameRecord (offsets from 0):
//
//   0      2                                  18   19     21
//   +------+----------------------------------+----+------+
//   | left | text, at most 16 characters      | 0  | right|
//   +------+----------------------------------+----+------+
//
// left and right are record numbers, low byte first, 0 for none. The readers
// take bytes 2 to 18 together as a text area of 17 characters. Record 0 is
// the header: a blank, the number of the last text record in decimal from
// byte 1, blanks, '0' at byte 11, blanks.
#ifndef PAF_NAME_FILE_H_
#define PAF_NAME_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "paf/records.h"
#include "platform/files.h"

namespace paf {

constexpr std::size_t kNameRecordSize = 21;
constexpr std::size_t kLeftLinkOffset = 0;
constexpr std::size_t kTextOffset = 2;
constexpr std::size_t kTextAreaSize = 17;  // bytes 2 to 18, the text end included
constexpr std::size_t kStoredTextSize = 16;
constexpr std::size_t kTextEndOffset = 18;
constexpr std::size_t kRightLinkOffset = 19;
constexpr std::size_t kHeaderCountOffset = 1;
constexpr std::size_t kHeaderZeroOffset = 11;
static_assert(kTextOffset + kTextAreaSize == kRightLinkOffset);
static_assert(kRightLinkOffset + 2 == kNameRecordSize);
static_assert(kTextOffset + kStoredTextSize == kTextEndOffset);

using NameRecord = std::array<uint8_t, kNameRecordSize>;

// A text as the rebuild reads it: empty for pointer 0, else 17 characters,
// the record's text area with its trailing blanks turned into character 0.
// The edits hand back texts in this form (a few state names make it longer).
using PlaceText = std::string;

// The text area of a record with its trailing blanks turned into character 0.
PlaceText PlaceTextOf(const NameRecord& record);
// A PlaceText of a record held in place, for reading without allocating.
using PlaceTextArea = std::array<char, kTextAreaSize>;
// The characters of the text area before its first 0 byte; empty when there is none.
std::string VisiblePlaceTextOf(const NameRecord& record);
// The same of the record at `record`, in place.
std::string_view VisiblePlaceTextAt(const uint8_t* record);

// Reads texts from an open NAME2.DAT.
class NameFile {
 public:
  explicit NameFile(platform::RecordFile& file) : file_(file) {}

  // Reads every record that a pointer can name into memory in one call; the
  // reads that follow take their texts from there. A record that the file
  // does not hold whole is still read from the file, and fails as before.
  void ReadIntoMemory();

  // The PlaceText of record `pointer`; empty for 0, which reads nothing.
  PlaceText ReadPlaceText(NamePointer pointer);
  // The same into `text`, reusing its storage.
  void ReadPlaceText(NamePointer pointer, PlaceText& text);
  // The PlaceText of record `pointer`, which must not be 0, into `area`.
  void ReadPlaceText(NamePointer pointer, PlaceTextArea& area);
  // The visible text of record `pointer` (at most 16 characters); empty for 0.
  std::string ReadVisiblePlaceText(NamePointer pointer);
  // The same into `text`, reusing its storage.
  void ReadVisiblePlaceText(NamePointer pointer, std::string& text);

  platform::RecordFile& file() { return file_; }

 private:
  // Record `pointer`: where it is held in memory, else read into `record`.
  const uint8_t* RecordAt(NamePointer pointer, NameRecord& record);

  platform::RecordFile& file_;
  std::unique_ptr<uint8_t[]> held_;  // records 0 to held_records_ - 1
  uint32_t held_records_ = 0;
};

// The header record 0 for a file of `record_count` records, header included.
NameRecord NameFileHeader(uint32_t record_count);

}  // namespace paf

#endif  // PAF_NAME_FILE_H_
