/*
 * Builds the three database files as byte strings and moves them to and from directories. Single
 * records come from RecordWithSlots and NameRecordOf; RecordFile and NameFile put a record 0
 * before them, so record n starts at n times the record size and pointers and record numbers count
 * from 1. DatabaseBuilder grows the same strings one record at a time, while PooledDatabase fills
 * them from a seeded generator. The builder's numbers are derived from the string sizes, so each
 * string must end on a whole record whenever something is added.
 */
#include "testsupport/database.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "paf/coding.h"

namespace testsupport {
namespace {

constexpr char kIndividualFileName[] = "INDIV2.DAT";
constexpr char kMarriageFileName[] = "MARR2.DAT";
constexpr char kNameFileName[] = "NAME2.DAT";

// The byte that fills record 0 and torn tails: easy to spot in a dump.
constexpr char kFiller = '\x7E';

// Writes in layers, each over the last: the pattern, then 0 in every slot, then the given
// pointers, then the mark. Clearing the slots must follow the pattern, or a slot not named in
// `slots` would hold pattern bytes as a pointer. If a slot is given twice, the later pointer
// stays.
template <std::size_t kSlots>
std::string RecordWithSlots(std::size_t size, uint8_t first_pattern_byte, std::size_t period,
                            const std::array<std::size_t, kSlots>& slot_offsets, const Slots& slots,
                            std::size_t mark_offset, uint8_t mark) {
  std::string record(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    record[i] = static_cast<char>(first_pattern_byte + i % period);
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(record.data());
  for (std::size_t offset : slot_offsets) paf::EncodeFixed16(bytes + offset, 0);
  for (const Slot& s : slots) {
    // Slots count from 1 and the offset table from 0; the test for < 1 comes first because a
    // negative number cast to size_t would turn huge.
    if (s.slot < 1 || static_cast<std::size_t>(s.slot) > kSlots) {
      throw std::invalid_argument("no slot " + std::to_string(s.slot));
    }
    paf::EncodeFixed16(bytes + slot_offsets[s.slot - 1], s.pointer);
  }
  record[mark_offset] = static_cast<char>(mark);
  return record;
}

std::string RecordFile(std::size_t record_size, const std::vector<std::string>& records) {
  std::string bytes(record_size, kFiller);
  for (const std::string& record : records) bytes += record;
  return bytes;
}

}  // namespace

std::string TextArea(std::string_view text, Padding padding) {
  std::string area(text);
  // With kBlanks, "Ohio" gets 12 blanks up to 16 characters and then one character 0; with kZeros
  // it gets 13 zeros. A text of exactly 16 characters comes out the same either way.
  if (area.size() >= paf::kTextAreaSize) return area;
  if (padding == Padding::kBlanks && area.size() < paf::kStoredTextSize) {
    area.resize(paf::kStoredTextSize, ' ');
  }
  area.resize(paf::kTextAreaSize, '\0');
  return area;
}

paf::NameRecord NameRecordOf(std::string_view text, Padding padding, paf::NamePointer left,
                             paf::NamePointer right) {
  paf::NameRecord record{};
  const std::string area = TextArea(text, padding);
  // TextArea returns at least kTextAreaSize characters, so the copy stays inside `area`; what a
  // longer text has beyond that is cut here.
  std::copy_n(area.begin(), paf::kTextAreaSize, record.begin() + paf::kTextOffset);
  paf::EncodeFixed16(record.data() + paf::kLeftLinkOffset, left);
  paf::EncodeFixed16(record.data() + paf::kRightLinkOffset, right);
  return record;
}

std::string NameFile(const std::vector<std::string>& texts, Padding padding) {
  // The count includes the header itself as record 0: three texts give a count of 4.
  const paf::NameRecord header = paf::NameFileHeader(static_cast<uint32_t>(texts.size() + 1));
  std::string bytes(header.begin(), header.end());
  for (const std::string& text : texts) {
    const paf::NameRecord record = NameRecordOf(text, padding);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

paf::NameRecord NameRecordAt(const std::string& name_file, uint32_t n) {
  paf::NameRecord record;
  std::copy_n(name_file.begin() + n * paf::kNameRecordSize, paf::kNameRecordSize, record.begin());
  return record;
}

std::string DescribeName(const std::string& name_file, uint32_t n) {
  // Record n ends at byte (n + 1) * kNameRecordSize, so a record cut short by a torn tail also
  // gives "(none)".
  if ((n + 1) * paf::kNameRecordSize > name_file.size()) return "(none)";
  const uint8_t* r = reinterpret_cast<const uint8_t*>(name_file.data()) + n * paf::kNameRecordSize;
  std::string area(reinterpret_cast<const char*>(r) + paf::kTextOffset, paf::kTextAreaSize);
  // For an area of nothing but zeros the search returns npos, and npos + 1 wraps to 0, which
  // erases the whole area. Padding blanks are kept and show up in the result.
  area.erase(area.find_last_not_of('\0') + 1);
  return std::to_string(paf::DecodeFixed16(r + paf::kLeftLinkOffset)) + "|" + area + "|" +
         std::to_string(paf::DecodeFixed16(r + paf::kRightLinkOffset));
}

std::string Individual(const Slots& slots, bool deleted) {
  // The pattern runs from 0xA0 to 0xBF and starts again every 32 bytes.
  return RecordWithSlots(paf::kIndividualRecordSize, 0xA0, 32, paf::kIndividualSlotOffsets, slots,
                         paf::kIndividualDeletedOffset, deleted ? paf::kDeletedMark : 'd');
}

std::string Marriage(const Slots& slots, bool deleted) {
  // A period as long as the record means that the pattern never starts again within it.
  return RecordWithSlots(paf::kMarriageRecordSize, 0x60, paf::kMarriageRecordSize,
                         paf::kMarriageSlotOffsets, slots, paf::kMarriageDeletedOffset,
                         deleted ? paf::kDeletedMark : ' ');
}

std::string IndividualFile(const std::vector<std::string>& records) {
  return RecordFile(paf::kIndividualRecordSize, records);
}

std::string MarriageFile(const std::vector<std::string>& records) {
  return RecordFile(paf::kMarriageRecordSize, records);
}

std::string TornTail(std::size_t bytes) { return std::string(bytes, kFiller); }

Database PooledDatabase(const std::vector<std::string>& areas, Padding padding, uint32_t seed,
                        const Pool& pool) {
  // The order of draws is part of what a seed means: for each record its slots in ascending order,
  // then its deleted flag, and all individuals before the marriages. Changing that order, or
  // adding a draw, gives a different database for the same seed. Plain % on std::mt19937 gives the
  // same numbers with every standard library, which the standard distributions do not promise.
  std::mt19937 random(seed);
  auto pointer = [&] {
    // With 10 areas and zeros = 4, p runs from 0 to 13: 1 to 10 are name records, while 0 and 11
    // to 13 become 0, so 4 draws in 14 point to nothing. `zeros` must be at least 1 for the last
    // area to be drawn.
    const uint32_t p = random() % (areas.size() + pool.zeros);
    return static_cast<paf::NamePointer>(p > areas.size() ? 0 : p);
  };
  auto records = [&](int count, int slots, bool individual) {
    std::vector<std::string> made;
    for (int n = 0; n < count; ++n) {
      Slots record;
      for (int slot = 1; slot <= slots; ++slot) record.push_back({slot, pointer()});
      // deleted_one_in must not be 0; a value of 1 deletes every record.
      const bool deleted = random() % pool.deleted_one_in == 0;
      made.push_back(individual ? Individual(record, deleted) : Marriage(record, deleted));
    }
    return made;
  };
  Database db;
  db.individuals = IndividualFile(records(pool.individuals, paf::kIndividualSlots, true));
  db.marriages = MarriageFile(records(pool.marriages, paf::kMarriageSlots, false));
  db.names = NameFile(areas, padding);
  return db;
}

paf::NamePointer SlotPointerOf(const std::string& record_file, paf::RecordKind kind, uint32_t n,
                               int slot) {
  const auto* record =
      reinterpret_cast<const uint8_t*>(record_file.data()) + n * paf::RecordSize(kind);
  return paf::GetSlotPointer(kind, record, slot).pointer;
}

Database EveryRebuildChangesDatabase() {
  Database db;
  // Pointers below are positions in this list, counted from 1, so a text inserted in the middle
  // shifts the meaning of those after it. Records 6, 7 and 10 are pointed to by deleted records
  // alone.
  db.names = NameFile({"Smith", "John", "Salem", "Essex", "Massachusetts", "Unused", "Orphan",
                       "Ohio", "USA", "Dead"},
                      Padding::kBlanks);
  db.individuals = IndividualFile({Individual({{1, 1}, {2, 2}, {6, 3}, {7, 4}, {8, 5}}),
                                   Individual({{1, 6}, {24, 7}}, /*deleted=*/true),
                                   Individual({{1, 1}, {22, 2}, {16, 8}, {17, 9}}),
                                   Individual({{1, 1}, {10, 3}, {12, 5}})});
  db.marriages = MarriageFile(
      {Marriage({{2, 4}, {3, 5}}), Marriage({{1, 10}}, true), Marriage({{3, 8}, {5, 1}})});
  return db;
}

DirectoryFiles ReadDirectory(const std::string& dir) {
  DirectoryFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The name is appended directly, hence the need for `dir` to end in '/'.
    files[name] = platform::ReadHostFile(dir + name);
  }
  return files;
}

void WriteFiles(const std::string& dir, const DirectoryFiles& files) {
  std::error_code error;
  // A directory that already exists is no error, and files in it under other names are left alone.
  std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot create " + dir + ": " + error.message());
  for (const auto& [name, bytes] : files) {
    platform::WriteHostFile((std::filesystem::path(dir) / name).string(), bytes);
  }
}

DirectoryFiles Database::Files() const {
  return {
      {kIndividualFileName, individuals}, {kMarriageFileName, marriages}, {kNameFileName, names}};
}

Database Database::ReadFrom(const std::string& dir) {
  const std::filesystem::path base(dir);
  return {platform::ReadHostFile((base / kIndividualFileName).string()),
          platform::ReadHostFile((base / kMarriageFileName).string()),
          platform::ReadHostFile((base / kNameFileName).string())};
}

// Each file starts with its record 0, so the first record added to any of them gets number 1.
DatabaseBuilder::DatabaseBuilder(Padding padding)
    : padding_(padding), files_{IndividualFile({}), MarriageFile({}), NameFile({}, padding)} {}

paf::NamePointer DatabaseBuilder::AddName(std::string_view text) {
  const paf::NameRecord record = NameRecordOf(text, padding_);
  files_.names.append(record.begin(), record.end());
  // After the first AddName the file holds 2 records: the header is rewritten for a count of 2 and
  // the new record's number is 1. Without that rewrite the header would still give the old count.
  // Equal texts are not merged; each call adds a record.
  const auto count = static_cast<uint32_t>(files_.names.size() / paf::kNameRecordSize);
  const paf::NameRecord header = paf::NameFileHeader(count);
  std::copy(header.begin(), header.end(), files_.names.begin());
  return static_cast<paf::NamePointer>(count - 1);
}

uint32_t DatabaseBuilder::AddIndividual(const Slots& slots, bool deleted) {
  files_.individuals += Individual(slots, deleted);
  // The size counts record 0 too, so the last record's number is one less than the count. Add a
  // torn tail after the last record, as later ones would start off their boundary.
  return static_cast<uint32_t>(files_.individuals.size() / paf::kIndividualRecordSize - 1);
}

uint32_t DatabaseBuilder::AddMarriage(const Slots& slots, bool deleted) {
  files_.marriages += Marriage(slots, deleted);
  return static_cast<uint32_t>(files_.marriages.size() / paf::kMarriageRecordSize - 1);
}

}  // namespace testsupport
