// Tiny PAF databases for tests: name records with the padding a test
// chooses, individual and marriage records by slot (the places by event and
// level), deleted marks and torn tails, and the three files as bytes, written
// into a directory and read back.
//
// Record 0 of INDIV2.DAT and MARR2.DAT is filler, the header of NAME2.DAT is
// the one PAF writes for the file's record count, and the tree links of the
// name records are 0: the programs never follow the old tree.
#ifndef TESTSUPPORT_DATABASE_H_
#define TESTSUPPORT_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "platform/testing.h"

namespace testsupport {

// How a text fills the rest of its 17-character text area.
enum class Padding {
  kBlanks,  // blanks up to 16 characters, then character 0: as PAF writes a name
  kZeros,   // character 0 up to 17 characters: the form the rebuild reads
};

// `text` in a text area of 17 characters, padded as chosen; a text of 17
// characters or more is kept as it is.
std::string TextArea(std::string_view text, Padding padding);
// TextArea(text, Padding::kZeros): a PlaceText as the edits take it.
inline paf::PlaceText ZeroPadded(std::string_view text) { return TextArea(text, Padding::kZeros); }

// A name record holding the first 17 characters of TextArea(text, padding)
// and the given tree links.
paf::NameRecord NameRecordOf(std::string_view text, Padding padding, paf::NamePointer left = 0,
                             paf::NamePointer right = 0);

// NAME2.DAT: the header and then one record per text, record 1 first.
std::string NameFile(const std::vector<std::string>& texts, Padding padding);

// Record n of a name file, which holds it whole.
paf::NameRecord NameRecordAt(const std::string& name_file, uint32_t n);

// Record n of a name file as "left|text area|right", the text area without
// its trailing 0s; "(none)" when the file holds no whole record n.
std::string DescribeName(const std::string& name_file, uint32_t n);

// A slot of a record and the name record it points to. An individual's
// place of event e at level v is slot paf::IndividualPlaceSlot(e, v); a
// marriage's place levels are slots 1 to 4.
struct Slot {
  int slot;
  paf::NamePointer pointer;
};
using Slots = std::vector<Slot>;

// Records with the given slots, every other slot 0, and the carried bytes
// set to a pattern so that a test sees them survive. A deleted record
// carries the mark 'D'; a live individual a lower-case 'd', which marks
// nothing, and a live marriage a blank.
std::string Individual(const Slots& slots, bool deleted = false);
std::string Marriage(const Slots& slots, bool deleted = false);

// INDIV2.DAT and MARR2.DAT: record 0 (filler) and then `records`.
std::string IndividualFile(const std::vector<std::string>& records);
std::string MarriageFile(const std::vector<std::string>& records);

// The first `bytes` bytes of one more record, as a write that stopped
// inside it leaves them behind the last whole record.
std::string TornTail(std::size_t bytes);

// The pointer in `slot` of record n of a file of records of `kind`.
paf::NamePointer SlotPointerOf(const std::string& record_file, paf::RecordKind kind, uint32_t n,
                               int slot);

// The files of a directory by name, with their bytes.
using DirectoryFiles = std::map<std::string, std::string>;

// Every file of host directory `dir` (a path ending in '/').
DirectoryFiles ReadDirectory(const std::string& dir);
// Writes `files` into host directory `dir`, which is created when missing.
// Throws std::runtime_error on failure.
void WriteFiles(const std::string& dir, const DirectoryFiles& files);

// The three files of a PAF database.
struct Database {
  std::string individuals;  // INDIV2.DAT
  std::string marriages;    // MARR2.DAT
  std::string names;        // NAME2.DAT

  // The files under the names PAF gives them.
  DirectoryFiles Files() const;
  // Writes the three files into a directory (created when missing).
  void WriteTo(const std::string& dir) const { WriteFiles(dir, Files()); }
  void WriteTo(const platform::ScopedTempDir& dir) const { WriteTo(dir.path()); }
  // The three files of a directory; a missing file reads as empty.
  static Database ReadFrom(const std::string& dir);
  static Database ReadFrom(const platform::ScopedTempDir& dir) { return ReadFrom(dir.path()); }

  bool operator==(const Database&) const = default;
};

// How PooledDatabase draws its records.
struct Pool {
  int individuals = 150;
  int marriages = 60;
  // Each slot is 0 in about zeros + 1 out of the texts' count + zeros + 1.
  uint32_t zeros = 4;
  uint32_t deleted_one_in = 20;  // records deleted, about one in this many
};

// A name file of `areas` (each a text padded as `padding` says) and records
// whose every slot points at random, from `seed`, to one of them or to
// nothing, so that the same pointers meet again and again, in every slot and
// beside each other.
Database PooledDatabase(const std::vector<std::string>& areas, Padding padding, uint32_t seed,
                        const Pool& pool = Pool());

// A small database in which every rebuild has something to change, for the
// runs that fail or lose the power at each file call. Name records: 1 Smith,
// 2 John, 3 Salem, 4 Essex, 5 Massachusetts, 6 Unused, 7 Orphan, 8 Ohio,
// 9 USA, 10 Dead. Deleted records and texts that nothing live uses make the
// new name file differ from the old one; the places give options 1, 3 and 5
// something to change.
Database EveryRebuildChangesDatabase();

// A database built record by record: names get the next record numbers,
// records the next RINs and MRINs.
class DatabaseBuilder {
 public:
  // An empty database whose names are padded as `padding` says.
  explicit DatabaseBuilder(Padding padding);

  // Adds a name record holding `text`; returns its record number.
  paf::NamePointer AddName(std::string_view text);
  // Adds a record; returns its RIN or MRIN.
  uint32_t AddIndividual(const Slots& slots, bool deleted = false);
  uint32_t AddMarriage(const Slots& slots, bool deleted = false);

  // The bytes so far, open to changes such as a torn tail.
  Database& files() { return files_; }
  const Database& files() const { return files_; }
  void WriteTo(const platform::ScopedTempDir& dir) const { files_.WriteTo(dir); }

 private:
  Padding padding_;
  Database files_;
};

}  // namespace testsupport

#endif  // TESTSUPPORT_DATABASE_H_
