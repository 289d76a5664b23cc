#include "paf/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "paf/coding.h"
#include "paf/name_file.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "platform/error.h"
#include "platform/fault_files.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"

namespace paf {
namespace {

using Files = testsupport::Database;

// A small database that PAF could have written. Its name tree, inserted in
// record order under "NAME" (1), each child indented under its parent:
//
//   NAME 1
//     left  John 3
//             left  Boston 4
//             right Massachusetts 6
//                     left  Mary 8
//     right SMITH 2
//             right Suffolk 5
//                     right USA 7
//                             left Unused 9
//
// Individual 1 is John SMITH, born in Boston, Suffolk, Massachusetts, USA;
// individual 2 is Mary SMITH; individual 3 is deleted and alone points to
// "Unused"; marriage 1 took place where John was born.
Files SmallDatabase() {
  tools::PafDatabase db;
  for (const char* text :
       {"SMITH", "John", "Boston", "Suffolk", "Massachusetts", "USA", "Mary", "Unused"}) {
    db.AddName(text);
  }
  db.LinkNameTree();
  Files files = db.Files();
  files.individuals += testsupport::Individual({{1, 2}, {2, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}}) +
                       testsupport::Individual({{1, 2}, {2, 8}}) +
                       testsupport::Individual({{1, 9}}, /*deleted=*/true);
  files.marriages += testsupport::Marriage({{1, 4}, {2, 5}, {3, 6}, {4, 7}});
  return files;
}

CheckResult Check(const Files& files, const CheckOptions& options = {}) {
  return CheckDatabase({files.individuals, files.marriages, files.names}, options);
}

std::vector<std::string> Lines(const CheckResult& result) {
  std::vector<std::string> lines;
  for (const Problem& problem : result.problems) lines.push_back(DescribeProblem(problem));
  return lines;
}

char* NameByte(Files& files, uint32_t record, std::size_t offset) {
  return files.names.data() + record * kNameRecordSize + offset;
}
void SetLink(Files& files, uint32_t record, std::size_t offset, uint16_t link) {
  EncodeFixed16(reinterpret_cast<uint8_t*>(NameByte(files, record, offset)), link);
}
// Puts `text` into the record as PAF writes it, the links kept.
void SetText(Files& files, uint32_t record, const std::string& text) {
  const std::string area = testsupport::TextArea(text, testsupport::Padding::kBlanks);
  files.names.replace(record * kNameRecordSize + kTextOffset, kTextAreaSize, area, 0,
                      kTextAreaSize);
}

TEST(CheckDatabaseTest, ASmallDatabaseIsSoundAndItsFactsAreCounted) {
  const CheckResult result = Check(SmallDatabase());
  EXPECT_TRUE(result.sound()) << testing::PrintToString(Lines(result));
  EXPECT_EQ(4u, result.facts.individual_records);
  EXPECT_EQ(2u, result.facts.marriage_records);
  EXPECT_EQ(10u, result.facts.name_records);
  EXPECT_EQ(1u, result.facts.deleted_individuals);
  EXPECT_EQ(0u, result.facts.deleted_marriages);
  EXPECT_EQ(1u, result.facts.unused_names);  // "Unused"
  EXPECT_EQ(9u, result.facts.blank_padded_texts);
  EXPECT_EQ(0u, result.facts.unclosed_texts);
  EXPECT_EQ(5u, result.facts.tree_depth);  // NAME, SMITH, Suffolk, USA, Unused
}

TEST(CheckDatabaseTest, WhatPafWritesIsNoProblem) {
  Files files = SmallDatabase();
  // 17 characters and no closing 0 (the name sorts last at its place still).
  SetText(files, 9, "Unusedxxxxxxxxxxx");
  // Record 0 of the record files is PAF's own: what looks like a pointer
  // there is none.
  files.individuals.replace(0, 2, "\xFF\xFF");
  files.marriages.replace(10, 2, "\xFF\xFF");
  const CheckResult result = Check(files);
  EXPECT_TRUE(result.sound()) << testing::PrintToString(Lines(result));
  EXPECT_EQ(1u, result.facts.unclosed_texts);
  EXPECT_EQ(8u, result.facts.blank_padded_texts);
}

// The texts are counted by their last bytes, whatever zeros and blanks lie
// before them: against a count byte by byte from the end.
TEST(CheckDatabaseTest, UnclosedAndBlankPaddedTextsAreCountedByTheirBytes) {
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    Files files = SmallDatabase();
    uint64_t unclosed = 0, blank_padded = 0;
    for (uint32_t n = 1; n < files.names.size() / kNameRecordSize; ++n) {
      char* text = NameByte(files, n, kTextOffset);
      const std::size_t length = random() % (kTextAreaSize + 1);
      for (std::size_t i = 0; i < kTextAreaSize; ++i) {
        text[i] = i < length ? " \0A"[random() % 3] : '\0';
      }
      std::size_t end = kTextAreaSize;
      while (end > 0 && text[end - 1] == '\0') --end;
      unclosed += text[kTextAreaSize - 1] != '\0';
      blank_padded += end > 0 && text[end - 1] == ' ';
    }
    const CheckResult result = Check(files);
    EXPECT_EQ(unclosed, result.facts.unclosed_texts);
    EXPECT_EQ(blank_padded, result.facts.blank_padded_texts);
  }
}

TEST(CheckDatabaseTest, EachPlantedFaultGivesItsProblemLine) {
  struct Case {
    const char* fault;
    std::function<void(Files&)> plant;
    std::string line;  // "" for none: the file is sound
    uint64_t problems = 1;
    bool usa_record = false;  // checked as a file that TORVEL built with option 5
  };
  // Records 2 (SMITH) and 7 (USA) change texts, so that record 2 holds
  // "USA"; each row below hangs the records anew in the order of the tree.
  auto usa_at_2 = [](Files& f) {
    SetText(f, 2, "USA");
    SetText(f, 7, "SMITH");
    SetLink(f, 7, kLeftLinkOffset, 0);
    SetLink(f, 2, kRightLinkOffset, 0);
  };
  const std::vector<Case> cases = {
      {"a piece at the end of INDIV2.DAT", [](Files& f) { f.individuals += "12345"; },
       "INDIV2.DAT: the file ends in a piece of a record, 5 bytes after record 3; this stops a "
       "TORVEL rebuild: restore a backup"},
      {"a piece at the end of MARR2.DAT", [](Files& f) { f.marriages += "1"; },
       "MARR2.DAT: the file ends in a piece of a record, 1 byte after record 1; this stops a "
       "TORVEL rebuild: restore a backup"},
      // A rebuild replaces every record file whole: a file it cannot read
      // whole stops it, also where no walk would reach the piece.
      {"INDIV2.DAT shorter than record 0", [](Files& f) { f.individuals.resize(25); },
       "INDIV2.DAT: the file is shorter than its record 0, 25 bytes; this stops a TORVEL "
       "rebuild: restore a backup"},
      {"an empty INDIV2.DAT", [](Files& f) { f.individuals.clear(); },
       "INDIV2.DAT: the file is shorter than its record 0, 0 bytes; this stops a TORVEL "
       "rebuild: restore a backup"},
      {"MARR2.DAT of record 0 and a piece",
       [](Files& f) { f.marriages = f.marriages.substr(0, 28) + "12345"; },
       "MARR2.DAT: the file ends in a piece of a record, 5 bytes after record 0; this stops a "
       "TORVEL rebuild: restore a backup"},
      {"an empty MARR2.DAT", [](Files& f) { f.marriages.clear(); },
       "MARR2.DAT: the file is shorter than its record 0, 0 bytes; this stops a TORVEL rebuild: "
       "restore a backup"},
      {"a piece at the end of NAME2.DAT", [](Files& f) { f.names += std::string(20, ' '); },
       "NAME2.DAT: the file ends in a piece of a record, 20 bytes after record 9; a TORVEL "
       "rebuild repairs this"},
      // Links at the end of the file, which holds 10 records: the link of
      // record 7 to record 9 is sound, as the small database shows.
      {"a link to the record count", [](Files& f) { SetLink(f, 4, kLeftLinkOffset, 10); },
       "NAME2.DAT record 4: the left link points to record 10, beyond the end of the file, which "
       "ends at record 9; a TORVEL rebuild repairs this"},
      {"a link one past the record count", [](Files& f) { SetLink(f, 9, kRightLinkOffset, 11); },
       "NAME2.DAT record 9: the right link points to record 11, beyond the end of the file, which "
       "ends at record 9; a TORVEL rebuild repairs this"},
      {"a link beyond the file", [](Files& f) { SetLink(f, 4, kLeftLinkOffset, 40); },
       "NAME2.DAT record 4: the left link points to record 40, beyond the end of the file, which "
       "ends at record 9; a TORVEL rebuild repairs this"},
      {"a cycle", [](Files& f) { SetLink(f, 8, kRightLinkOffset, 3); },
       "NAME2.DAT record 8: the right link leads back to record 3, above it: the tree has a "
       "cycle; a TORVEL rebuild repairs this"},
      {"a record with two parents", [](Files& f) { SetLink(f, 4, kRightLinkOffset, 6); },
       "NAME2.DAT record 6: the record has two parents, records 4 and 3; a TORVEL rebuild "
       "repairs this",
       2},  // entered first under Boston, Massachusetts is out of order there too
      {"an unreachable record", [](Files& f) { SetLink(f, 6, kLeftLinkOffset, 0); },
       "NAME2.DAT record 8: the record is not reached from the root; a TORVEL rebuild repairs "
       "this"},
      {"an unreachable subtree", [](Files& f) { SetLink(f, 2, kRightLinkOffset, 0); },
       "NAME2.DAT record 5: the record is not reached from the root, nor are the 2 records "
       "below it; a TORVEL rebuild repairs this"},
      {"two neighbours out of order",
       [](Files& f) {
         SetText(f, 3, "Boston");
         SetText(f, 4, "John");
       },
       "NAME2.DAT record 4: its text \"John\" sorts after \"Boston\" of record 3, but the record "
       "lies in its left subtree; a TORVEL rebuild repairs this"},
      {"an equal text twice", [](Files& f) { SetText(f, 8, "MASSACHUSETTS"); },
       "NAME2.DAT record 8: its text \"MASSACHUSETTS\" is held by record 6 too; a TORVEL rebuild "
       "repairs this"},
      {"a wrong header count", [](Files& f) { f.names[1] = '8'; },
       "NAME2.DAT record 0: the header gives 8 as the last text record, the file ends at record "
       "9; a TORVEL rebuild repairs this"},
      {"a header count one too high", [](Files& f) { f.names.replace(1, 2, "10"); },
       "NAME2.DAT record 0: the header gives 10 as the last text record, the file ends at record "
       "9; a TORVEL rebuild repairs this"},
      {"a header without a count", [](Files& f) { f.names[1] = ' '; },
       "NAME2.DAT record 0: the header holds no record count from byte 1 on; a TORVEL rebuild "
       "repairs this"},
      {"a root that is not NAME", [](Files& f) { SetText(f, 1, "PAF"); },
       "NAME2.DAT record 1: the root holds \"PAF\" where \"NAME\" belongs; a TORVEL rebuild "
       "repairs this"},
      {"a live pointer to the last record", [](Files& f) { f.individuals[2 * 92 + 2] = 9; }, "", 0},
      {"a live pointer to the record count", [](Files& f) { f.individuals[2 * 92 + 2] = 10; },
       "INDIV2.DAT record 2: slot 2 points to name record 10, beyond the end of NAME2.DAT, which "
       "ends at record 9; this stops a TORVEL rebuild: restore a backup"},
      {"a live pointer one past the record count", [](Files& f) { f.individuals[2 * 92 + 2] = 11; },
       "INDIV2.DAT record 2: slot 2 points to name record 11, beyond the end of NAME2.DAT, which "
       "ends at record 9; this stops a TORVEL rebuild: restore a backup"},
      {"a live marriage pointer beyond the file", [](Files& f) { f.marriages[28 + 22] = 1; },
       "MARR2.DAT record 1: slot 5 points to name record 256, beyond the end of NAME2.DAT, which "
       "ends at record 9; this stops a TORVEL rebuild: restore a backup"},
      // Option 5: "USA" is record 2 and the right child of the root.
      {"USA the right child of the root",
       [&](Files& f) {
         usa_at_2(f);
         SetLink(f, 2, kLeftLinkOffset, 7);  // USA: SMITH, Suffolk, Unused below it
         SetLink(f, 7, kRightLinkOffset, 5);
         SetLink(f, 5, kRightLinkOffset, 9);
       },
       "", 0, true},
      {"USA elsewhere in the tree",
       [&](Files& f) {
         usa_at_2(f);
         SetLink(f, 1, kRightLinkOffset, 7);  // NAME, SMITH, Suffolk, USA, Unused
         SetLink(f, 7, kRightLinkOffset, 5);
         SetLink(f, 5, kRightLinkOffset, 2);
         SetLink(f, 2, kLeftLinkOffset, 9);
       },
       "NAME2.DAT record 2: record 2 holds \"USA\" but is not the right child of the root; a "
       "TORVEL rebuild repairs this",
       1, true},
      // A pointer of 0 is no text, so a live record cannot point at the
      // header; a name file of nothing but its header is where it comes
      // nearest.
      {"live pointers into a name file of only its header",
       [](Files& f) {
         f.names.resize(kNameRecordSize);
         f.names[1] = '0';
       },
       "NAME2.DAT: the file holds no root record; a TORVEL rebuild repairs this", 13},
  };
  for (const Case& c : cases) {
    Files files = SmallDatabase();
    c.plant(files);
    CheckOptions options;
    options.usa_record = c.usa_record;
    const CheckResult result = Check(files, options);
    const std::vector<std::string> lines = Lines(result);
    EXPECT_EQ(c.problems, result.problem_count) << c.fault << ": " << testing::PrintToString(lines);
    EXPECT_TRUE(c.line.empty() || std::find(lines.begin(), lines.end(), c.line) != lines.end())
        << c.fault << ": " << testing::PrintToString(lines);
  }
}

TEST(CheckDatabaseTest, PointersIntoAHeaderOnlyNameFileStopARebuild) {
  Files files = SmallDatabase();
  files.names.resize(kNameRecordSize);
  files.names[1] = '0';
  const CheckResult result = Check(files);
  EXPECT_EQ(1u, result.rebuild_repairs);  // the missing root
  EXPECT_EQ(
      "INDIV2.DAT record 1: slot 1 points to name record 2, beyond the end of NAME2.DAT, which "
      "holds only its header; this stops a TORVEL rebuild: restore a backup",
      DescribeProblem(result.problems.at(1)));
}

TEST(CheckDatabaseTest, AnEmptyNameFileHasNoHeader) {
  Files files = SmallDatabase();
  files.names.clear();
  const CheckResult result = Check(files);
  EXPECT_EQ("NAME2.DAT: the file holds no header record; a TORVEL rebuild repairs this",
            DescribeProblem(result.problems.at(0)));
}

TEST(CheckDatabaseTest, AFileTooLargeForRecordNumbers) {
  Files files = SmallDatabase();
  files.marriages.resize(28 * 65537, 'D');
  const CheckResult result = Check(files);
  ASSERT_EQ(1u, result.problem_count);
  EXPECT_EQ(
      "MARR2.DAT: the file holds 65537 records, more than the 65536 that record numbers 0 to "
      "65535 reach; a TORVEL rebuild does not repair this: restore a backup",
      DescribeProblem(result.problems[0]));
}

TEST(CheckDatabaseTest, TheUsaRecordOfARebuiltFile) {
  Files files = SmallDatabase();
  CheckOptions usa;
  usa.usa_record = true;
  EXPECT_EQ(
      "NAME2.DAT record 2: record 2 holds \"SMITH\" where \"USA\" belongs; a TORVEL "
      "rebuild repairs this",
      DescribeProblem(Check(files, usa).problems.at(0)));
}

TEST(CheckDatabaseTest, ProblemsBeyondTheKeptOnesAreCounted) {
  Files files = SmallDatabase();
  for (uint32_t n = 2; n <= 9; ++n) {
    SetLink(files, n, kLeftLinkOffset, 0);
    SetLink(files, n, kRightLinkOffset, 0);
  }
  SetLink(files, 1, kLeftLinkOffset, 0);
  SetLink(files, 1, kRightLinkOffset, 0);
  CheckOptions options;
  options.kept_problems = 3;
  const CheckResult result = Check(files, options);
  EXPECT_EQ(8u, result.problem_count);
  EXPECT_EQ(3u, result.problems.size());
}

// A tree that is one chain as deep as the file is long: the walk keeps no
// recursion and stays linear.
TEST(CheckDatabaseTest, AChainOfTheLargestSize) {
  tools::LargeOptions options;
  options.individuals = 20000;
  options.marriages = 5000;
  options.used = 10000;
  options.names = 65535;
  options.order = tools::TextOrder::kSorted;
  const tools::PafDatabase db = tools::MakeLargeDatabase(options);
  const testsupport::Database files = db.Files();
  const CheckResult result = CheckDatabase({files.individuals, files.marriages, files.names});
  EXPECT_TRUE(result.sound()) << testing::PrintToString(Lines(result));
  EXPECT_EQ(65536u, result.facts.name_records);
  EXPECT_GT(result.facts.tree_depth, 30000u);
}

int Sign(int order) { return (order > 0) - (order < 0); }

// The check's comparison of text areas orders them as CompareNames orders
// their keys: every pair of bytes at every position, behind an equal start
// and before a random rest, and random areas drawn mostly from the bytes
// around the letters.
TEST(CompareTextAreasTest, OrdersAsCompareNames) {
  std::mt19937 random(5);
  auto compare_both = [](const NameKey& a, const NameKey& b) {
    ASSERT_EQ(Sign(CompareNames(a, b)), Sign(CompareTextAreas(a.data(), b.data())))
        << testing::PrintToString(a) << " " << testing::PrintToString(b);
  };
  for (std::size_t at = 0; at < kTextAreaSize; ++at) {
    NameKey a;
    for (uint8_t& c : a) c = static_cast<uint8_t>(random());
    NameKey b = a;
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        a[at] = static_cast<uint8_t>(x);
        b[at] = static_cast<uint8_t>(y);
        for (std::size_t i = at + 1; i < kTextAreaSize; ++i) b[i] = static_cast<uint8_t>(random());
        compare_both(a, b);
      }
    }
  }
  const std::array<uint8_t, 18> edges = {0,   ' ', '@', 'A',  'M',  'Z',  '[',  '`',  'a',
                                         'm', 'z', '{', 0x7F, 0x80, 0xC1, 0xDA, 0xE1, 0xFF};
  for (int round = 0; round < 200000; ++round) {
    NameKey a;
    for (uint8_t& c : a) c = random() % 4 == 0 ? random() : edges[random() % edges.size()];
    NameKey b = a;
    // A letter in the other case, or any other byte, at a few places.
    for (int change = random() % 4; change > 0; --change) {
      uint8_t& c = b[random() % kTextAreaSize];
      c = random() % 2 == 0 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? c ^ 0x20
                                                                        : edges[random() % 18];
    }
    compare_both(a, b);
  }
}

