#include "paf/check.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "paf/coding.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/record_walk.h"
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

class DatabaseChecker {
 public:
  DatabaseChecker(const DatabaseBytes& files, const CheckOptions& options)
      : files_(files), options_(options) {}

  CheckResult Run() {
    // The individual walk reads every record after record 0; the marriage
    // walk runs only when the file holds a whole marriage. A piece at the
    // end stops a rebuild where the walk reaches it.
    CheckRecordFileSize(DatabaseFile::kIndividuals, files_.individuals, kIndividualRecordSize, 1,
                        result_.facts.individual_records);
    CheckRecordFileSize(DatabaseFile::kMarriages, files_.marriages, kMarriageRecordSize, 2,
                        result_.facts.marriage_records);
    CheckNameFile();
    referenced_.assign(names_, false);
    CheckPointers(kIndividual, files_.individuals);
    CheckPointers(kMarriage, files_.marriages);
    for (uint64_t n = 2; n < names_; ++n) {
      if (!referenced_[n]) ++result_.facts.unused_names;
    }
    return std::move(result_);
  }

 private:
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

  void CheckRecordFileSize(DatabaseFile file, std::string_view bytes, std::size_t size,
                           uint64_t walked_from, uint64_t& records) {
    records = bytes.size() / size;
    if (bytes.size() % size != 0) {
      Report(file, -1, PieceAtTheEnd(bytes.size(), size, "record 0"),
             records >= walked_from ? Remedy::kStopsRebuild : Remedy::kNotRepaired);
    }
    if (records > kMostRecords) {
      Report(file, -1,
             "the file holds " + std::to_string(records) + " records, more than the " +
                 std::to_string(kMostRecords) + " that record numbers 0 to 65535 reach",
             Remedy::kNotRepaired);
    }
  }

  NameRecord NameAt(uint32_t n) const {
    NameRecord record;
    std::memcpy(record.data(), files_.names.data() + std::size_t{n} * kNameRecordSize,
                kNameRecordSize);
    return record;
  }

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

