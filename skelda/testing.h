// Test helpers: a printer that keeps what it was sent, and a PAF database
// written into a temporary directory.
#ifndef SKELDA_TESTING_H_
#define SKELDA_TESTING_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paf/coding.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/printer.h"
#include "platform/testing.h"

namespace skelda {

class RecordingPrinter : public platform::Printer {
 public:
  void Write(std::string_view bytes) override { this->bytes.append(bytes); }
  void Flush() override { ++flushes; }

  std::string bytes;
  int flushes = 0;
};

// INDIV2.DAT, MARR2.DAT and NAME2.DAT built record by record; record 0 of
// each file is filler. Tree links are left 0: SKELDA never follows them.
class TestDatabase {
 public:
  TestDatabase() {
    names_.assign(paf::kNameRecordSize, ' ');
    individuals_.assign(paf::kIndividualRecordSize, 0);
    marriages_.assign(paf::kMarriageRecordSize, 0);
  }

  // Adds a name record holding `text` (0-padded) and returns its number.
  paf::NamePointer AddName(const std::string& text) {
    std::string record(paf::kNameRecordSize, '\0');
    record.replace(paf::kTextOffset, text.size(), text);
    names_ += record;
    return static_cast<paf::NamePointer>(names_.size() / paf::kNameRecordSize - 1);
  }

  // Adds an individual with the given (slot, pointer) pairs; returns its RIN.
  uint32_t AddIndividual(std::initializer_list<std::pair<int, paf::NamePointer>> slots,
                         bool deleted = false) {
    return Add(individuals_, paf::kIndividual, slots, deleted);
  }
  uint32_t AddMarriage(std::initializer_list<std::pair<int, paf::NamePointer>> slots,
                       bool deleted = false) {
    return Add(marriages_, paf::kMarriage, slots, deleted);
  }

  // Writes the three files under upper-case names, as PAF names them.
  void Write(const platform::ScopedTempDir& dir) const {
    dir.WriteFile("INDIV2.DAT", individuals_);
    dir.WriteFile("MARR2.DAT", marriages_);
    dir.WriteFile("NAME2.DAT", names_);
  }

  std::string& individual_bytes() { return individuals_; }
  std::string& marriage_bytes() { return marriages_; }
  std::string& name_bytes() { return names_; }

 private:
  static uint32_t Add(std::string& file, paf::RecordKind kind,
                      std::initializer_list<std::pair<int, paf::NamePointer>> slots, bool deleted) {
    std::vector<uint8_t> record(paf::RecordSize(kind), 0);
    for (const auto& [slot, pointer] : slots) {
      paf::SetSlotPointer(record.data(), pointer,
                          paf::GetSlotPointer(kind, record.data(), slot).offsets);
    }
    if (deleted) {
      record[kind == paf::kIndividual ? paf::kIndividualDeletedOffset
                                      : paf::kMarriageDeletedOffset] = paf::kDeletedMark;
    }
    file.append(record.begin(), record.end());
    return static_cast<uint32_t>(file.size() / record.size() - 1);
  }

  std::string individuals_;
  std::string marriages_;
  std::string names_;
};

}  // namespace skelda

#endif  // SKELDA_TESTING_H_