// The walk of the tree as a recursion, left child first: the cycles and
// second parents it meets, in order, and the depth it reaches.
struct ReferenceWalk {
  ReferenceWalk(const std::string& names, uint32_t records)
      : names(names), records(records), state(records, 0), parent(records, 0) {}

  const std::string& names;
  uint32_t records;
  std::vector<int> state;  // 1 on the path, 2 left behind
  std::vector<uint32_t> parent;
  std::vector<std::string> lines;
  uint64_t depth = 0;

  void Enter(uint32_t n, uint32_t from, bool left, uint64_t level) {
    if (state[n] == 1) {
      lines.push_back("NAME2.DAT record " + std::to_string(from) + ": the " +
                      (left ? "left" : "right") + " link leads back to record " +
                      std::to_string(n) +
                      ", above it: the tree has a cycle; a TORVEL rebuild "
                      "repairs this");
      return;
    }
    if (state[n] == 2) {
      lines.push_back("NAME2.DAT record " + std::to_string(n) + ": the record has two parents, " +
                      "records " + std::to_string(parent[n]) + " and " + std::to_string(from) +
                      "; a TORVEL rebuild repairs this");
      return;
    }
    state[n] = 1;
    parent[n] = from;
    depth = std::max(depth, level);
    for (const std::size_t offset : {kLeftLinkOffset, kRightLinkOffset}) {
      const uint16_t link =
          DecodeFixed16(reinterpret_cast<const uint8_t*>(names.data()) + n * 21 + offset);
      if (link != 0 && link < records) Enter(link, n, offset == kLeftLinkOffset, level + 1);
    }
    state[n] = 2;
  }
};

