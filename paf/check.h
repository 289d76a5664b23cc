// The checks of a PAF database: INDIV2.DAT, MARR2.DAT and NAME2.DAT.
//
// A database is sound when each file holds whole records, INDIV2.DAT and
// MARR2.DAT stay within the record numbers a pointer can reach, NAME2.DAT
// is one binary search tree under CompareNames from the root "NAME" that
// reaches every text record once, its header gives its record count, and
// every pointer of every live record points at a text record of NAME2.DAT.
// Texts of 17 characters without a closing 0 and texts padded with blanks
// are what PAF itself writes; they are counted, not held against the file.
//
// Every problem says where it is, what is wrong and what a TORVEL rebuild
// does about it. The checks read each byte a bounded number of times and
// walk the tree without recursion, so a tree that is one long chain costs
// no more than a balanced one.
#ifndef PAF_CHECK_H_
#define PAF_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf/commit.h"
#include "paf/records.h"
#include "platform/files.h"

namespace paf {

enum class DatabaseFile { kIndividuals, kMarriages, kNames };

// "INDIV2.DAT", "MARR2.DAT" or "NAME2.DAT".
const char* DatabaseFileName(DatabaseFile file);

// What a TORVEL rebuild does about a problem.
enum class Remedy {
  kRebuildRepairs,  // the rebuild makes a fresh tree and header
  kStopsRebuild,    // the rebuild stops on it and changes nothing: restore a backup
  kNotRepaired,     // the rebuild goes through but leaves it: restore a backup
};

struct Problem {
  DatabaseFile file = DatabaseFile::kNames;
  int64_t record = -1;  // the record it is in, or -1 for the file as a whole
  std::string what;     // plain words, "the left link points to record 900, ..."
  Remedy remedy = Remedy::kRebuildRepairs;
};

// What in a record file of `bytes` bytes, of records of `kind`, stops a
// rebuild before it changes anything: a file shorter than its record 0, or
// one that ends in a piece of a record; "" when nothing does. A rebuild
// replaces every record file whole, and it cannot rewrite what it cannot
// read whole. pafcheck reports the same words.
std::string WhatStopsRebuild(RecordKind kind, uint64_t bytes);

// Fails, run-time error 100, when the open record file `file` of records of
// `kind` stops a rebuild.
void FailWhereRebuildStops(platform::RecordFile& file, RecordKind kind);

// The line that reports a problem: file, record, what is wrong, and the remedy.
std::string DescribeProblem(const Problem& problem);

// What a check counts that is no problem.
struct DatabaseFacts {
  // Whole records of each file, record 0 included.
  uint64_t individual_records = 0;
  uint64_t marriage_records = 0;
  uint64_t name_records = 0;
  uint64_t deleted_individuals = 0;
  uint64_t deleted_marriages = 0;
  // Text records from record 2 on that no live record points to: what a
  // rebuild leaves behind.
  uint64_t unused_names = 0;
  // Text records whose byte 18 is not 0: 17 characters and no closing 0.
  uint64_t unclosed_texts = 0;
  // Text records whose text is followed by blanks.
  uint64_t blank_padded_texts = 0;
  // Records on the longest path from the root.
  uint64_t tree_depth = 0;
  // Whether record 1 holds "NAME", the root of every name file: without it
  // the file is no name file at all.
  bool name_root = false;
};

struct CheckOptions {
  // Problems kept in full; the rest are only counted.
  std::size_t kept_problems = 1000;
  // A file that TORVEL built with "USA" in level four: record 2 must hold
  // "USA" as the right child of the root.
  bool usa_record = false;
  // Whether facts.unused_names is counted; when not, it stays 0.
  bool count_unused_names = true;
};

struct CheckResult {
  std::vector<Problem> problems;  // the first options.kept_problems found
  uint64_t problem_count = 0;     // all of them
  uint64_t rebuild_repairs = 0;   // of which a rebuild repairs so many,
  uint64_t stops_rebuild = 0;     // and so many stop a rebuild
  DatabaseFacts facts;

  bool sound() const { return problem_count == 0; }
};

// The three files as they lie on the disk, each whole, record 0 included.
struct DatabaseBytes {
  std::string_view individuals;
  std::string_view marriages;
  std::string_view names;
};

CheckResult CheckDatabase(const DatabaseBytes& files, const CheckOptions& options = {});

// <0, 0 or >0 as the text area of 17 bytes at `a` sorts before, with or
// after the one at `b`, in the order of CompareNames: the comparison the
// check makes, eight bytes at a time.
int CompareTextAreas(const uint8_t* a, const uint8_t* b);

// The check that TORVEL makes of its own result before it replaces
// anything: `new_names`, the new name file as written (read back whole),
// and the rewritten record files, each whole, record 0 included. A result
// that is not sound is a fault of the rebuild itself: a Failure, run-time
// error 202, that gives the first problem and the count of the others.
void CheckRebuiltDatabase(platform::RecordFile& new_names, std::string_view individuals,
                          std::string_view marriages, bool usa_record);

// The check of the files of a data directory.
struct DirectoryCheck {
  // The run-time error report of each file that could not be read (missing
  // or unreadable); when there is one, nothing was checked.
  std::vector<std::string> unreadable;
  // TORVEL holds the directory: its files may be changing, and were not checked.
  bool in_use = false;
  // What the directory holds of a rebuild that did not end. After its commit
  // point the files are part old, part new, and were not checked; nor were
  // they when a marker or a new file there is foreign.
  UnfinishedState unfinished;
  CheckResult result;
  bool checked() const {
    return unreadable.empty() && !in_use && unfinished.kind != UnfinishedRebuild::kCommitBegun &&
           unfinished.kind != UnfinishedRebuild::kForeign;
  }
};

// Reads "indiv2.dat", "marr2.dat" and "name2.dat" after `data_path` through
// `files` (which finds them whatever the case of their names) and checks
// them, under a shared lock on the directory, as SKELDA reads. Reads only.
DirectoryCheck CheckDataDirectory(platform::FileSystem& files, const std::string& data_path,
                                  const CheckOptions& options = {});

// Reads "indiv2.dat", "marr2.dat" and "name2.dat" after `path` and checks
// them, without a lock: for files that no other program writes, as those of
// a backup set.
DirectoryCheck CheckDatabaseFiles(platform::FileSystem& files, const std::string& path,
                                  const CheckOptions& options = {});

}  // namespace paf

#endif  // PAF_CHECK_H_
