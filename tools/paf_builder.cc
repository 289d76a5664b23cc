#include "tools/paf_builder.h"

#include <iterator>
#include <stdexcept>
#include <utility>

#include "paf/coding.h"
#include "paf/record_walk.h"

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
  if (names_.size() > paf::kMaxNameRecord) {
    throw std::invalid_argument("the name file is full at record 65535");
  }
  paf::NameRecord record = testsupport::NameRecordOf(text, testsupport::Padding::kBlanks);
  auto number = static_cast<paf::NamePointer>(names_.size());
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
  paf::NameRecord header = paf::NameFileHeader(name_records());
  std::copy(header.begin(), header.end(), files.names.begin());
  return files;
}

NameFileCheck CheckNameFile(const std::string& bytes) {
  NameFileCheck check;
  if (bytes.size() % paf::kNameRecordSize != 0) {
    check.problem = "the file ends inside a record";
    return check;
  }
  check.records = static_cast<uint32_t>(bytes.size() / paf::kNameRecordSize);
  if (check.records < 2) {
    check.problem = "the file holds no root record";
    return check;
  }
  std::vector<paf::NameKey> keys(check.records);
  std::vector<uint16_t> left(check.records), right(check.records);
  for (uint32_t n = 1; n < check.records; ++n) {
    paf::NameRecord record = testsupport::NameRecordAt(bytes, n);
    keys[n] = paf::RecordKey(record);
    left[n] = paf::DecodeFixed16(record.data() + paf::kLeftLinkOffset);
    right[n] = paf::DecodeFixed16(record.data() + paf::kRightLinkOffset);
  }
  // Each entry: a record, its depth, and the records whose keys bound its
  // subtree from below and above (0 for none).
  struct Visit {
    uint32_t record, depth, low, high;
  };
  std::vector<Visit> stack = {{1, 1, 0, 0}};
  std::vector<bool> seen(check.records, false);
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    const std::string where = "record " + std::to_string(v.record);
    if (v.record == 0 || v.record >= check.records) {
      check.problem = "a link points to " + where + ", outside the file";
      return check;
    }
    if (seen[v.record]) {
      check.problem = where + " is reached twice";
      return check;
    }
    seen[v.record] = true;
    ++check.reachable;
    check.depth = std::max(check.depth, v.depth);
    if (v.low != 0 && paf::CompareNames(keys[v.low], keys[v.record]) >= 0) {
      check.problem = where + " is not greater than record " + std::to_string(v.low);
      return check;
    }
    if (v.high != 0 && paf::CompareNames(keys[v.record], keys[v.high]) >= 0) {
      check.problem = where + " is not smaller than record " + std::to_string(v.high);
      return check;
    }
    if (right[v.record] != 0) stack.push_back({right[v.record], v.depth + 1, v.record, v.high});
    if (left[v.record] != 0) stack.push_back({left[v.record], v.depth + 1, v.low, v.record});
  }
  if (check.reachable != check.records - 1) {
    for (uint32_t n = 1; n < check.records; ++n) {
      if (!seen[n]) {
        check.problem = "record " + std::to_string(n) + " is not reached from the root";
        break;
      }
    }
  }
  return check;
}

std::vector<uint32_t> UnusedNameRecords(const std::string& individual_file,
                                        const std::string& marriage_file,
                                        const std::string& name_file) {
  const std::size_t name_records = name_file.size() / paf::kNameRecordSize;
  std::vector<bool> used(name_records, false);
  for (paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
    const std::string& file = kind == paf::kIndividual ? individual_file : marriage_file;
    paf::ForEachRecord(file, kind, [&](uint32_t, const uint8_t* record) {
      if (paf::IsDeletedRecord(kind, record)) return;
      for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
        paf::NamePointer pointer = paf::GetSlotPointer(kind, record, slot).pointer;
        if (pointer < name_records) used[pointer] = true;
      }
    });
  }
  std::vector<uint32_t> unused;
  for (uint32_t n = 2; n < name_records; ++n) {
    if (!used[n]) unused.push_back(n);
  }
  return unused;
}

}  // namespace tools