// The check meets the cycles and second parents that the recursion meets,
// in its order, and goes as deep.
void ExpectWalkedAsTheRecursion(const Files& files, uint32_t records) {
  ReferenceWalk reference(files.names, records);
  reference.Enter(1, 0, false, 1);
  const CheckResult result = CheckDatabase({files.individuals, files.marriages, files.names});
  std::vector<std::string> walked;
  for (const std::string& line : Lines(result)) {
    if (line.find("leads back") != std::string::npos ||
        line.find("two parents") != std::string::npos) {
      walked.push_back(line);
    }
  }
  ASSERT_EQ(reference.lines, walked);
  ASSERT_EQ(reference.depth, result.facts.tree_depth);
}

// Name files of a few records linked at random, into cycles, shared
// children and links beyond the file: the check meets the cycles and
// second parents that the recursion meets, in its order, and as deep.
TEST(CheckDatabaseTest, TheTreeWalkMeetsWhatARecursionMeets) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint32_t records = 2 + random() % 14;
    std::vector<std::string> texts(records - 1, "NAME");
    Files files;
    files.individuals = std::string(92, '\0');
    files.marriages = std::string(28, '\0');
    files.names = testsupport::NameFile(texts, testsupport::Padding::kZeros);
    for (uint32_t n = 1; n < records; ++n) {
      for (const std::size_t offset : {kLeftLinkOffset, kRightLinkOffset}) {
        const uint32_t link = random() % 3 == 0 ? 0 : random() % (records + 2);
        SetLink(files, n, offset, static_cast<uint16_t>(link));
      }
    }
    ExpectWalkedAsTheRecursion(files, records);
    if (HasFatalFailure()) return;
  }
}

