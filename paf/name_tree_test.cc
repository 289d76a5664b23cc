/*
 * Tests the name tree builder in two ways. The fixture's tests store a few chosen texts and check
 * the record numbers, the links and the header of the file written. The differential tests draw
 * repeatable sequences of texts from a seeded source, run them through the builder and through a
 * reference tree, and require the same pointers, the same failure and the same bytes. In both, the
 * texts are stored first and the file is written last, since the links are not set before that.
 */
#include "paf/name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "paf/letters.h"
#include "platform/error.h"
#include "platform/memory_files.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "testsupport/reference_rebuild.h"

namespace paf {
namespace {

using testsupport::DescribeName;
using testsupport::ZeroPadded;

// Start comes first in a test, as builder_ is null until then, and Finished comes after the last
// StoreName.
class NameTreeTest : public ::testing::Test {
 protected:
  // Starts the tree, with the USA record or without.
  void Start(bool usa_record) {
    file_ = platform::HostFileSystem().Create(dir_.DosPath() + "name2.tmp", kNameRecordSize);
    builder_ = std::make_unique<NameTreeBuilder>(*file_, usa_record);
  }
  // The file once the tree is written.
  std::string Finished() {
    builder_->WriteNameTree();
    // The file is read back by its name and not through file_, so whatever file_ still holds must
    // go out first.
    file_->Flush();
    return dir_.ReadFile("name2.tmp");
  }

  // The order matters: members are destroyed last to first, so the builder goes before the file it
  // refers to, and the file before its directory.
  platform::ScopedTempDir dir_;
  std::unique_ptr<platform::RecordFile> file_;
  std::unique_ptr<NameTreeBuilder> builder_;
};

TEST_F(NameTreeTest, TheRootsComeFirstAndTheHeaderCountsTheRecords) {
  Start(true);
  EXPECT_EQ(3u, builder_->next_free());
  std::string file = Finished();
  // Three records of 21 bytes: the header, NAME and USA. The header's count is the highest record
  // number, next_free() - 1 = 2.
  ASSERT_EQ(63u, file.size());
  EXPECT_EQ(" 2         0         ", file.substr(0, 21));
  EXPECT_EQ("0|NAME|2", DescribeName(file, 1));
  EXPECT_EQ("0|USA|0", DescribeName(file, 2));
}

TEST_F(NameTreeTest, NewTextsBecomeLeavesInTheOrderMet) {
  Start(false);
  EXPECT_EQ(2u, builder_->next_free());
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("B")));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("A")));
  EXPECT_EQ(4, builder_->StoreName(ZeroPadded("C")));
  EXPECT_EQ(5u, builder_->next_free());
  std::string file = Finished();
  // B sorts before NAME, so it is the root's left child.
  EXPECT_EQ("2|NAME|0", DescribeName(file, 1));
  // In text order the numbers run A 3, B 2, C 4, NAME 1. B pops 3 from LinkRecords' stack and
  // takes it as its left child, C becomes B's right child, and NAME pops 4, then 2, and keeps 2 as
  // its left.
  EXPECT_EQ("3|B|4", DescribeName(file, 2));
  EXPECT_EQ("0|A|0", DescribeName(file, 3));
  EXPECT_EQ("0|C|0", DescribeName(file, 4));
}

TEST_F(NameTreeTest, CaseIsFoldedForFindingButKeptForStoring) {
  Start(true);
  // The search compares folded texts, so this finds record 2 and adds nothing. A new record takes
  // its bytes unfolded, which is why the first spelling, Smith, is the one that stays.
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("usa")));
  EXPECT_EQ(1, builder_->StoreName(ZeroPadded("NAME")));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("Smith")));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("SMITH")));
  EXPECT_EQ(4u, builder_->next_free());
  EXPECT_EQ(ZeroPadded("Smith"), builder_->StoredText(3));
  EXPECT_EQ("", builder_->StoredText(0));
  EXPECT_EQ("0|Smith|0", DescribeName(Finished(), 3));
}

TEST_F(NameTreeTest, OnlyTheLettersAToZHaveCapitals) {
  Start(false);
  std::vector<NamePointer> by_byte(256);
  for (int c = 1; c < 256; ++c) {
    // The byte stands 1st and 10th, so that folding is tried in both eight-byte words of
    // FoldedText.
    const std::string text = static_cast<char>(c) + std::string(8, 'x') + static_cast<char>(c);
    by_byte[c] = builder_->StoreName(ZeroPadded(text));
  }
  for (int c = 1; c < 256; ++c) {
    const int capital = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    EXPECT_EQ(by_byte[capital], by_byte[c]) << c;
  }
  // Records 0 and 1 are there from the start; of the 255 texts, the 26 with small letters find the
  // records of their capitals: 2 + 229 = 231.
  EXPECT_EQ(2u + 255 - 26, builder_->next_free());
}

