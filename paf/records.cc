/*
 * Reads and writes the 16-bit name pointers held in raw record bytes and tests a record's deleted
 * mark; the offsets that a read returns are what a later write takes.
 */
#include "paf/records.h"

#include "paf/coding.h"

namespace paf {

SlotPointer GetSlotPointer(RecordKind kind, const uint8_t* record, int slot) {
  std::size_t low = 0;
  if (kind == kIndividual && slot >= 1 && slot <= kIndividualSlots) {
    low = kIndividualSlotOffsets[slot - 1];
  } else if (kind == kMarriage && slot >= 1 && slot <= kMarriageSlots) {
    low = kMarriageSlotOffsets[slot - 1];
  } else {
    // A slot number out of range, 0 included, gives pointer 0 without a read of the record.
    return SlotPointer{0, {0, 1}};
  }
  return SlotPointer{DecodeFixed16(record + low), {low, low + 1}};
}

void SetSlotPointer(uint8_t* record, NamePointer pointer, SlotOffsets offsets) {
  record[offsets.low] = static_cast<uint8_t>(pointer % 256);
  record[offsets.high] = static_cast<uint8_t>(pointer / 256);
}

bool IsDeletedRecord(RecordKind kind, const uint8_t* record) {
  return record[kind == kIndividual ? kIndividualDeletedOffset : kMarriageDeletedOffset] ==
         kDeletedMark;
}

}  // namespace paf