// Name trees of some hundred records, with a few links changed at random,
// into cycles, shared children, records cut off and links beyond the file:
// the check meets what the recursion meets.
TEST(CheckDatabaseTest, ALargerTreeWithChangedLinksIsWalkedAsARecursionWalksIt) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    tools::PafDatabase db;
    const uint32_t texts = 40 + random() % 400;
    while (db.name_records() < texts + 2) {
      std::string text;
      for (uint32_t length = 1 + random() % 8; length > 0; --length) {
        text += static_cast<char>('A' + random() % 26);
      }
      db.Intern(text);
    }
    db.LinkNameTree();
    Files files = db.Files();
    const auto records = static_cast<uint32_t>(files.names.size() / kNameRecordSize);
    for (int change = random() % 4; change > 0; --change) {
      SetLink(files, 1 + random() % (records - 1),
              random() % 2 == 0 ? kLeftLinkOffset : kRightLinkOffset,
              static_cast<uint16_t>(random() % 3 == 0 ? 0 : random() % (records + 2)));
    }
    ExpectWalkedAsTheRecursion(files, records);
    if (HasFatalFailure()) return;
  }
}

// A generated database with faults planted at random: links and texts of
// name records, live pointers beyond the file, deleted marks, the header,
// and pieces at the ends of the files.
Files DamagedDatabase(uint64_t seed) {
  std::mt19937 random(static_cast<uint32_t>(seed));
  tools::LargeOptions options;
  options.individuals = 1500 + random() % 1500;
  options.marriages = 1000 + random() % 2500;
  options.names = 1200 + random() % 800;
  options.seed = seed;
  options.order = seed % 2 == 0 ? tools::TextOrder::kRandom : tools::TextOrder::kSorted;
  Files files = tools::MakeLargeDatabase(options).Files();
  const uint32_t names = static_cast<uint32_t>(files.names.size() / kNameRecordSize);
  auto any = [&random](std::string& file, std::size_t size) -> char* {
    return file.data() + (1 + random() % (file.size() / size - 1)) * size;
  };
  for (int fault = random() % 12; fault > 0; --fault) {
    switch (random() % 8) {
      case 0:  // a link anywhere, into the file or beyond it
        EncodeFixed16(reinterpret_cast<uint8_t*>(any(files.names, kNameRecordSize)) +
                          (random() % 2 == 0 ? kLeftLinkOffset : kRightLinkOffset),
                      static_cast<uint16_t>(random() % (names + 40)));
        break;
      case 1:  // a text changed in one place
        any(files.names, kNameRecordSize)[kTextOffset + random() % kTextAreaSize] =
            static_cast<char>("aZz{ \0\x81"[random() % 7]);
        break;
      case 2:  // a live pointer beyond the name file
        any(files.individuals, kIndividualRecordSize)[kIndividualSlotOffsets[random() % 24] + 1] =
            static_cast<char>(0x10 + random() % 200);
        break;
      case 3:
        any(files.marriages, kMarriageRecordSize)[kMarriageSlotOffsets[random() % 5]] =
            static_cast<char>(0xFF);
        any(files.marriages, kMarriageRecordSize)[kMarriageSlotOffsets[random() % 5] + 1] =
            static_cast<char>(0x7F);
        break;
      case 4:
        any(files.individuals, kIndividualRecordSize)[kIndividualDeletedOffset] = 'D';
        break;
      case 5:
        files.names[1 + random() % 3] = static_cast<char>('0' + random() % 10);
        break;
      case 6:
        (random() % 2 == 0 ? files.individuals : files.marriages) += "torn";
        break;
      case 7:
        files.names += "x";
        break;
    }
  }
  return files;
}

