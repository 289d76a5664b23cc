/*
 * Checks the demo and large database builders mostly through the bytes they would write. The
 * helpers read name pointers and tree links straight from the file strings, and paf::CheckDatabase
 * judges the same bytes. The demo tests pin the committed files and their contents. The large
 * tests use small sizes, where the expected counts follow from the options by hand, and cover both
 * text orders, repeatability and refused options.
 */
#include "tools/paf_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <stdexcept>

#include "paf/check.h"
#include "paf/coding.h"
#include "paf/record_walk.h"
#include "platform/testing.h"

namespace tools {
namespace {

// Without PAF_SOURCE_DIR the demo files are looked up from the working directory, so the test then
// has to run in the source root.
std::string SourceDir() {
  const char* dir = std::getenv("PAF_SOURCE_DIR");
  return dir ? dir : ".";
}

// Points into `file` without a bounds check: n must be below file.size() / size, and the string
// must outlive the pointer.
const uint8_t* RecordAt(const std::string& file, std::size_t size, uint32_t n) {
  return reinterpret_cast<const uint8_t*>(file.data()) + n * size;
}

uint16_t Link(const std::string& names, uint32_t n, std::size_t offset) {
  return paf::DecodeFixed16(RecordAt(names, paf::kNameRecordSize, n) + offset);
}

// The pointers of the live records in the order a rebuild meets them.
std::vector<paf::NamePointer> PointersInWalkOrder(const std::string& individuals,
                                                  const std::string& marriages) {
  // Repeats stay in the list, since several slots can share one text; a caller that wants distinct
  // texts builds a set.
  std::vector<paf::NamePointer> pointers;
  for (paf::RecordKind kind : {paf::kIndividual, paf::kMarriage}) {
    const std::string& file = kind == paf::kIndividual ? individuals : marriages;
    paf::ForEachRecord(file, kind, [&](uint32_t, const uint8_t* record) {
      // Deleted records are passed over, so a text that only they point to counts as unused.
      if (paf::IsDeletedRecord(kind, record)) return;
      for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
        paf::NamePointer p = paf::GetSlotPointer(kind, record, slot).pointer;
        // Pointer 0 is an empty slot: name record 0 is the header and holds no text.
        if (p != 0) pointers.push_back(p);
      }
    });
  }
  return pointers;
}

// The name records 2 and on that no live record points to: what a rebuild
// drops.
std::vector<uint32_t> UnusedNameRecords(const testsupport::Database& files) {
  const std::vector<paf::NamePointer> pointers =
      PointersInWalkOrder(files.individuals, files.marriages);
  const std::set<uint32_t> used(pointers.begin(), pointers.end());
  std::vector<uint32_t> unused;
  for (uint32_t n = 2; n < files.names.size() / paf::kNameRecordSize; ++n) {
    if (!used.count(n)) unused.push_back(n);
  }
  return unused;
}

paf::CheckResult Check(const testsupport::Database& files) {
  return paf::CheckDatabase({files.individuals, files.marriages, files.names});
}

TEST(DemoDatabaseTest, RegeneratesTheCommittedFilesByteForByte) {
  platform::ScopedTempDir dir;
  MakeDemoDatabase().Files().WriteTo(dir);
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}) {
    const std::string committed = platform::ReadHostFile(SourceDir() + "/demo/" + name);
    ASSERT_FALSE(committed.empty()) << name << " is missing from demo/";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary strings, as
    // EXPECT_EQ would.
    EXPECT_TRUE(dir.ReadFile(name) == committed)
        << name << " differs from demo/" << name << ": run pafgen demo demo";
  }
}

TEST(DemoDatabaseTest, NameFileIsOneTreeOfBlankPaddedTexts) {
  const testsupport::Database files = MakeDemoDatabase().Files();
  const std::string& names = files.names;
  const paf::CheckResult check = Check(files);
  ASSERT_TRUE(check.sound()) << paf::DescribeProblem(check.problems.front());
  const auto records = static_cast<uint32_t>(check.facts.name_records);

  // The header is made from the record count alone, so it can be built anew and compared with the
  // start of the file.
  paf::NameRecord header = paf::NameFileHeader(records);
  EXPECT_EQ(std::string(header.begin(), header.end()), names.substr(0, paf::kNameRecordSize));
  EXPECT_EQ("NAME" + std::string(12, ' '),
            paf::VisiblePlaceTextOf(testsupport::NameRecordAt(names, 1)));

  // Set once a text fills the whole field, the edge case with no padding blank left.
  bool sixteen = false;
  std::set<paf::NameKey, NameKeyLess> rebuilt;  // the texts as a new tree compares them
  for (uint32_t n = 1; n < records; ++n) {
    paf::NameRecord record = testsupport::NameRecordAt(names, n);
    EXPECT_EQ(0, record[paf::kTextEndOffset]) << "record " << n;
    std::string visible = paf::VisiblePlaceTextOf(record);
    ASSERT_EQ(16u, visible.size()) << "record " << n << " is not blank-padded";
    // One past the last character that is not a blank: 4 for "NAME". For a blank text
    // find_last_not_of gives npos, and adding 1 wraps it to 0, which the next check catches.
    std::size_t end = visible.find_last_not_of(' ') + 1;
    EXPECT_NE(0u, end) << "record " << n << " is blank";
    sixteen |= end == 16;
    EXPECT_TRUE(rebuilt.insert(paf::StoredKey(paf::PlaceTextOf(record))).second)
        << "record " << n << " would merge with another in a rebuild";
  }
  EXPECT_TRUE(sixteen) << "no text of exactly 16 characters";
}

