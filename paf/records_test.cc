/*
 * Checks the byte layout of both record kinds by planting bytes by hand and reading them back
 * through the accessors. The expected offsets are written out again here instead of being taken
 * from the header's tables, so a slip in a table makes a test fail.
 */
#include "paf/records.h"

#include <gtest/gtest.h>

namespace paf {
namespace {

TEST(SlotPointerTest, PointersAreUnsignedLowByteFirst) {
  struct Case {
    uint8_t low, high;
    NamePointer pointer;
  } cases[] = {{0x2C, 0x01, 300}, {0xFF, 0xFF, 65535}, {0x00, 0x80, 32768}, {0, 0, 0}};
  for (const Case& c : cases) {
    IndividualRecord record{};
    record[15] = c.low;  // slot 6, birth place level 1
    record[16] = c.high;
    SlotPointer slot = GetSlotPointer(kIndividual, record.data(), 6);
    EXPECT_EQ(c.pointer, slot.pointer);
    EXPECT_EQ(15u, slot.offsets.low);
    EXPECT_EQ(16u, slot.offsets.high);

    // Writing through the offsets that the read returned must fill the same two bytes.
    IndividualRecord written{};
    SetSlotPointer(written.data(), c.pointer, slot.offsets);
    EXPECT_EQ(c.low, written[15]);
    EXPECT_EQ(c.high, written[16]);
  }
}

TEST(SlotPointerTest, SlotTablesOfBothKinds) {
  // Low-byte offsets by slot; the high byte follows.
  const std::size_t individual[] = {0,  2,  4,  6,  8,  15, 17, 19, 21, 27, 29, 31,
                                    33, 39, 41, 43, 45, 51, 53, 55, 57, 62, 67, 72};
  for (int slot = 1; slot <= 24; ++slot) {
    IndividualRecord record{};
    record[individual[slot - 1]] = static_cast<uint8_t>(slot);
    // A high byte of 1 adds 256, so slot 6 must read 262.
    record[individual[slot - 1] + 1] = 1;
    EXPECT_EQ(256 + slot, GetSlotPointer(kIndividual, record.data(), slot).pointer) << slot;
  }
  // Marriage slot 5 lies at bytes 21-22: bytes 18 to 20 are passed over.
  const std::size_t marriage[] = {10, 12, 14, 16, 21};
  for (int slot = 1; slot <= 5; ++slot) {
    MarriageRecord record;
    // With 0xEE all around, a read one byte off cannot give the small number expected.
    record.fill(0xEE);
    record[marriage[slot - 1]] = static_cast<uint8_t>(slot);
    record[marriage[slot - 1] + 1] = 0;
    EXPECT_EQ(slot, GetSlotPointer(kMarriage, record.data(), slot).pointer) << slot;
  }
  EXPECT_EQ(9, IndividualPlaceSlot(kBirth, 4));
  EXPECT_EQ(18, IndividualPlaceSlot(kBurial, 1));
}

TEST(DeletedMarkTest, OnlyCapitalDInTheKindsByte) {
  IndividualRecord individual{};
  individual[10] = 'd';
  EXPECT_FALSE(IsDeletedRecord(kIndividual, individual.data()));
  individual[10] = 'D';
  EXPECT_TRUE(IsDeletedRecord(kIndividual, individual.data()));

  MarriageRecord marriage{};
  // Byte 10 marks an individual and byte 26 is next to the marriage's own byte 27, so neither may
  // count.
  marriage[10] = 'D';
  marriage[26] = 'D';
  EXPECT_FALSE(IsDeletedRecord(kMarriage, marriage.data()));
  marriage[27] = 'D';
  EXPECT_TRUE(IsDeletedRecord(kMarriage, marriage.data()));
}

}  // namespace
}  // namespace paf