TEST_F(NameTreeTest, LongTextsAreStoredAndFoundAsTheirFirst16Characters) {
  Start(false);
  EXPECT_EQ(2, builder_->StoreName("District of Columbia"));
  EXPECT_EQ(2, builder_->StoreName("District of Columbia"));
  EXPECT_EQ(3, builder_->StoreName("ABCDEFGHIJKLMNOP."));  // 17th character a point
  // StoredKey cuts after 16 characters, so the point above was dropped and both texts have one
  // key.
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("ABCDEFGHIJKLMNOP")));
  EXPECT_EQ(4u, builder_->next_free());
  EXPECT_EQ(ZeroPadded("ABCDEFGHIJKLMNOP"), builder_->StoredText(3));
  std::string file = Finished();
  EXPECT_EQ("3|District of Colu|0", DescribeName(file, 2));  // ABCD... went left
  EXPECT_EQ('\0', file[3 * 21 + 18]);                        // byte 18 stays 0
}

TEST_F(NameTreeTest, ZeroPaddingSortsBeforeLetters) {
  Start(false);
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("ALABAMA")));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("AL")));
  // The third byte decides: the 0 that pads AL is below the A in ALABAMA, so record 3 hangs on the
  // left.
  EXPECT_EQ("3|ALABAMA|0", DescribeName(Finished(), 2));
}

TEST_F(NameTreeTest, TheNumbersStopAt65535AndTheTextThatFailsIsNotStored) {
  Start(false);
  // B takes record 2, so that in the loop below each text T followed by n gets record n.
  builder_->StoreName(ZeroPadded("B"));
  // Appended, not "T" + ...: g++ 12 warns of an overlap that is not there.
  for (int n = 3; n <= 65535; ++n)
    builder_->StoreName(ZeroPadded(std::string(1, 'T') += std::to_string(n)));
  ASSERT_EQ(65536u, builder_->next_free());
  try {
    builder_->StoreName(ZeroPadded("ZZZ"));
    FAIL();
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(platform::kNameFileFull, failure.error().number);
    // The failure carries next_free(), the first number that does not fit.
    EXPECT_EQ(65536, failure.error().record);
  }
  EXPECT_EQ(65536u, builder_->next_free());
  // StoreName searches before it checks the limit, so a full tree still answers for texts it
  // holds.
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("B")));  // a text held is still found
  std::string file = Finished();
  EXPECT_EQ(" 65535     0         ", file.substr(0, 21));
  EXPECT_EQ(65536u * 21, file.size());
}

// Texts for the differential test: mixed case, duplicates in other cases,
// 17th characters that are not 0, texts longer than 17, codes above 127,
// and runs met in sorted and in reverse order.
class TextSource {
 public:
  explicit TextSource(uint32_t seed) : state_(seed) {}

  // The state wraps at 32 bits, so a seed gives the same sequence on each run. `below` must not be
  // 0; the draw has 15 bits, so results stay under 32768 even when `below` is larger.
  uint32_t Next(uint32_t below) {
    state_ = state_ * 1103515245u + 12345u;
    return ((state_ >> 16) & 0x7FFF) % below;
  }

  PlaceText Text() {
    // The characters @, [, ` and { lie just outside the ranges A to Z and a to z, where a wrong
    // bound in the folding would show.
    const std::string alphabet = "abcAB Cz.\x81\xE9@Z[`{\x7F\x80\xC1\xE1\xFA\xFF";
    std::size_t length = 1 + Next(20);
    PlaceText text;
    for (std::size_t j = 0; j < length; ++j) text.push_back(alphabet[Next(alphabet.size())]);
    // Padded or left short, a text gets the same key, as StoredKey fills up with zeros.
    if (text.size() < 17 && Next(4) != 0) text.resize(17, '\0');
    return text;
  }

  // Whole runs are added, so the result may be longer than `count`.
  std::vector<PlaceText> Texts(std::size_t count) {
    std::vector<PlaceText> texts;
    while (texts.size() < count) {
      std::vector<PlaceText> run(1 + Next(200));
      for (PlaceText& text : run) text = Text();
      switch (Next(4)) {
        case 0:
          std::sort(run.begin(), run.end(), Before);
          break;
        case 1:
          // Sorting through reverse iterators leaves the run in descending order.
          std::sort(run.rbegin(), run.rend(), Before);
          break;
        default:
          break;
      }
      for (PlaceText& text : run) {
        texts.push_back(text);
        if (Next(5) == 0) {  // the same text again in other letters' case
          FoldLetters(text);
          texts.push_back(text);
        }
        if (Next(10) == 0) texts.push_back(texts[Next(texts.size())]);  // one met before
      }
    }
    return texts;
  }

 private:
  // Orders by the stored key, as the tree does: texts that differ in case alone, or after the 16th
  // character, count as equal.
  static bool Before(const PlaceText& a, const PlaceText& b) {
    return CompareNames(StoredKey(a), StoredKey(b)) < 0;
  }
  uint32_t state_;
};

// What a tree made of a sequence of texts: the record of each text, the
// failure that stopped it, and the finished file.
struct Built {
  // After a failure this holds the pointers of the texts before the failing one, so its length
  // tells where the tree stopped.
  std::vector<NamePointer> pointers;
  std::optional<platform::RunError> failure;
  std::vector<uint8_t> file;
};