TEST(DemoDatabaseTest, DeletedRecordsAndOrphansLeaveTextsForARebuildToDrop) {
  const PafDatabase db = MakeDemoDatabase();
  const testsupport::Database files = db.Files();
  const std::string& individuals = files.individuals;
  const std::string& marriages = files.marriages;
  const std::string& names = files.names;
  // Record 0 is counted, so these are 50 individuals and 22 marriages.
  EXPECT_EQ(51u, db.individual_records());
  EXPECT_EQ(23u, db.marriage_records());

  std::vector<std::string> dropped;
  for (uint32_t n : UnusedNameRecords(files)) {
    std::string text = paf::VisiblePlaceTextOf(testsupport::NameRecordAt(names, n));
    dropped.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  // Orphans, then the texts of deleted individuals 38 and 44 and of deleted
  // marriage 17, in record-number order.
  const std::vector<std::string> expected = {
      "Millar",     "Fontenott",    "Olson",      "Clevland", "Smyth",        "Jonathan",
      "Hartford",   "Hartford Co.", "Conn.",      "Bavaria",  "Hollis",       "Prudence",
      "Sprngfield", "Reno",         "Washoe Co.", "Nev.",     "Jean Baptiste"};
  // Multisets ignore the order of the texts but still notice one that turns up twice.
  std::multiset<std::string> want(expected.begin(), expected.end());
  std::multiset<std::string> got(dropped.begin(), dropped.end());
  EXPECT_EQ(want, got);

  // Record 0 is PAF's and not empty; the marks are where a reader looks.
  EXPECT_EQ("PAF DEMO INDIV2", individuals.substr(0, 15));
  EXPECT_EQ("PAF DEMO MARR2", marriages.substr(0, 14));
  EXPECT_TRUE(paf::IsDeletedRecord(paf::kIndividual, db.individual(38).data()));
  EXPECT_FALSE(paf::IsDeletedRecord(paf::kIndividual, db.individual(39).data()));
  // Near misses that must not read as deleted: a small d at the offset of the mark here, and a
  // capital D at byte 18 of marriage 18 below.
  EXPECT_EQ('d', db.individual(39)[paf::kIndividualDeletedOffset]);
  EXPECT_TRUE(paf::IsDeletedRecord(paf::kMarriage, db.marriage(17).data()));
  EXPECT_FALSE(paf::IsDeletedRecord(paf::kMarriage, db.marriage(18).data()));
  EXPECT_EQ('D', db.marriage(18)[18]);
}

struct LargeCase {
  TextOrder order;
  uint64_t seed;
};

class LargeDatabaseTest : public ::testing::TestWithParam<LargeCase> {
 protected:
  // `used` stays unset, so live records use 70% of the 800 names, which is 560.
  static LargeOptions Small(const LargeCase& c) {
    LargeOptions options;
    options.individuals = 500;
    options.marriages = 200;
    options.names = 800;
    options.seed = c.seed;
    options.order = c.order;
    return options;
  }
};

TEST_P(LargeDatabaseTest, TextsInUseAreMetInRecordOrderInAValidTree) {
  const PafDatabase db = MakeLargeDatabase(Small(GetParam()));
  const testsupport::Database files = db.Files();
  const std::string& individuals = files.individuals;
  const std::string& marriages = files.marriages;
  const std::string& names = files.names;
  EXPECT_EQ(501u, db.individual_records());
  EXPECT_EQ(201u, db.marriage_records());
  EXPECT_EQ(801u, db.name_records());

  const paf::CheckResult check = Check(files);
  ASSERT_TRUE(check.sound()) << paf::DescribeProblem(check.problems.front());

  // Every text in use is first met after every text of a lower number.
  uint32_t last_new = 1;
  std::set<paf::NamePointer> met;
  for (paf::NamePointer p : PointersInWalkOrder(individuals, marriages)) {
    ASSERT_LE(p, 800);
    // Only first meetings are checked; a repeat may point back to a lower number. First meetings
    // of 2, 5, 9 pass, while 2, 9, 5 fail at 5. Starting from 1 also means that no live record may
    // use "NAME" itself.
    if (met.insert(p).second) {
      EXPECT_GT(p, last_new) << "text " << p << " first met after text " << last_new;
      last_new = p;
    }
  }
  EXPECT_EQ(560u, met.size());  // 70% of the name records
  // "NAME" is neither used nor counted as unused, which leaves 800 - 1 - 560 = 239.
  EXPECT_EQ(800u - 1 - 560, check.facts.unused_names);

  uint32_t deleted = 0;
  for (uint32_t n = 1; n < db.individual_records(); ++n) {
    deleted += paf::IsDeletedRecord(paf::kIndividual, db.individual(n).data());
  }
  // About 2% of 500 is 10; the bounds are wide because the number varies with the seed.
  EXPECT_GE(deleted, 2u);
  EXPECT_LE(deleted, 25u);

  // The same seed must give the same names, and the next seed other individuals, or the seed would
  // have no effect.
  EXPECT_EQ(names, MakeLargeDatabase(Small(GetParam())).Files().names) << "not deterministic";
  LargeOptions other = Small(GetParam());
  ++other.seed;
  EXPECT_NE(individuals, MakeLargeDatabase(other).Files().individuals);
}

TEST(LargeSortedDatabaseTest, TextsMakeARightChainOnEachSideOfTheRoot) {
  LargeOptions options;
  options.individuals = 500;
  options.marriages = 200;
  options.names = 800;
  options.order = TextOrder::kSorted;
  const testsupport::Database files = MakeLargeDatabase(options).Files();
  const std::string& names = files.names;
  // Records 2 on ascend: those below "NAME" chain from its left link, the
  // others from its right link, and each chain ends in one right link of 0.
  const paf::NameKey root = paf::RecordKey(testsupport::NameRecordAt(names, 1));
  uint32_t below_root = 0, chain_ends = 0;
  for (uint32_t n = 2; n <= 800; ++n) {
    below_root += paf::CompareNames(paf::RecordKey(testsupport::NameRecordAt(names, n)), root) < 0;
    EXPECT_EQ(0, Link(names, n, paf::kLeftLinkOffset)) << "record " << n;
    uint16_t right = Link(names, n, paf::kRightLinkOffset);
    if (right == 0) {
      ++chain_ends;
    } else {
      EXPECT_EQ(n + 1, right) << "record " << n;
    }
  }
  // With texts on both sides of "NAME" there are two chains and two ends; with all 799 on one side
  // there is one.
  EXPECT_EQ(below_root == 0 || below_root == 799 ? 1u : 2u, chain_ends);
  // Record 2 is the smallest text, so it heads the left chain whenever there is one.
  EXPECT_EQ(below_root == 0 ? 0 : 2, Link(names, 1, paf::kLeftLinkOffset));
  const paf::CheckResult check = Check(files);
  EXPECT_TRUE(check.sound());
  // The root plus the longer chain: 300 texts below would leave 499 above, a depth of 500.
  EXPECT_EQ(1 + std::max(below_root, 799 - below_root), check.facts.tree_depth);
}

// The name suffixes come out as Random1, Sorted1 and Random99; gtest needs them to be unique.
INSTANTIATE_TEST_SUITE_P(Profiles, LargeDatabaseTest,
                         ::testing::Values(LargeCase{TextOrder::kRandom, 1},
                                           LargeCase{TextOrder::kSorted, 1},
                                           LargeCase{TextOrder::kRandom, 99}),
                         [](const auto& info) {
                           return std::string(info.param.order == TextOrder::kSorted ? "Sorted"
                                                                                     : "Random") +
                                  std::to_string(info.param.seed);
                         });

TEST(LargeDatabaseOptionsTest, RefusesWhatCannotBeMet) {
  LargeOptions too_many_used;
  too_many_used.individuals = 500;
  too_many_used.names = 100;
  too_many_used.used = 100;  // records 2 to 100 are only 99 texts
  LargeOptions too_few_records;
  // Three individuals have 3 * 24 = 72 name slots, far fewer than the 1400 texts that 70% of 2000
  // asks for.
  too_few_records.individuals = 3;
  too_few_records.marriages = 0;
  too_few_records.names = 2000;
  for (const LargeOptions& options : {too_many_used, too_few_records}) {
    EXPECT_THROW(MakeLargeDatabase(options), std::invalid_argument);
  }
}

}  // namespace
}  // namespace tools
