/*
 * Keeps a database as three record vectors whose indexes are the record numbers, plus a map from
 * name key to number that finds a text without walking the tree. AddName feeds both the name
 * vector and the map, which keeps them in step. Links are not kept up as names arrive:
 * LinkNameTree has to run after the last AddName and before Files, which copies the records out as
 * they stand.
 */
#include "tools/paf_builder.h"

#include <iterator>
#include <stdexcept>
#include <utility>

#include "paf/coding.h"

namespace tools {
namespace {

template <std::size_t kSize>
void AppendRecords(const std::vector<std::array<uint8_t, kSize>>& records, std::string& out) {
  out.reserve(records.size() * kSize);
  for (const auto& record : records) {
    out.append(reinterpret_cast<const char*>(record.data()), kSize);
  }
}

}  // namespace

paf::NameKey StoredNameKey(std::string_view text) {
  return paf::RecordKey(testsupport::NameRecordOf(text, testsupport::Padding::kBlanks));
}

// Each vector starts with record 0 in place, so an index is a record number and the first AddName
// gives "NAME" number 1.
PafDatabase::PafDatabase() : individuals_(1), marriages_(1), names_(1) {
  names_[0] = paf::NameFileHeader(1);
  AddName("NAME");
}

std::optional<paf::NamePointer> PafDatabase::Find(std::string_view text) const {
  auto it = index_.find(StoredNameKey(text));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

paf::NamePointer PafDatabase::AddName(std::string_view text) {
  if (text.empty() || text.size() > paf::kStoredTextSize) {
    throw std::invalid_argument("a name text holds 1 to 16 characters: \"" + std::string(text) +
                                "\"");
  }
  // The size is the number the new record would get: 65535 is still taken, while 65536 would no
  // longer fit the 16-bit links.
  if (names_.size() > paf::kMaxNameRecord) {
    throw std::invalid_argument("the name file is full at record 65535");
  }
  paf::NameRecord record = testsupport::NameRecordOf(text, testsupport::Padding::kBlanks);
  auto number = static_cast<paf::NamePointer>(names_.size());
  // The throw comes before push_back and emplace leaves an existing key alone, so a duplicate
  // changes nothing.
  if (!index_.emplace(paf::RecordKey(record), number).second) {
    throw std::invalid_argument("the name file holds \"" + std::string(text) + "\" already");
  }
  names_.push_back(record);
  return number;
}

paf::NamePointer PafDatabase::Intern(std::string_view text) {
  if (auto found = Find(text)) return *found;
  return AddName(text);
}

uint32_t PafDatabase::AddIndividual(const paf::IndividualRecord& record) {
  individuals_.push_back(record);
  return static_cast<uint32_t>(individuals_.size() - 1);
}

uint32_t PafDatabase::AddMarriage(const paf::MarriageRecord& record) {
  marriages_.push_back(record);
  return static_cast<uint32_t>(marriages_.size() - 1);
}

void PafDatabase::LinkNameTree() {
  // Inserting in record-number order, a new record's parent is its nearest
  // neighbour in key order (predecessor or successor among the records
  // inserted before it) that was inserted last: it is the right child of a
  // predecessor parent and the left child of a successor parent.
  std::map<paf::NameKey, uint32_t, NameKeyLess> inserted;
  for (uint32_t n = 1; n < names_.size(); ++n) {
    paf::EncodeFixed16(names_[n].data() + paf::kLeftLinkOffset, 0);
    paf::EncodeFixed16(names_[n].data() + paf::kRightLinkOffset, 0);
  }
  for (uint32_t n = 1; n < names_.size(); ++n) {
    auto [it, added] = inserted.emplace(paf::RecordKey(names_[n]), n);
    if (!added) throw std::invalid_argument("two name records hold the same text");
    uint32_t successor = std::next(it) == inserted.end() ? 0 : std::next(it)->second;
    uint32_t predecessor = it == inserted.begin() ? 0 : std::prev(it)->second;
    if (predecessor == 0 && successor == 0) continue;  // the root
    // The larger number is the neighbour inserted later, and 0, for no neighbour, loses to a real
    // one. With NAME as 1 and SMITH as 2, a record 3 OAK lies between them: 2 beats 1, so OAK
    // becomes the left child of SMITH.
    if (predecessor > successor) {
      paf::EncodeFixed16(names_[predecessor].data() + paf::kRightLinkOffset,
                         static_cast<uint16_t>(n));
    } else {
      paf::EncodeFixed16(names_[successor].data() + paf::kLeftLinkOffset, static_cast<uint16_t>(n));
    }
  }
}

testsupport::Database PafDatabase::Files() const {
  testsupport::Database files;
  AppendRecords(individuals_, files.individuals);
  AppendRecords(marriages_, files.marriages);
  AppendRecords(names_, files.names);
  // names_[0] still holds the header made for one record, so the copy gets a fresh one.
  paf::NameRecord header = paf::NameFileHeader(name_records());
  std::copy(header.begin(), header.end(), files.names.begin());
  return files;
}

}  // namespace tools