std::vector<std::string> Facts(const DatabaseFacts& facts) {
  return {std::to_string(facts.individual_records), std::to_string(facts.marriage_records),
          std::to_string(facts.name_records),       std::to_string(facts.deleted_individuals),
          std::to_string(facts.deleted_marriages),  std::to_string(facts.unused_names),
          std::to_string(facts.unclosed_texts),     std::to_string(facts.blank_padded_texts),
          std::to_string(facts.tree_depth)};
}

// Without the count of unused texts, which the rebuild's own check leaves
// out, every problem and every other fact is the same.
TEST(CheckDatabaseTest, LeavingOutTheUnusedTextsChangesNoProblem) {
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    const Files files = DamagedDatabase(seed);
    CheckOptions options;
    const CheckResult counted = Check(files, options);
    options.count_unused_names = false;
    const CheckResult left_out = Check(files, options);
    EXPECT_EQ(Lines(counted), Lines(left_out));
    EXPECT_EQ(counted.problem_count, left_out.problem_count);
    EXPECT_EQ(counted.stops_rebuild, left_out.stops_rebuild);
    DatabaseFacts facts = counted.facts;
    facts.unused_names = 0;
    EXPECT_EQ(Facts(facts), Facts(left_out.facts));
  }
}

// The files of a directory, pieces at their ends included, give what the
// check of the same bytes gives: each line, the counts and the facts.
TEST(CheckDatabaseFilesTest, TheFilesOfADirectoryCheckAsTheirBytes) {
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    const Files files = DamagedDatabase(seed);
    platform::ScopedTempDir dir;
    files.WriteTo(dir);
    CheckOptions options;
    options.kept_problems = seed % 3 == 0 ? 2 : 1000;
    const CheckResult whole = Check(files, options);
    const DirectoryCheck read =
        CheckDatabaseFiles(platform::HostFileSystem(), dir.DosPath(), options);
    ASSERT_TRUE(read.checked()) << testing::PrintToString(read.unreadable);
    EXPECT_EQ(Lines(whole), Lines(read.result));
    EXPECT_EQ(whole.problem_count, read.result.problem_count);
    EXPECT_EQ(whole.rebuild_repairs, read.result.rebuild_repairs);
    EXPECT_EQ(whole.stops_rebuild, read.result.stops_rebuild);
    EXPECT_EQ(Facts(whole.facts), Facts(read.result.facts));
  }
}

