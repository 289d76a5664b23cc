// The records of INDIV2.DAT and MARR2.DAT and their pointer slots.
//
// IndividualRecord, 92 bytes (offsets from 0; every pointer low byte first):
//
//   0      2      4      6      8      10  11          15     17     19     21     23
//   +------+------+------+------+------+---+-----------+------+------+------+------+--
//   | s1   | s2   | s3   | s4   | s5   | D | (carried) | s6   | s7   | s8   | s9   | ..
//   +------+------+------+------+------+---+-----------+------+------+------+------+--
//   birth 6-9 at 15..22, christening 10-13 at 27..34, death 14-17 at 39..46,
//   burial 18-21 at 51..58, s22 at 62, s23 at 67, s24 at 72; D = deleted mark
//   'D' at byte 10; bytes 10-14, 23-26, 35-38, 47-50, 59-61, 64-66, 69-71
//   and 74-91 are carried unchanged.
//
// MarriageRecord, 28 bytes:
//
//   0          10     12     14     16     18     21     23         27
//   +----------+------+------+------+------+------+------+----------+---+
//   | (carried)| m1   | m2   | m3   | m4   | ...  | m5   | (carried)| D |
//   +----------+------+------+------+------+------+------+----------+---+
//   marriage place levels 1-4 in slots 1-4; D = deleted mark 'D' at byte 27.
#ifndef PAF_RECORDS_H_
#define PAF_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "paf/coding.h"

namespace paf {

constexpr std::size_t kIndividualRecordSize = 92;
constexpr std::size_t kMarriageRecordSize = 28;
constexpr std::size_t kIndividualDeletedOffset = 10;
constexpr std::size_t kMarriageDeletedOffset = 27;
constexpr uint8_t kDeletedMark = 'D';

constexpr int kIndividualSlots = 24;
constexpr int kMarriageSlots = 5;

using IndividualRecord = std::array<uint8_t, kIndividualRecordSize>;
using MarriageRecord = std::array<uint8_t, kMarriageRecordSize>;

// The record number of a text in NAME2.DAT; 0 means no text.
using NamePointer = uint16_t;

// The two files of records that point into NAME2.DAT.
enum class RecordKind { kIndividual, kMarriage };
using enum RecordKind;

// Events of the place slots: the place of event e at level v (1 to 4) is
// individual slot 1 + 4e + v; a marriage's place is marriage slots 1 to 4.
enum Event { kBirth = 1, kChristening = 2, kDeath = 3, kBurial = 4 };

constexpr int IndividualPlaceSlot(int event, int level) { return 1 + 4 * event + level; }

struct SlotOffsets {
  std::size_t low;
  std::size_t high;
};

// Low-byte offsets of individual slots 1 to 24 and marriage slots 1 to 5;
// the high byte follows each low byte.
constexpr std::array<std::size_t, kIndividualSlots> kIndividualSlotOffsets = {
    0, 2, 4, 6, 8, 15, 17, 19, 21, 27, 29, 31, 33, 39, 41, 43, 45, 51, 53, 55, 57, 62, 67, 72};
constexpr std::array<std::size_t, kMarriageSlots> kMarriageSlotOffsets = {10, 12, 14, 16, 21};

static_assert(kIndividualSlotOffsets.back() + 2 <= kIndividualRecordSize);
static_assert(kMarriageSlotOffsets.back() + 2 <= kMarriageDeletedOffset);

struct SlotPointer {
  NamePointer pointer;
  SlotOffsets offsets;
};

// The pointer in slot `slot` (1 to 24 for an individual, 1 to 5 for a marriage) of `record`,
// with the slot's byte offsets. (Inline: the walks ask for every slot of every record.)
inline SlotPointer GetSlotPointer(RecordKind kind, const uint8_t* record, int slot) {
  std::size_t low = 0;
  if (kind == kIndividual && slot >= 1 && slot <= kIndividualSlots) {
    low = kIndividualSlotOffsets[slot - 1];
  } else if (kind == kMarriage && slot >= 1 && slot <= kMarriageSlots) {
    low = kMarriageSlotOffsets[slot - 1];
  } else {
    return SlotPointer{0, {0, 1}};
  }
  return SlotPointer{DecodeFixed16(record + low), {low, low + 1}};
}

// Writes `pointer` into the two bytes at `offsets`, low byte first.
inline void SetSlotPointer(uint8_t* record, NamePointer pointer, SlotOffsets offsets) {
  record[offsets.low] = static_cast<uint8_t>(pointer % 256);
  record[offsets.high] = static_cast<uint8_t>(pointer / 256);
}

// Whether the record carries the deleted mark of its kind ('D', upper case only).
inline bool IsDeletedRecord(RecordKind kind, const uint8_t* record) {
  return record[kind == kIndividual ? kIndividualDeletedOffset : kMarriageDeletedOffset] ==
         kDeletedMark;
}

// Record size of a kind.
constexpr std::size_t RecordSize(RecordKind kind) {
  return kind == kIndividual ? kIndividualRecordSize : kMarriageRecordSize;
}

// The number of pointer slots of a kind.
constexpr int SlotCount(RecordKind kind) {
  return kind == kIndividual ? kIndividualSlots : kMarriageSlots;
}

}  // namespace paf

#endif  // PAF_RECORDS_H_
