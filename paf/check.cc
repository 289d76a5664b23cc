#include "paf/check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "paf/coding.h"
#include "paf/letters.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/error.h"

namespace paf {
namespace {

// The most records INDIV2.DAT or MARR2.DAT may hold, record 0 included.
constexpr uint64_t kMostRecords = uint64_t{kMaxNameRecord} + 1;

std::string Plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The words for a file of `bytes` that ends in a piece of a record.
std::string PieceAtTheEnd(uint64_t bytes, std::size_t size, const char* first_record) {
  const uint64_t whole = bytes / size;
  if (whole == 0) {
    return std::string("the file is shorter than its ") + first_record + ", " +
           Plural(bytes, "byte", "bytes");
  }
  return "the file ends in a piece of a record, " + Plural(bytes % size, "byte", "bytes") +
         " after record " + std::to_string(whole - 1);
}

// Eight bytes with the first lowest.
uint64_t LittleEndianWord(const uint8_t* bytes) {
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | bytes[i];
  return word;
}

int CompareFolded(const FoldedText& a, const FoldedText& b) {
  const auto order = a <=> b;
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The pointer slots of a kind, with the offset of the deleted mark.
template <RecordKind kind>
struct SlotLayout;
template <>
struct SlotLayout<kIndividual> {
  static constexpr const auto& kOffsets = kIndividualSlotOffsets;
  static constexpr std::size_t kDeletedOffset = kIndividualDeletedOffset;
};
template <>
struct SlotLayout<kMarriage> {
  static constexpr const auto& kOffsets = kMarriageSlotOffsets;
  static constexpr std::size_t kDeletedOffset = kMarriageDeletedOffset;
};

// The highest pointer of a live record of `kind`; with `mark`, the record of
// each pointer is marked in `referenced`. (The slots unrolled: the check reads
// every slot of every record.)
template <RecordKind kind, bool mark, std::size_t... slot>
NamePointer MarkPointers(const uint8_t* record, uint8_t* referenced, std::index_sequence<slot...>) {
  NamePointer highest = 0;
  (
      [&] {
        const NamePointer pointer = DecodeFixed16(record + SlotLayout<kind>::kOffsets[slot]);
        if constexpr (mark) referenced[pointer] = 1;
        highest = std::max(highest, pointer);
      }(),
      ...);
  return highest;
}

class DatabaseChecker {
 public:
  DatabaseChecker(const CheckOptions& options, std::string_view names)
      : options_(options),
        names_bytes_(reinterpret_cast<const uint8_t*>(names.data())),
        name_file_bytes_(names.size()) {}

  // The checks of the sizes of the record files and of the whole name file,
  // in the order their problems are reported, before any pointer is checked.
  void CheckFiles(uint64_t individual_bytes, uint64_t marriage_bytes) {
    // A record file that is not record 0 and whole records after it stops
    // a rebuild (WhatStopsRebuild).
    CheckRecordFileSize(DatabaseFile::kIndividuals, individual_bytes, kIndividualRecordSize,
                        result_.facts.individual_records);
    CheckRecordFileSize(DatabaseFile::kMarriages, marriage_bytes, kMarriageRecordSize,
                        result_.facts.marriage_records);
    if (CheckNameFile()) CheckTree();
    referenced_.assign(std::size_t{kMaxNameRecord} + 1, 0);
  }

  // The pointers of `count` whole records of `kind` that lie one after the
  // other from record `first` on. Records 1, 2, ... of each file go through
  // here in order, the individuals first.
  template <RecordKind kind>
  void CheckPointers(uint64_t first, const uint8_t* records, uint64_t count) {
    // Without the count of unused names nothing needs marking.
    if (options_.count_unused_names) {
      CheckPointers<kind, true>(first, records, count);
    } else {
      CheckPointers<kind, false>(first, records, count);
    }
  }

  CheckResult Finish() {
    if (options_.count_unused_names) {
      for (uint32_t n = 2; n < names_; ++n) {
        if (!referenced_[n]) ++result_.facts.unused_names;
      }
    }
    return std::move(result_);
  }

 private:
  template <RecordKind kind, bool mark>
  void CheckPointers(uint64_t first, const uint8_t* records, uint64_t count) {
    using Layout = SlotLayout<kind>;
    constexpr std::size_t kSize = RecordSize(kind);
    constexpr std::size_t kSlots = Layout::kOffsets.size();
    uint64_t& deleted =
        kind == kIndividual ? result_.facts.deleted_individuals : result_.facts.deleted_marriages;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* record = records + i * kSize;
      if (record[Layout::kDeletedOffset] == kDeletedMark) {
        ++deleted;
        continue;
      }
      // A pointer beyond the file is rare, and only then are the slots
      // looked at one by one.
      const NamePointer highest =
          MarkPointers<kind, mark>(record, referenced_.data(), std::make_index_sequence<kSlots>());
      if (highest >= names_ && highest != 0) ReportPointersBeyond(kind, first + i, record);
    }
  }

  void Report(DatabaseFile file, int64_t record, std::string what, Remedy remedy) {
    ++result_.problem_count;
    if (remedy == Remedy::kRebuildRepairs) ++result_.rebuild_repairs;
    if (remedy == Remedy::kStopsRebuild) ++result_.stops_rebuild;
    if (result_.problems.size() < options_.kept_problems) {
      result_.problems.push_back(Problem{file, record, std::move(what), remedy});
    }
  }
  void ReportName(uint32_t record, std::string what) {
    Report(DatabaseFile::kNames, record, std::move(what), Remedy::kRebuildRepairs);
  }

  void CheckRecordFileSize(DatabaseFile file, uint64_t bytes, std::size_t size, uint64_t& records) {
    records = bytes / size;
    const RecordKind kind = file == DatabaseFile::kIndividuals ? kIndividual : kMarriage;
    const std::string stops = WhatStopsRebuild(kind, bytes);
    if (!stops.empty()) Report(file, -1, stops, Remedy::kStopsRebuild);
    if (records > kMostRecords) {
      Report(file, -1,
             "the file holds " + std::to_string(records) + " records, more than the " +
                 std::to_string(kMostRecords) + " that record numbers 0 to 65535 reach",
             Remedy::kNotRepaired);
    }
  }

  const uint8_t* RecordAt(uint32_t n) const {
    return names_bytes_ + std::size_t{n} * kNameRecordSize;
  }
  NameRecord NameAt(uint32_t n) const {
    NameRecord record;
    std::memcpy(record.data(), RecordAt(n), kNameRecordSize);
    return record;
  }
  uint16_t LeftLink(uint32_t n) const { return DecodeFixed16(RecordAt(n) + kLeftLinkOffset); }
  uint16_t RightLink(uint32_t n) const { return DecodeFixed16(RecordAt(n) + kRightLinkOffset); }
  FoldedText FoldedTextAt(uint32_t n) const { return FoldedTextOf(RecordAt(n) + kTextOffset); }

  // The visible text of a name record, quoted, with unprintable bytes as \xNN.
  std::string Quoted(uint32_t n) const {
    const NameRecord record = NameAt(n);
    std::size_t end = kTextAreaSize;
    while (end > 0 &&
           (record[kTextOffset + end - 1] == 0 || record[kTextOffset + end - 1] == ' ')) {
      --end;
    }
    std::string text = "\"";
    for (std::size_t i = 0; i < end; ++i) {
      const uint8_t c = record[kTextOffset + i];
      if (c >= 32 && c < 127 && c != '"' && c != '\\') {
        text += static_cast<char>(c);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
    }
    return text + "\"";
  }

  void CheckHeader() {
    const NameRecord header = NameAt(0);
    uint64_t count = 0;
    std::size_t digits = 0;
    for (std::size_t i = kHeaderCountOffset; i < kHeaderZeroOffset; ++i) {
      const uint8_t c = header[i];
      if (c < '0' || c > '9') break;
      count = count * 10 + (c - '0');
      ++digits;
    }
    if (digits == 0) {
      ReportName(0, "the header holds no record count from byte 1 on");
    } else if (count != names_ - 1) {
      ReportName(0, "the header gives " + std::to_string(count) +
                        " as the last text record, the file ends at record " +
                        std::to_string(names_ - 1));
    }
  }

  // Whether the file holds a root, whose tree CheckTree then walks.
  bool CheckNameFile() {
    const uint64_t bytes = name_file_bytes_;
    names_ = static_cast<uint32_t>(std::min<uint64_t>(bytes / kNameRecordSize, kMostRecords));
    result_.facts.name_records = bytes / kNameRecordSize;
    if (bytes % kNameRecordSize != 0) {
      // The rebuild writes a new file and never reads past the last whole record.
      Report(DatabaseFile::kNames, -1, PieceAtTheEnd(bytes, kNameRecordSize, "header"),
             Remedy::kRebuildRepairs);
    }
    if (result_.facts.name_records > kMostRecords) {
      Report(DatabaseFile::kNames, -1,
             "the file holds " + std::to_string(result_.facts.name_records) +
                 " records; pointers reach only records up to 65535",
             Remedy::kRebuildRepairs);
    }
    if (names_ == 0) {
      Report(DatabaseFile::kNames, -1, "the file holds no header record", Remedy::kRebuildRepairs);
      return false;
    }
    CheckHeader();
    if (names_ < 2) {
      Report(DatabaseFile::kNames, -1, "the file holds no root record", Remedy::kRebuildRepairs);
      return false;
    }
    CheckRoots();
    return true;
  }

  // Counts the texts without a closing 0 and those padded with blanks, and
  // finds the highest link.
  void CountTexts() {
    DatabaseFacts& facts = result_.facts;
    for (uint32_t n = 1; n < names_; ++n) {
      const uint8_t* text = RecordAt(n) + kTextOffset;
      std::size_t end = kTextAreaSize;
      if (text[kTextAreaSize - 1] != 0) {
        ++facts.unclosed_texts;
      } else {
        // The last byte that is not 0 among the first 16, eight at a time.
        const uint64_t first = LittleEndianWord(text);
        const uint64_t second = LittleEndianWord(text + 8);
        end = second != 0  ? 16 - __builtin_clzll(second) / 8
              : first != 0 ? 8 - __builtin_clzll(first) / 8
                           : 0;
      }
      if (end > 0 && text[end - 1] == ' ') ++facts.blank_padded_texts;
      highest_link_ = std::max({highest_link_, LeftLink(n), RightLink(n)});
    }
  }

  // The text of record n as the readers give it, as the tree compares it.
  NameKey TextKey(uint32_t n) const { return StoredKey(PlaceTextOf(NameAt(n))); }

  void CheckRoots() {
    result_.facts.name_root = CompareNames(TextKey(1), StoredKey("NAME")) == 0;
    if (!result_.facts.name_root) {
      ReportName(1, "the root holds " + Quoted(1) + " where \"NAME\" belongs");
    }
    const bool usa_at_2 = names_ > kUsaRecord && CompareNames(TextKey(2), StoredKey("USA")) == 0;
    if (options_.usa_record && !usa_at_2) {
      ReportName(kUsaRecord, "record 2 holds " + (names_ > kUsaRecord ? Quoted(2) : "nothing") +
                                 " where \"USA\" belongs");
    } else if (usa_at_2 && RightLink(1) != kUsaRecord) {
      ReportName(kUsaRecord, "record 2 holds \"USA\" but is not the right child of the root");
    }
  }

  enum : uint8_t { kUnseen, kOnPath, kDone };
  // Record numbers are below names_, at most 65536: each fits 16 bits.
  struct Visit {
    uint16_t record;
    uint16_t from;  // the parent whose link led here; 0 for the root
    uint16_t low;   // the record this subtree must sort after, 0 for none
    uint16_t high;  // the record this subtree must sort before, 0 for none
    uint32_t depth;
    bool left;  // led here by the left link of `from`
  };

  // The tree from the root, then the links beyond the file and the records
  // that the tree does not reach.
  void CheckTree() {
    CountTexts();
    CheckLinksAndReach(WalkTree());
  }

  // One walk of the tree from the root, without recursion; the number of
  // records entered. Each record is entered once, with the records whose
  // texts bound its subtree from below and above; a link to a record on the
  // path above is a cycle, a link to a record left behind is a second parent.
  uint32_t WalkTree() {
    state_.assign(names_, kUnseen);
    parent_.assign(names_, 0);
    // The walk goes on to a child straight away, the left one first, and
    // keeps the right children it comes back to. `path` holds the records
    // entered whose subtrees have not ended; coming back to the right child
    // of a record ends the subtrees of those entered after that record.
    // Each holds a record at most once.
    std::vector<Visit> right_children;
    std::vector<uint16_t> path;
    right_children.reserve(names_);
    path.reserve(names_);
    uint32_t entered = 0;
    Visit v = {1, 0, 0, 0, 1, false};
    for (;;) {
      if (state_[v.record] == kOnPath) {
        ReportName(v.from, std::string("the ") + (v.left ? "left" : "right") +
                               " link leads back to record " + std::to_string(v.record) +
                               ", above it: the tree has a cycle");
      } else if (state_[v.record] == kDone) {
        ReportName(v.record, "the record has two parents, records " +
                                 std::to_string(parent_[v.record]) + " and " +
                                 std::to_string(v.from));
      } else {
        ++entered;
        parent_[v.record] = v.from;
        result_.facts.tree_depth = std::max<uint64_t>(result_.facts.tree_depth, v.depth);
        const uint16_t right = RightLink(v.record);
        const uint16_t left = LeftLink(v.record);
        const bool right_in = right != 0 && right < names_;
        const bool left_in = left != 0 && left < names_;
        // The children's records are fetched while this one is compared.
        if (left_in) __builtin_prefetch(RecordAt(left));
        if (right_in) __builtin_prefetch(RecordAt(right));
        CheckOrder(v.record, v.low, v.high);
        if (left_in || right_in) {
          state_[v.record] = kOnPath;
          path.push_back(v.record);
          const Visit right_visit = {right, v.record, v.record, v.high, v.depth + 1, false};
          if (left_in) {
            if (right_in) right_children.push_back(right_visit);
            v = {left, v.record, v.low, v.record, v.depth + 1, true};
          } else {
            v = right_visit;
          }
          continue;
        }
        // A leaf's subtree ends where it begins.
        state_[v.record] = kDone;
      }
      if (right_children.empty()) break;
      v = right_children.back();
      right_children.pop_back();
      while (path.back() != v.from) {
        state_[path.back()] = kDone;
        path.pop_back();
      }
    }
    for (const uint16_t record : path) state_[record] = kDone;
    return entered;
  }

  // The bound of record n's subtree that its text does not keep to, 0 for
  // none, and whether the bound's text is the same.
  struct Fault {
    uint32_t bound = 0;
    bool same = false;
  };
  Fault OrderFault(uint32_t n, uint32_t low, uint32_t high) const {
    if (low == 0 && high == 0) return {};
    const FoldedText text = FoldedTextAt(n);
    for (const uint32_t bound : {low, high}) {
      if (bound == 0) continue;
      const int order = CompareFolded(text, FoldedTextAt(bound));
      const bool after = bound == low;
      if (order == 0) return {bound, true};
      if (after ? order < 0 : order > 0) return {bound, false};
    }
    return {};
  }

  void CheckOrder(uint32_t n, uint32_t low, uint32_t high) {
    const Fault fault = OrderFault(n, low, high);
    const uint32_t bound = fault.bound;
    if (bound == 0) return;
    if (fault.same) {
      ReportName(n,
                 "its text " + Quoted(n) + " is held by record " + std::to_string(bound) + " too");
      return;
    }
    const bool after = bound == low;
    ReportName(n, "its text " + Quoted(n) + " sorts " + (after ? "before" : "after") + " " +
                      Quoted(bound) + " of record " + std::to_string(bound) +
                      ", but the record lies in its " + (after ? "right" : "left") + " subtree");
  }

  // Links beyond the file, of every record; and the records the walk did not
  // reach (all but the `entered` ones), reported once for each piece that
  // hangs together.
  void CheckLinksAndReach(uint32_t entered) {
    const bool all_reached = entered == names_ - 1;
    if (all_reached && highest_link_ < names_) return;
    std::vector<bool> linked_unreached(all_reached ? 0 : names_, false);
    for (uint32_t n = 1; n < names_; ++n) {
      const uint16_t links[] = {LeftLink(n), RightLink(n)};
      for (int side = 0; side < 2; ++side) {
        const uint16_t link = links[side];
        if (link >= names_) {
          ReportName(n, std::string("the ") + (side == 0 ? "left" : "right") +
                            " link points to record " + std::to_string(link) +
                            ", beyond the end of the file, which ends at record " +
                            std::to_string(names_ - 1));
        } else if (link != 0 && !all_reached && state_[n] == 0) {
          linked_unreached[link] = true;
        }
      }
    }
    if (all_reached) return;
    std::vector<bool> counted(names_, false);
    std::vector<uint32_t> stack;
    auto count_piece = [&](uint32_t top) {
      uint64_t records = 0;
      stack.assign(1, top);
      while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (counted[n] || state_[n] != 0) continue;
        counted[n] = true;
        ++records;
        for (const uint16_t link : {LeftLink(n), RightLink(n)}) {
          if (link != 0 && link < names_) stack.push_back(link);
        }
      }
      return records;
    };
    auto report_piece = [&](uint32_t top, const char* how) {
      const uint64_t below = count_piece(top) - 1;
      std::string what = "the record is not reached from the root";
      if (below > 0) what += ", nor are the " + Plural(below, "record", "records") + " below it";
      ReportName(top, what + how);
    };
    for (uint32_t n = 2; n < names_; ++n) {
      if (state_[n] == 0 && !linked_unreached[n]) report_piece(n, "");
    }
    // What is left hangs on a cycle of its own.
    for (uint32_t n = 2; n < names_; ++n) {
      if (state_[n] == 0 && !counted[n]) report_piece(n, " (it lies on a cycle of links)");
    }
  }

  // The problem of each slot of a live record that points beyond the name file.
  void ReportPointersBeyond(RecordKind kind, uint64_t n, const uint8_t* record) {
    for (int slot = 1; slot <= SlotCount(kind); ++slot) {
      const NamePointer pointer = GetSlotPointer(kind, record, slot).pointer;
      if (pointer == 0 || pointer < names_) continue;
      Report(kind == kIndividual ? DatabaseFile::kIndividuals : DatabaseFile::kMarriages,
             static_cast<int64_t>(n),
             "slot " + std::to_string(slot) + " points to name record " + std::to_string(pointer) +
                 ", beyond the end of NAME2.DAT, " +
                 (names_ == 0   ? std::string("which holds no record")
                  : names_ == 1 ? std::string("which holds only its header")
                                : "which ends at record " + std::to_string(names_ - 1)),
             Remedy::kStopsRebuild);
    }
  }

  const CheckOptions& options_;
  const uint8_t* names_bytes_;
  uint64_t name_file_bytes_;
  CheckResult result_;
  uint32_t names_ = 0;         // whole records of NAME2.DAT that pointers can reach
  uint16_t highest_link_ = 0;  // of the links of records 1 to names_ - 1
  // Of each record number a pointer can hold, whether a live record holds it.
  std::vector<uint8_t> referenced_;
  std::vector<uint8_t> state_;    // of each name record, how far the walk is with it
  std::vector<uint16_t> parent_;  // of each name record entered, the record above it
};

// One file of a database as it is read: its bytes, and the report of the
// call on it that failed, if one did. After a failure nothing more is asked
// of the file.
struct FileRead {
  std::unique_ptr<platform::RecordFile> file;
  uint64_t bytes = 0;
  bool failed = false;
  std::string failure;