// Whichever call on the files fails, the files are not checked and the one
// report names the file of that call.
TEST(CheckDatabaseFilesTest, AnyFailedCallLeavesTheFilesUnchecked) {
  const Files files = SmallDatabase();
  platform::ScopedTempDir dir;
  files.WriteTo(dir);
  platform::FaultFileSystem counting(platform::HostFileSystem());
  ASSERT_TRUE(CheckDatabaseFiles(counting, dir.DosPath()).checked());
  for (uint64_t n = 1; n <= counting.calls(); ++n) {
    platform::FaultFileSystem failing(platform::HostFileSystem());
    failing.FailCall(n);
    const DirectoryCheck check = CheckDatabaseFiles(failing, dir.DosPath());
    SCOPED_TRACE(failing.FailedCall());
    EXPECT_FALSE(check.checked());
    ASSERT_EQ(1u, check.unreadable.size());
    const std::string file = failing.FailedCall().substr(failing.FailedCall().rfind('\\') + 1);
    EXPECT_NE(std::string::npos, check.unreadable[0].find(file.substr(0, file.find(' '))))
        << check.unreadable[0];
  }
}

TEST(CheckRebuiltDatabaseTest, ANewNameFileThatFailsIsARunTimeError) {
  Files files = SmallDatabase();
  platform::MemoryRecordFile new_names("C:\\PAF\\name2.tmp", kNameRecordSize);
  auto write_names = [&] {
    for (uint32_t n = 0; n * kNameRecordSize < files.names.size(); ++n) {
      new_names.Write(n, reinterpret_cast<const uint8_t*>(files.names.data()) + n * 21);
    }
  };
  write_names();
  CheckRebuiltDatabase(new_names, files.individuals, files.marriages, false);

  SetLink(files, 6, kLeftLinkOffset, 0);
  files.individuals[2 * 92 + 2] = 10;
  write_names();
  try {
    CheckRebuiltDatabase(new_names, files.individuals, files.marriages, false);
    FAIL() << "passed";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(
        "Runtime error 202: checking record 8 of C:\\PAF\\name2.tmp: the rebuilt files fail "
        "their check, and no file has been changed: the record is not reached from the root "
        "(and 1 problem more)",
        std::string(failure.what()));
  }
}

