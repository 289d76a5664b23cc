// Tiny PAF databases for tests, written into a temporary directory.
#ifndef TORVEL_TEST_DATABASE_H_
#define TORVEL_TEST_DATABASE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/testing.h"

namespace torvel {

// Slot number and pointer.
using Slots = std::initializer_list<std::pair<int, paf::NamePointer>>;

// An individual record with the given slots, carried bytes set to a pattern
// so that a test sees them survive, and the deleted mark when asked.
inline std::string Individual(Slots slots, bool deleted = false) {
  paf::IndividualRecord record;
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(0xA0 + i % 32);
  for (int slot = 1; slot <= paf::kIndividualSlots; ++slot) {
    paf::SetSlotPointer(record.data(), 0, paf::GetSlotPointer(paf::kIndividual, record.data(), slot).offsets);
  }
  for (auto [slot, pointer] : slots) {
    paf::SetSlotPointer(record.data(), pointer,
                        paf::GetSlotPointer(paf::kIndividual, record.data(), slot).offsets);
  }
  record[paf::kIndividualDeletedOffset] = deleted ? 'D' : 'd';
  return std::string(record.begin(), record.end());
}

inline std::string Marriage(Slots slots, bool deleted = false) {
  paf::MarriageRecord record;
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(0x60 + i);
  for (int slot = 1; slot <= paf::kMarriageSlots; ++slot) {
    paf::SetSlotPointer(record.data(), 0, paf::GetSlotPointer(paf::kMarriage, record.data(), slot).offsets);
  }
  for (auto [slot, pointer] : slots) {
    paf::SetSlotPointer(record.data(), pointer,
                        paf::GetSlotPointer(paf::kMarriage, record.data(), slot).offsets);
  }
  record[paf::kMarriageDeletedOffset] = deleted ? 'D' : ' ';
  return std::string(record.begin(), record.end());
}

// A record file: record 0 (a recognisable pattern) and then `records`.
inline std::string RecordFileBytes(std::size_t size, const std::vector<std::string>& records) {
  std::string bytes(size, '\x7E');
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// NAME2.DAT with a header and one record per text, blank-padded as PAF pads;
// the links are left 0, which the readers do not look at.
inline std::string NameFileOf(const std::vector<std::string>& texts) {
  std::string bytes(21, ' ');
  for (const std::string& text : texts) {
    std::string record(21, '\0');
    for (std::size_t i = 0; i < 16; ++i) record[2 + i] = i < text.size() ? text[i] : ' ';
    bytes += record;
  }
  return bytes;
}

// Record n of a name file as "left|text|right", the text without its zeros.
inline std::string DescribeName(const std::string& file, uint32_t n) {
  if ((n + 1) * 21 > file.size()) return "(none)";
  const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data()) + n * 21;
  std::string area(reinterpret_cast<const char*>(r) + 2, 17);
  area.erase(area.find_last_not_of('\0') + 1);
  return std::to_string(r[0] | r[1] << 8) + "|" + area + "|" + std::to_string(r[19] | r[20] << 8);
}

// The pointer in `slot` of record n (from 0) of a file of records of `kind`.
inline paf::NamePointer SlotOf(const std::string& file, paf::RecordKind kind, uint32_t n,
                               int slot) {
  const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data()) + n * paf::RecordSize(kind);
  return paf::GetSlotPointer(kind, r, slot).pointer;
}

struct TinyDatabase {
  std::string individuals;
  std::string marriages;
  std::string names;

  void WriteTo(const platform::ScopedTempDir& dir) const {
    dir.WriteFile("INDIV2.DAT", individuals);
    dir.WriteFile("MARR2.DAT", marriages);
    dir.WriteFile("NAME2.DAT", names);
  }
  bool Equals(const platform::ScopedTempDir& dir) const {
    return dir.ReadFile("INDIV2.DAT") == individuals && dir.ReadFile("MARR2.DAT") == marriages &&
           dir.ReadFile("NAME2.DAT") == names;
  }
};

}  // namespace torvel

#endif  // TORVEL_TEST_DATABASE_H_