  void Open(platform::FileSystem& files, const std::string& name, std::size_t record_size) {
    Try([&] {
      file = files.Open(name, record_size, platform::OpenMode::kRead);
      bytes = file->SizeInBytes();
    });
  }
  // Reads the file's whole records in order, record 0 first, `stretch`
  // records at a time into `buffer`, calling take(first, records, count)
  // with each stretch; then closes the file.
  template <typename Take>
  void ReadInStretches(uint64_t stretch, uint8_t* buffer, Take&& take) {
    Try([&] {
      const uint64_t records = file->SizeInRecords();
      for (uint64_t first = 0; first < records; first += stretch) {
        const uint64_t count = std::min(stretch, records - first);
        file->ReadRecords(first, count, buffer);
        take(first, buffer, count);
      }
      file->Close();
    });
    file.reset();
  }

  template <typename Call>
  void Try(Call&& call) {
    if (failed) return;
    try {
      call();
    } catch (const platform::Failure& failure_seen) {
      failed = true;
      failure = failure_seen.what();
      file.reset();
    }
  }
};

// The pointers of the whole records of `bytes` after record 0.
template <RecordKind kind>
void CheckPointersOf(DatabaseChecker& checker, std::string_view bytes) {
  constexpr std::size_t kSize = RecordSize(kind);
  const uint64_t records = bytes.size() / kSize;
  if (records < 2) return;
  checker.CheckPointers<kind>(1, reinterpret_cast<const uint8_t*>(bytes.data()) + kSize,
                              records - 1);
}

// The records of a record file after record 0 go to `checker`, when there is
// one; record 0 is read, like every other, but checked for nothing.
template <RecordKind kind>
void StreamPointers(FileRead& read, DatabaseChecker* checker, std::vector<uint8_t>& buffer) {
  constexpr std::size_t kSize = RecordSize(kind);
  read.ReadInStretches(buffer.size() / kSize, buffer.data(),
                       [&](uint64_t first, const uint8_t* records, uint64_t count) {
                         if (checker == nullptr) return;
                         if (first == 0) {
                           ++first;
                           records += kSize;
                           --count;
                         }
                         checker->CheckPointers<kind>(first, records, count);
                       });
}

}  // namespace

const char* DatabaseFileName(DatabaseFile file) {
  switch (file) {
    case DatabaseFile::kIndividuals:
      return "INDIV2.DAT";
    case DatabaseFile::kMarriages:
      return "MARR2.DAT";
    case DatabaseFile::kNames:
      return "NAME2.DAT";
  }
  return "?";
}

std::string WhatStopsRebuild(RecordKind kind, uint64_t bytes) {
  const std::size_t size = RecordSize(kind);
  return bytes % size == 0 && bytes >= size ? "" : PieceAtTheEnd(bytes, size, "record 0");
}

void FailWhereRebuildStops(platform::RecordFile& file, RecordKind kind) {
  const std::string stops = WhatStopsRebuild(kind, file.SizeInBytes());
  if (stops.empty()) return;
  platform::Fail(platform::kDiskReadError, platform::Operation::kCheck, file.name(), -1,
                 stops + "; a rebuild cannot read it whole, and nothing was changed");
}

std::string DescribeProblem(const Problem& problem) {
  std::string line = DatabaseFileName(problem.file);
  if (problem.record >= 0) line += " record " + std::to_string(problem.record);
  line += ": " + problem.what;
  switch (problem.remedy) {
    case Remedy::kRebuildRepairs:
      return line + "; a TORVEL rebuild repairs this";
    case Remedy::kStopsRebuild:
      return line + "; this stops a TORVEL rebuild: restore a backup";
    case Remedy::kNotRepaired:
      return line + "; a TORVEL rebuild does not repair this: restore a backup";
  }
  return line;
}

int CompareTextAreas(const uint8_t* a, const uint8_t* b) {
  return CompareFolded(FoldedTextOf(a), FoldedTextOf(b));
}

CheckResult CheckDatabase(const DatabaseBytes& files, const CheckOptions& options) {
  DatabaseChecker checker(options, files.names);
  checker.CheckFiles(files.individuals.size(), files.marriages.size());
  CheckPointersOf<kIndividual>(checker, files.individuals);
  CheckPointersOf<kMarriage>(checker, files.marriages);
  return checker.Finish();
}

void CheckRebuiltDatabase(platform::RecordFile& new_names, std::string_view individuals,
                          std::string_view marriages, bool usa_record) {
  const uint64_t records = new_names.SizeInRecords();
  const auto size = static_cast<std::size_t>(records * kNameRecordSize);
  // Every byte is read over: the memory needs no clearing first.
  const std::unique_ptr<char[]> names = std::make_unique_for_overwrite<char[]>(size);
  new_names.ReadRecords(0, records, reinterpret_cast<uint8_t*>(names.get()));
  CheckOptions options;
  options.kept_problems = 1;
  options.usa_record = usa_record;
  options.count_unused_names = false;
  // A record file that holds no record to walk is left as it was, after the
  // open refused one that stops a rebuild: it counts as its record 0.
  const std::string header_only(kIndividualRecordSize, '\0');
  if (individuals.empty())
    individuals = std::string_view(header_only).substr(0, kIndividualRecordSize);
  if (marriages.empty()) marriages = std::string_view(header_only).substr(0, kMarriageRecordSize);
  const CheckResult result = CheckDatabase({individuals, marriages, {names.get(), size}}, options);
  if (result.sound()) return;
  const Problem& first = result.problems[0];
  std::string detail =
      "the rebuilt files fail their check, and no file has been changed: " + first.what;
  if (result.problem_count > 1) {
    detail += " (and " + Plural(result.problem_count - 1, "problem", "problems") + " more)";
  }
  platform::Fail(
      platform::kRebuildCheckFailed, platform::Operation::kCheck,
      first.file == DatabaseFile::kNames ? new_names.name() : DatabaseFileName(first.file),
      first.record, detail);
}

DirectoryCheck CheckDataDirectory(platform::FileSystem& files, const std::string& data_path,
                                  const CheckOptions& options) {
  DirectoryCheck check;
  std::unique_ptr<platform::DirectoryLock> lock;
  try {
    lock = files.LockDirectory(data_path + "indiv2.dat", platform::LockMode::kShared);
  } catch (const platform::Failure& failure) {
    check.unreadable.push_back(failure.what());
    return check;
  }
  if (!lock) {
    check.in_use = true;
    return check;
  }
  const UnfinishedState unfinished = FindUnfinishedRebuild(files, data_path);
  if (unfinished.kind == UnfinishedRebuild::kCommitBegun ||
      unfinished.kind == UnfinishedRebuild::kForeign) {
    check.unfinished = unfinished;
    return check;
  }
  check = CheckDatabaseFiles(files, data_path, options);
  check.unfinished = unfinished;
  return check;
}

DirectoryCheck CheckDatabaseFiles(platform::FileSystem& files, const std::string& path,
                                  const CheckOptions& options) {
  // The name file is read whole; the record files pass through the check a
  // stretch at a time, after it, through one buffer: memory fresh from the
  // system costs more to fill than the check of what it holds. Each file
  // gets the calls it would get read alone, and the reports of the files
  // that fail keep the order of the files.
  FileRead individuals, marriages, names;
  individuals.Open(files, path + "indiv2.dat", kIndividualRecordSize);
  marriages.Open(files, path + "marr2.dat", kMarriageRecordSize);
  names.Open(files, path + "name2.dat", kNameRecordSize);
  // A piece at the end of the name file is left as zeros: only its size matters.
  std::string name_bytes(names.failed ? 0 : names.bytes, '\0');
  names.ReadInStretches(name_bytes.size() / kNameRecordSize,
                        reinterpret_cast<uint8_t*>(name_bytes.data()),
                        [](uint64_t, const uint8_t*, uint64_t) {});

  std::optional<DatabaseChecker> checker;
  if (!individuals.failed && !marriages.failed && !names.failed) {
    checker.emplace(options, name_bytes);
    checker->CheckFiles(individuals.bytes, marriages.bytes);
  }
  constexpr std::size_t kStretchRecords = 512;
  std::vector<uint8_t> buffer(kStretchRecords * kIndividualRecordSize);
  DatabaseChecker* check_pointers = checker ? &*checker : nullptr;
  StreamPointers<kIndividual>(individuals, check_pointers, buffer);
  StreamPointers<kMarriage>(marriages, check_pointers, buffer);

  DirectoryCheck check;
  for (const FileRead* read : {&individuals, &marriages, &names}) {
    if (read->failed) check.unreadable.push_back(read->failure);
  }
  if (check.checked()) check.result = checker->Finish();
  return check;
}

}  // namespace paf