TEST(CheckDataDirectoryTest, ReadsTheFilesWhateverTheCaseOfTheirNames) {
  const Files files = SmallDatabase();
  platform::ScopedTempDir dir;
  dir.WriteFile("INDIV2.DAT", files.individuals);
  dir.WriteFile("Marr2.dat", files.marriages);
  dir.WriteFile("name2.DAT", files.names + "x");
  const DirectoryCheck check = CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
  ASSERT_TRUE(check.checked()) << testing::PrintToString(check.unreadable);
  ASSERT_EQ(1u, check.result.problem_count);
  EXPECT_EQ(
      "NAME2.DAT: the file ends in a piece of a record, 1 byte after record 9; a TORVEL "
      "rebuild repairs this",
      DescribeProblem(check.result.problems[0]));
  EXPECT_EQ(1u, check.result.facts.unused_names);
}

TEST(CheckDataDirectoryTest, AMissingFileIsNotChecked) {
  const Files files = SmallDatabase();
  platform::ScopedTempDir dir;
  dir.WriteFile("INDIV2.DAT", files.individuals);
  dir.WriteFile("NAME2.DAT", files.names);
  const DirectoryCheck check = CheckDataDirectory(platform::HostFileSystem(), dir.DosPath());
  EXPECT_FALSE(check.checked());
  ASSERT_EQ(1u, check.unreadable.size());
  EXPECT_EQ("Runtime error 2: opening " + dir.DosPath() + "marr2.dat (host path " + dir.path() +
                "marr2.dat): No such file or directory",
            check.unreadable[0]);
}

}  // namespace
}  // namespace paf