  void CheckNameFile() {
    const std::string_view bytes = files_.names;
    names_ =
        static_cast<uint32_t>(std::min<uint64_t>(bytes.size() / kNameRecordSize, kMostRecords));
    result_.facts.name_records = bytes.size() / kNameRecordSize;
    if (bytes.size() % kNameRecordSize != 0) {
      // The rebuild writes a new file and never reads past the last whole record.
      Report(DatabaseFile::kNames, -1, PieceAtTheEnd(bytes.size(), kNameRecordSize, "header"),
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
      return;
    }
    CheckHeader();
    if (names_ < 2) {
      Report(DatabaseFile::kNames, -1, "the file holds no root record", Remedy::kRebuildRepairs);
      return;
    }
    for (uint32_t n = 1; n < names_; ++n) CountText(n);
    CheckRoots();
    CheckTree();
  }

  void CountText(uint32_t n) {
    const uint8_t* text = reinterpret_cast<const uint8_t*>(files_.names.data()) +
                          std::size_t{n} * kNameRecordSize + kTextOffset;
    if (text[kTextAreaSize - 1] != 0) ++result_.facts.unclosed_texts;
    std::size_t end = kTextAreaSize;
    while (end > 0 && text[end - 1] == 0) --end;
    if (end > 0 && text[end - 1] == ' ') ++result_.facts.blank_padded_texts;
  }

  // The text of record n as the readers give it, as the tree compares it.
  NameKey TextKey(uint32_t n) const { return StoredKey(PlaceTextOf(NameAt(n))); }

  void CheckRoots() {
    if (CompareNames(TextKey(1), StoredKey("NAME")) != 0) {
      ReportName(1, "the root holds " + Quoted(1) + " where \"NAME\" belongs");
    }
    const bool usa_at_2 = names_ > kUsaRecord && CompareNames(TextKey(2), StoredKey("USA")) == 0;
    if (options_.usa_record && !usa_at_2) {
      ReportName(kUsaRecord, "record 2 holds " + (names_ > kUsaRecord ? Quoted(2) : "nothing") +
                                 " where \"USA\" belongs");
    } else if (usa_at_2 && DecodeFixed16(NameAt(1).data() + kRightLinkOffset) != kUsaRecord) {
      ReportName(kUsaRecord, "record 2 holds \"USA\" but is not the right child of the root");
    }
  }

  // One walk from the root with an explicit stack. Each record is entered
  // once, with the records whose texts bound its subtree from below and
  // above; a link to a record on the path above is a cycle, a link to a
  // record left behind is a second parent.
  void CheckTree() {
    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(names_, kUnseen);
    std::vector<uint32_t> parent(names_, 0);
    struct Visit {
      uint32_t record;
      uint32_t from;  // the parent whose link led here; 0 for the root
      uint32_t low;   // the record this subtree must sort after, 0 for none
      uint32_t high;  // the record this subtree must sort before, 0 for none
      uint32_t depth;
      bool left;   // led here by the left link of `from`
      bool leave;  // the end of the record's subtree
    };
    std::vector<Visit> stack;
    stack.reserve(64);
    stack.push_back({1, 0, 0, 0, 1, false, false});
    while (!stack.empty()) {
      const Visit v = stack.back();
      stack.pop_back();
      if (v.leave) {
        state[v.record] = kDone;
        continue;
      }
      if (state[v.record] == kOnPath) {
        ReportName(v.from, std::string("the ") + (v.left ? "left" : "right") +
                               " link leads back to record " + std::to_string(v.record) +
                               ", above it: the tree has a cycle");
        continue;
      }
      if (state[v.record] == kDone) {
        ReportName(v.record, "the record has two parents, records " +
                                 std::to_string(parent[v.record]) + " and " +
                                 std::to_string(v.from));
        continue;
      }
      state[v.record] = kOnPath;
      parent[v.record] = v.from;
      result_.facts.tree_depth = std::max<uint64_t>(result_.facts.tree_depth, v.depth);
      CheckOrder(v.record, v.low, v.high);
      const NameRecord record = NameAt(v.record);
      stack.push_back({v.record, 0, 0, 0, 0, false, true});
      const uint16_t right = DecodeFixed16(record.data() + kRightLinkOffset);
      const uint16_t left = DecodeFixed16(record.data() + kLeftLinkOffset);
      if (right != 0 && right < names_) {
        stack.push_back({right, v.record, v.record, v.high, v.depth + 1, false, false});
      }
      if (left != 0 && left < names_) {
        stack.push_back({left, v.record, v.low, v.record, v.depth + 1, true, false});
      }
    }
    CheckLinksAndReach(state);
  }

  void CheckOrder(uint32_t n, uint32_t low, uint32_t high) {
    const NameKey key = RecordKey(NameAt(n));
    for (const uint32_t bound : {low, high}) {
      if (bound == 0) continue;
      const int order = CompareNames(key, RecordKey(NameAt(bound)));
      const bool after = bound == low;
      if (order == 0) {
        ReportName(
            n, "its text " + Quoted(n) + " is held by record " + std::to_string(bound) + " too");
        return;
      }
      if (after ? order < 0 : order > 0) {
        ReportName(n, "its text " + Quoted(n) + " sorts " + (after ? "before" : "after") + " " +
                          Quoted(bound) + " of record " + std::to_string(bound) +
                          ", but the record lies in its " + (after ? "right" : "left") +
                          " subtree");
        return;
      }
    }
  }

  // Links beyond the file, of every record; and the records the walk did not
  // reach, reported once for each piece that hangs together.
  void CheckLinksAndReach(const std::vector<uint8_t>& state) {
    std::vector<bool> linked_unreached(names_, false);
    for (uint32_t n = 1; n < names_; ++n) {
      const NameRecord record = NameAt(n);
      for (const std::size_t offset : {kLeftLinkOffset, kRightLinkOffset}) {
        const uint16_t link = DecodeFixed16(record.data() + offset);
        if (link >= names_) {
          ReportName(n, std::string("the ") + (offset == kLeftLinkOffset ? "left" : "right") +
                            " link points to record " + std::to_string(link) +
                            ", beyond the end of the file, which ends at record " +
                            std::to_string(names_ - 1));
        } else if (link != 0 && state[n] == 0) {
          linked_unreached[link] = true;
        }
      }
    }
    std::vector<bool> counted(names_, false);
    std::vector<uint32_t> stack;
    auto count_piece = [&](uint32_t top) {
      uint64_t records = 0;
      stack.assign(1, top);
      while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (counted[n] || state[n] != 0) continue;
        counted[n] = true;
        ++records;
        const NameRecord record = NameAt(n);
        for (const std::size_t offset : {kLeftLinkOffset, kRightLinkOffset}) {
          const uint16_t link = DecodeFixed16(record.data() + offset);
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
      if (state[n] == 0 && !linked_unreached[n]) report_piece(n, "");
    }
    // What is left hangs on a cycle of its own.
    for (uint32_t n = 2; n < names_; ++n) {
      if (state[n] == 0 && !counted[n]) report_piece(n, " (it lies on a cycle of links)");
    }
  }

  void CheckPointers(RecordKind kind, std::string_view bytes) {
    const bool individual = kind == kIndividual;
    const DatabaseFile file = individual ? DatabaseFile::kIndividuals : DatabaseFile::kMarriages;
    uint64_t& deleted =
        individual ? result_.facts.deleted_individuals : result_.facts.deleted_marriages;
    ForEachRecord(bytes, kind, [&](uint32_t n, const uint8_t* record) {
      if (IsDeletedRecord(kind, record)) {
        ++deleted;
        return;
      }
      for (int slot = 1; slot <= SlotCount(kind); ++slot) {
        const NamePointer pointer = GetSlotPointer(kind, record, slot).pointer;
        if (pointer == 0) continue;
        if (pointer < names_) {
          referenced_[pointer] = true;
          continue;
        }
        Report(file, static_cast<int64_t>(n),
               "slot " + std::to_string(slot) + " points to name record " +
                   std::to_string(pointer) + ", beyond the end of NAME2.DAT, " +
                   (names_ == 0   ? std::string("which holds no record")
                    : names_ == 1 ? std::string("which holds only its header")
                                  : "which ends at record " + std::to_string(names_ - 1)),
               Remedy::kStopsRebuild);
      }
    });
  }

  const DatabaseBytes& files_;
  const CheckOptions& options_;
  CheckResult result_;
  uint32_t names_ = 0;  // whole records of NAME2.DAT that pointers can reach
  std::vector<bool> referenced_;
};

// The bytes of one file, its whole records read through `files`; a piece
// at the end is left as zeros, since only its size matters.
bool ReadWholeFile(platform::FileSystem& files, const std::string& name, std::size_t size,
                   std::string& bytes, std::vector<std::string>& unreadable) {
  try {
    std::unique_ptr<platform::RecordFile> file = files.Open(name, size, platform::OpenMode::kRead);
    const uint64_t length = file->SizeInBytes();
    bytes.assign(length, '\0');
    const uint64_t records = length / size;
    for (uint64_t n = 0; n < records; ++n) {
      file->Read(n, reinterpret_cast<uint8_t*>(bytes.data()) + n * size);
    }
    file->Close();
    return true;
  } catch (const platform::Failure& failure) {
    unreadable.push_back(failure.what());
    return false;
  }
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

CheckResult CheckDatabase(const DatabaseBytes& files, const CheckOptions& options) {
  return DatabaseChecker(files, options).Run();
}

void CheckRebuiltDatabase(platform::RecordFile& new_names, std::string_view individuals,
                          std::string_view marriages, bool usa_record) {
  std::string names(new_names.SizeInRecords() * kNameRecordSize, '\0');
  for (uint64_t n = 0; n * kNameRecordSize < names.size(); ++n) {
    new_names.Read(n, reinterpret_cast<uint8_t*>(names.data()) + n * kNameRecordSize);
  }
  CheckOptions options;
  options.kept_problems = 1;
  options.usa_record = usa_record;
  const CheckResult result = CheckDatabase({individuals, marriages, names}, options);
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
  const UnfinishedRebuild unfinished = FindUnfinishedRebuild(files, data_path);
  if (unfinished == UnfinishedRebuild::kCommitBegun) {
    check.unfinished = unfinished;
    return check;
  }
  check = CheckDatabaseFiles(files, data_path, options);
  check.unfinished = unfinished;
  return check;
}

DirectoryCheck CheckDatabaseFiles(platform::FileSystem& files, const std::string& path,
                                  const CheckOptions& options) {
  DirectoryCheck check;
  std::string individuals, marriages, names;
  ReadWholeFile(files, path + "indiv2.dat", kIndividualRecordSize, individuals, check.unreadable);
  ReadWholeFile(files, path + "marr2.dat", kMarriageRecordSize, marriages, check.unreadable);
  ReadWholeFile(files, path + "name2.dat", kNameRecordSize, names, check.unreadable);
  if (check.checked()) check.result = CheckDatabase({individuals, marriages, names}, options);
  return check;
}

}  // namespace paf
