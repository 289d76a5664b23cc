// Building large and realistic PAF databases in memory, on top of the test
// databases of testsupport/: INDIV2.DAT, MARR2.DAT and NAME2.DAT as records,
// written out as files by pafgen and used by tests.
//
// The name file is kept in the form PAF itself writes: header record 0,
// record 1 "NAME" as the root, every text blank-padded to 16 characters with
// a 0 at byte 18, and every record linked into one binary search tree under
// paf::CompareNames, inserted in record-number order.
#ifndef TOOLS_PAF_BUILDER_H_
#define TOOLS_PAF_BUILDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "testsupport/database.h"

namespace tools {

// The key of `text` as the name tree compares it, stored as PAF stores it.
paf::NameKey StoredNameKey(std::string_view text);

// Orders name keys as the name tree does.
struct NameKeyLess {
  bool operator()(const paf::NameKey& a, const paf::NameKey& b) const {
    return paf::CompareNames(a, b) < 0;
  }
};

class PafDatabase {
 public:
  // An empty database: record 0 of each file, and name record 1 "NAME".
  PafDatabase();

  // Record 0 of INDIV2.DAT and MARR2.DAT, which PAF keeps for itself.
  paf::IndividualRecord& individual_zero() { return individuals_[0]; }
  paf::MarriageRecord& marriage_zero() { return marriages_[0]; }

  // The record that holds `text` as the tree compares texts (letters a to z
  // folded to capitals), or nothing.
  std::optional<paf::NamePointer> Find(std::string_view text) const;
  // Adds `text` (1 to 16 characters) as the next name record. Throws
  // std::invalid_argument when the file holds it already, when it is empty
  // or too long, or when the file would pass record 65535.
  paf::NamePointer AddName(std::string_view text);
  // Find, else AddName.
  paf::NamePointer Intern(std::string_view text);

  // Appends a record; the result is its RIN or MRIN.
  uint32_t AddIndividual(const paf::IndividualRecord& record);
  uint32_t AddMarriage(const paf::MarriageRecord& record);

  // Sets the left and right links of every name record: the records are
  // inserted into one binary search tree in record-number order, from the
  // root, record 1. Runs in O(n log n) and keeps no recursion.
  void LinkNameTree();

  // Records in each file, record 0 and the header included.
  uint32_t individual_records() const { return static_cast<uint32_t>(individuals_.size()); }
  uint32_t marriage_records() const { return static_cast<uint32_t>(marriages_.size()); }
  uint32_t name_records() const { return static_cast<uint32_t>(names_.size()); }

  const paf::IndividualRecord& individual(uint32_t rin) const { return individuals_[rin]; }
  const paf::MarriageRecord& marriage(uint32_t mrin) const { return marriages_[mrin]; }
  const paf::NameRecord& name(uint32_t n) const { return names_[n]; }

  // The bytes of the three files; the name file's header is the one for
  // the present record count.
  testsupport::Database Files() const;

 private:
  std::vector<paf::IndividualRecord> individuals_;
  std::vector<paf::MarriageRecord> marriages_;
  std::vector<paf::NameRecord> names_;  // [0] is the header, written on output
  std::map<paf::NameKey, paf::NamePointer, NameKeyLess> index_;
};

// The bundled demo database.
PafDatabase MakeDemoDatabase();

enum class TextOrder {
  kRandom,  // texts first met in no particular order
  kSorted,  // texts first met in ascending order: the tree is a chain
};

struct LargeOptions {
  uint32_t individuals = 65000;
  uint32_t marriages = 30000;
  uint32_t names = 65535;        // name records beyond the header, "NAME" included
  std::optional<uint32_t> used;  // texts that live records use; 70% of `names` when unset
  uint64_t seed = 1;
  TextOrder order = TextOrder::kRandom;
};

// A large database, the same bytes for the same options. The texts get
// their record numbers in the order a rebuild first meets them (individuals
// by RIN, slots 1 to 24, then marriages, slots 1 to 5); the texts that no
// live record uses lie between them. About 2% of the records are deleted
// and point mostly to texts of their own. Throws std::invalid_argument when
// the options cannot be met.
PafDatabase MakeLargeDatabase(const LargeOptions& options);

}  // namespace tools

#endif  // TOOLS_PAF_BUILDER_H_
