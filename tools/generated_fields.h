// Where the generator puts the facts it makes up for its records: bytes that
// TORVEL and SKELDA carry unchanged and never read, filled so that the
// databases look like a family file and a rebuild has something to keep.
//
//   IndividualRecord: the date of each event (4 bytes: year low byte first,
//   month, day) at 11 birth, 23 christening, 35 death and 47 burial; 59 sex
//   'M' or 'F'; 60 MRIN of the first marriage; 64 MRIN of the parents'
//   marriage; 74 the record's own RIN.
//
//   MarriageRecord: 0 husband's RIN, 2 wife's RIN, 4 date, 18 where the demo
//   puts a 'D' that marks nothing, 23 the record's own MRIN.
#ifndef TOOLS_GENERATED_FIELDS_H_
#define TOOLS_GENERATED_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "paf/coding.h"
#include "paf/records.h"

namespace tools {

constexpr std::size_t kDateSize = 4;

// The date of event `event` (paf::kBirth to paf::kBurial) of an individual.
constexpr std::size_t IndividualDateOffset(int event) { return 11 + 12 * (event - paf::kBirth); }
constexpr std::size_t kSexOffset = 59;
constexpr std::size_t kFirstMarriageOffset = 60;
constexpr std::size_t kParentsOffset = 64;
constexpr std::size_t kRinOffset = 74;

constexpr std::size_t kHusbandOffset = 0;
constexpr std::size_t kWifeOffset = 2;
constexpr std::size_t kMarriageDateOffset = 4;
constexpr std::size_t kStrayMarkOffset = 18;
constexpr std::size_t kMrinOffset = 23;

// The fields lie between the slots and clear of the deleted marks.
static_assert(IndividualDateOffset(paf::kBirth) == paf::kIndividualDeletedOffset + 1);
static_assert(IndividualDateOffset(paf::kBirth) + kDateSize <= paf::kIndividualSlotOffsets[5]);
static_assert(IndividualDateOffset(paf::kChristening) == 23);
static_assert(IndividualDateOffset(paf::kDeath) == 35);
static_assert(IndividualDateOffset(paf::kBurial) == 47);
static_assert(IndividualDateOffset(paf::kBurial) + kDateSize <= kSexOffset);
static_assert(kFirstMarriageOffset + 2 <= paf::kIndividualSlotOffsets[21]);
static_assert(kRinOffset == paf::kIndividualSlotOffsets[23] + 2);
static_assert(kRinOffset + 2 <= paf::kIndividualRecordSize);
static_assert(kMarriageDateOffset + kDateSize <= paf::kMarriageSlotOffsets[0]);
static_assert(kStrayMarkOffset == paf::kMarriageSlotOffsets[3] + 2);
static_assert(kMrinOffset == paf::kMarriageSlotOffsets[4] + 2);
static_assert(kMrinOffset + 2 <= paf::kMarriageDeletedOffset);

// Writes a date into the four bytes at `at`.
inline void PutDate(uint8_t* at, int year, int month, int day) {
  paf::EncodeFixed16(at, static_cast<uint16_t>(year));
  at[2] = static_cast<uint8_t>(month);
  at[3] = static_cast<uint8_t>(day);
}

inline void PutNumber(uint8_t* record, std::size_t offset, uint32_t number) {
  paf::EncodeFixed16(record + offset, static_cast<uint16_t>(number));
}

}  // namespace tools

#endif  // TOOLS_GENERATED_FIELDS_H_
