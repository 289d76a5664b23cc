// The fuzz input of the database targets: a few control bytes, then the
// bytes of INDIV2.DAT, MARR2.DAT and NAME2.DAT one after the other.
//
//   byte 0  county term: choice (byte % 3 of ' ', '1', '2'), levels in bits 2-7
//   byte 1  state form: choice (byte % 3 of ' ', '3', '4'), levels in bits 2-7
//   byte 2  USA in level four: byte % 3 of ' ', '5', '6'
//   byte 3  SKELDA answers: bit 0 printer, 1 fast screen, 2 disk file,
//           3 a wrong path first, 4 abort at the wrong path, 5 lower case keys
//   byte 4  bit 0 fold every slot pointer into the name file (0 to its size,
//           one past the end included), bit 1 no INDIV2.DAT, 2 no MARR2.DAT,
//           3 no NAME2.DAT, 4 a stale name2.tmp, 5 the last kCraftBytes
//           bytes of the input describe a crafted marker, new files and
//           backup set (the rebuild's target, rebuild_fuzz.cc)
//   byte 5  records of INDIV2.DAT, record 0 included (byte % 41)
//   byte 6  records of MARR2.DAT, record 0 included (byte % 65)
//   byte 7  bytes of a cut-off record behind them: low 4 bits x 5 for
//           INDIV2.DAT, high 4 bits for MARR2.DAT
//   byte 8  the rebuild again with file operation number byte (0 for none)
//           failing, as a full disk or a bad sector would make it fail
//   then    INDIV2.DAT and MARR2.DAT at those sizes (filled with 0 where the
//           input runs out), NAME2.DAT from the rest (at most 4096 bytes)
//
// Random pointers would almost never land inside a small name file, so
// folding them keeps most inputs walking the whole database.
#ifndef FUZZ_DATABASE_INPUT_H_
#define FUZZ_DATABASE_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "paf/coding.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "torvel/choices.h"

namespace fuzzing {

constexpr std::size_t kControlBytes = 9;
constexpr std::size_t kMaxIndividualRecords = 40;
constexpr std::size_t kMaxMarriageRecords = 64;
constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::size_t kCraftBytes = 48;

struct DatabaseInput {
  torvel::EditChoices choices;
  uint8_t skelda_answers = 0;
  bool fold_pointers = false;
  bool has_individuals = true;
  bool has_marriages = true;
  bool has_names = true;
  bool stale_new_name_file = false;
  uint8_t fail_at = 0;
  bool crafted = false;
  std::string craft;  // with `crafted`: the description of the crafted directory
  std::string individuals;
  std::string marriages;
  std::string names;
};

// A level answer as the menu leaves it: asked (one of two digits) whenever
// the option is on, and kept or never asked (blank) when it is off.
inline char LevelAnswer(bool option_on, unsigned bits, char low) {
  if (option_on) return static_cast<char>(low + (bits & 1));
  const char answers[] = {' ', low, static_cast<char>(low + 1), ' '};
  return answers[bits & 3];
}

inline torvel::EditChoices DecodeChoices(uint8_t county, uint8_t state, uint8_t usa) {
  torvel::EditChoices choices;
  choices.CountyTermChoice = " 12"[county % 3];
  const bool county_on = choices.CountyTermChoice != ' ';
  choices.CountyLevelBirthDeath = LevelAnswer(county_on, county >> 2, '2');
  choices.CountyLevelChristening = LevelAnswer(county_on, county >> 4, '2');
  choices.CountyLevelBurial = LevelAnswer(county_on, county >> 6, '2');
  choices.StateFormChoice = " 34"[state % 3];
  const bool state_on = choices.StateFormChoice != ' ';
  choices.StateLevelBirthDeath = LevelAnswer(state_on, state >> 2, '3');
  choices.StateLevelChristening = LevelAnswer(state_on, state >> 4, '3');
  choices.StateLevelBurial = LevelAnswer(state_on, state >> 6, '3');
  choices.UsaLevelFourChoice = " 56"[usa % 3];
  return choices;
}

// Every slot pointer of every record (record 0 included) taken modulo the
// name file's record count plus one.
inline void FoldPointers(std::string& file, paf::RecordKind kind, std::size_t name_records) {
  const std::size_t size = paf::RecordSize(kind);
  const int slots = paf::SlotCount(kind);
  for (std::size_t start = 0; start + size <= file.size(); start += size) {
    uint8_t* record = reinterpret_cast<uint8_t*>(file.data() + start);
    for (int slot = 1; slot <= slots; ++slot) {
      paf::SlotPointer sp = paf::GetSlotPointer(kind, record, slot);
      paf::SetSlotPointer(record, static_cast<paf::NamePointer>(sp.pointer % (name_records + 1)),
                          sp.offsets);
    }
  }
}

inline DatabaseInput DecodeDatabase(const uint8_t* data, std::size_t size) {
  uint8_t control[kControlBytes] = {};
  std::copy(data, data + std::min(size, kControlBytes), control);
  std::size_t at = std::min(size, kControlBytes);
  DatabaseInput input;
  input.crafted = control[4] & 32;
  if (input.crafted) {
    const std::size_t bytes = std::min(kCraftBytes, size - at);
    input.craft.assign(data + size - bytes, data + size);
    size -= bytes;
  }
  auto take = [&](std::size_t wanted) {
    std::string bytes(wanted, '\0');
    std::size_t n = std::min(wanted, size - at);
    std::copy(data + at, data + at + n, bytes.begin());
    at += n;
    return bytes;
  };

  input.choices = DecodeChoices(control[0], control[1], control[2]);
  input.skelda_answers = control[3];
  input.fold_pointers = control[4] & 1;
  input.has_individuals = !(control[4] & 2);
  input.has_marriages = !(control[4] & 4);
  input.has_names = !(control[4] & 8);
  input.stale_new_name_file = control[4] & 16;
  input.fail_at = control[8];
  input.individuals = take((control[5] % (kMaxIndividualRecords + 1)) * paf::kIndividualRecordSize +
                           (control[7] & 0x0F) * 5);
  input.marriages =
      take((control[6] % (kMaxMarriageRecords + 1)) * paf::kMarriageRecordSize + (control[7] >> 4));
  input.names = take(std::min(size - at, kMaxNameBytes));
  if (input.fold_pointers) {
    const std::size_t name_records = input.names.size() / paf::kNameRecordSize;
    FoldPointers(input.individuals, paf::kIndividual, name_records);
    FoldPointers(input.marriages, paf::kMarriage, name_records);
  }
  return input;
}

}  // namespace fuzzing

#endif  // FUZZ_DATABASE_INPUT_H_