template <typename Tree>
Built Build(const std::vector<PlaceText>& texts, bool usa) {
  platform::MemoryRecordFile file("C:\\PAF\\name2.tmp", kNameRecordSize);
  Tree tree(file, usa);
  Built built;
  try {
    for (const PlaceText& text : texts) built.pointers.push_back(tree.StoreName(text));
  } catch (const platform::Failure& failure) {
    built.failure = failure.error();
    // The tree is not written after a failure, and `file` stays empty.
    return built;
  }
  if constexpr (std::is_same_v<Tree, NameTreeBuilder>) {
    // Each record gives back its text as the finished file holds it.
    std::vector<PlaceText> stored;
    // Taken before the file is written, then compared with what NameFile reads from it.
    for (const NamePointer pointer : built.pointers) stored.push_back(tree.StoredText(pointer));
    tree.WriteNameTree();
    NameFile finished(file);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(finished.ReadPlaceText(built.pointers[i]), stored[i]);
    }
  } else {
    tree.Finish();
  }
  built.file = file.bytes();
  return built;
}

// What the tree made of `texts`, after checking that the walk from the root
// made the same.
Built ExpectSameBuild(const std::vector<PlaceText>& texts, bool usa, const std::string& label) {
  const Built tree = Build<NameTreeBuilder>(texts, usa);
  const Built walk = Build<testsupport::ReferenceNameTree>(texts, usa);
  // Equal vectors also have equal lengths, so both trees stopped at the same text.
  EXPECT_EQ(walk.pointers, tree.pointers) << label;
  EXPECT_TRUE(walk.file == tree.file) << label;
  EXPECT_EQ(walk.failure.has_value(), tree.failure.has_value()) << label;
  if (walk.failure && tree.failure) {
    EXPECT_EQ(platform::RunErrorReport(*walk.failure), platform::RunErrorReport(*tree.failure));
    EXPECT_EQ(walk.failure->record, tree.failure->record);
  }
  return tree;
}

TEST(NameTreeDifferentialTest, TheTreeIsTheOneAWalkFromTheRootBuilds) {
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    TextSource source(seed);
    const std::vector<PlaceText> texts = source.Texts(1 + source.Next(3000));
    ExpectSameBuild(texts, seed % 2 == 0, "seed " + std::to_string(seed));
  }
}

TEST(NameTreeDifferentialTest, TextsThatAgreeInTheirFirstBytes) {
  // Many texts that differ only from their 6th, 7th or 8th byte on.
  const std::vector<PlaceText> starts = {"Spring", "SPRINGF", "spring\xE9", "Abcdefg", "A"};
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    TextSource source(seed);
    std::vector<PlaceText> texts = source.Texts(1 + source.Next(3000));
    for (PlaceText& text : texts) {
      // Three texts in four, on average, get a start. The cut at 20 still leaves texts beyond the
      // 16 characters stored.
      if (source.Next(4) != 0) text = (starts[source.Next(starts.size())] + text).substr(0, 20);
    }
    ExpectSameBuild(texts, seed % 2 == 0, "seed " + std::to_string(seed));
  }
}

TEST(NameTreeDifferentialTest, WholeRunsInOrderAndAgainstIt) {
  std::vector<PlaceText> sorted = TextSource(7).Texts(1000);
  std::sort(sorted.begin(), sorted.end(), [](const PlaceText& a, const PlaceText& b) {
    return CompareNames(StoredKey(a), StoredKey(b)) < 0;
  });
  const std::vector<PlaceText> reversed(sorted.rbegin(), sorted.rend());
  for (bool usa : {false, true}) {
    // Numbers that rise with the texts make LinkRecords' stack grow, until NAME, record 1, pops
    // all before it; in the reversed run they fall, and a text pops the one before it.
    ExpectSameBuild(sorted, usa, "sorted");
    ExpectSameBuild(reversed, usa, "reversed");
  }
}

TEST(NameTreeDifferentialTest, BothFailAtTheSameTextWhenTheNumbersRunOut) {
  // Distinct texts, more than the numbers can hold.
  std::vector<PlaceText> texts;
  TextSource source(11);
  for (uint32_t n = 0; n < 66000; ++n) {
    // 7919 shares no factor with 100000, so the 66000 values of n give different texts, and the
    // largest product, 522646081, fits in 32 bits.
    PlaceText text = ZeroPadded(std::to_string(n * 7919u % 100000u));
    texts.push_back(text);
    if (source.Next(8) == 0) texts.push_back(texts[source.Next(texts.size())]);
  }
  for (bool usa : {false, true}) {
    const Built built = ExpectSameBuild(texts, usa, usa ? "full, USA" : "full");
    // At most 65534 new texts fit beside NAME, so 66000 must fail; the last number, 65535, is
    // still given out first.
    ASSERT_TRUE(built.failure.has_value());
    EXPECT_EQ(platform::kNameFileFull, built.failure->number);
    EXPECT_EQ(kMaxNameRecord, *std::max_element(built.pointers.begin(), built.pointers.end()));
  }
}

}  // namespace
}  // namespace paf
