#include "paf/name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paf/letters.h"
#include "platform/error.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace paf {
namespace {

using testsupport::DescribeName;
using testsupport::ZeroPadded;

// Every case runs with both ways of searching the tree.
class NameTreeTest : public ::testing::TestWithParam<NameTreeBuilder::Search> {
 protected:
  void SetUp() override {
    file_ = platform::HostFileSystem().Create(dir_.DosPath() + "name2.tmp", kNameRecordSize);
    builder_ = std::make_unique<NameTreeBuilder>(*file_, GetParam());
  }
  std::string Contents() {
    file_->Flush();
    return dir_.ReadFile("name2.tmp");
  }

  platform::ScopedTempDir dir_;
  std::unique_ptr<platform::RecordFile> file_;
  std::unique_ptr<NameTreeBuilder> builder_;
};

TEST_P(NameTreeTest, StartWritesTheProvisionalHeaderAndTheRoots) {
  EXPECT_EQ(3u, builder_->StartNameTree(true));
  std::string file = Contents();
  ASSERT_EQ(63u, file.size());
  // header: blank, byte 0x02, nine blanks, '0', nine blanks
  EXPECT_EQ(std::string(" \x02         0         "), file.substr(0, 21));
  EXPECT_EQ("0|NAME|2", DescribeName(file, 1));
  EXPECT_EQ("0|USA|0", DescribeName(file, 2));
}

TEST_P(NameTreeTest, NewTextsBecomeLeavesInTheOrderMet) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2u, next);
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("B"), next));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("A"), next));
  EXPECT_EQ(4, builder_->StoreName(ZeroPadded("C"), next));
  EXPECT_EQ(5u, next);
  std::string file = Contents();
  // B sorts before NAME, so it is the root's left child.
  EXPECT_EQ("2|NAME|0", DescribeName(file, 1));
  EXPECT_EQ("3|B|4", DescribeName(file, 2));
  EXPECT_EQ("0|A|0", DescribeName(file, 3));
  EXPECT_EQ("0|C|0", DescribeName(file, 4));
}

TEST_P(NameTreeTest, CaseIsFoldedForFindingButKeptForStoring) {
  uint32_t next = builder_->StartNameTree(true);
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("usa"), next));
  EXPECT_EQ(1, builder_->StoreName(ZeroPadded("NAME"), next));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("Smith"), next));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("SMITH"), next));
  EXPECT_EQ(4u, next);
  EXPECT_EQ("0|Smith|0", DescribeName(Contents(), 3));
}

TEST_P(NameTreeTest, LongTextsAreStoredAndFoundAsTheirFirst16Characters) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2, builder_->StoreName("District of Columbia", next));
  EXPECT_EQ(2, builder_->StoreName("District of Columbia", next));
  EXPECT_EQ(3, builder_->StoreName("ABCDEFGHIJKLMNOP.", next));  // 17th character a point
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("ABCDEFGHIJKLMNOP"), next));
  EXPECT_EQ(4u, next);
  std::string file = Contents();
  EXPECT_EQ("3|District of Colu|0", DescribeName(file, 2));  // ABCD... went left
  EXPECT_EQ('\0', file[3 * 21 + 18]);                    // byte 18 stays 0
}

TEST_P(NameTreeTest, ZeroPaddingSortsBeforeLetters) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2, builder_->StoreName(ZeroPadded("ALABAMA"), next));
  EXPECT_EQ(3, builder_->StoreName(ZeroPadded("AL"), next));
  EXPECT_EQ("3|ALABAMA|0", DescribeName(Contents(), 2));
}

TEST_P(NameTreeTest, FinishRewritesTheHeaderAndTheNumbersStopAt65535) {
  uint32_t next = builder_->StartNameTree(false);
  builder_->StoreName(ZeroPadded("B"), next);
  builder_->FinishNameTree(next);
  EXPECT_EQ(" 2         0         ", Contents().substr(0, 21));

  next = 65536;
  try {
    builder_->StoreName(ZeroPadded("ZZZ"), next);
    FAIL();
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(platform::kNameFileFull, failure.error().number);
  }
  EXPECT_EQ(3u * 21, Contents().size());  // nothing written for it
}

INSTANTIATE_TEST_SUITE_P(BothSearches, NameTreeTest,
                         ::testing::Values(NameTreeBuilder::Search::kIndex,
                                           NameTreeBuilder::Search::kWalk));

// Texts for the differential test: mixed case, duplicates in other cases,
// 17th characters that are not 0, texts longer than 17, codes above 127.
std::vector<PlaceText> MixedTexts(uint32_t seed, std::size_t count) {
  const std::string alphabet = "abcAB Cz.\x81\xE9";
  std::vector<PlaceText> texts;
  uint32_t state = seed;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = 1 + next() % 20;
    PlaceText text;
    for (std::size_t j = 0; j < length; ++j) text.push_back(alphabet[next() % alphabet.size()]);
    if (text.size() < 17 && next() % 4 != 0) text.resize(17, '\0');
    texts.push_back(text);
    if (next() % 5 == 0) {  // the same text again in other letters' case
      FoldLetters(text);
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(NameTreeDifferentialTest, IndexAndWalkWriteTheSameNameFile) {
  std::vector<PlaceText> random = MixedTexts(7, 1000);
  std::vector<PlaceText> sorted = random;
  std::sort(sorted.begin(), sorted.end(), [](const PlaceText& a, const PlaceText& b) {
    return CompareNames(StoredKey(a), StoredKey(b)) < 0;
  });
  std::vector<PlaceText> reversed(sorted.rbegin(), sorted.rend());
  for (const auto* texts : {&random, &sorted, &reversed}) {
    for (bool usa : {false, true}) {
      std::string contents[2];
      std::vector<NamePointer> pointers[2];
      for (int i = 0; i < 2; ++i) {
        platform::ScopedTempDir dir;
        auto file = platform::HostFileSystem().Create(dir.DosPath() + "name2.tmp", 21);
        NameTreeBuilder builder(
            *file, i == 0 ? NameTreeBuilder::Search::kIndex : NameTreeBuilder::Search::kWalk);
        uint32_t next = builder.StartNameTree(usa);
        for (const PlaceText& text : *texts) pointers[i].push_back(builder.StoreName(text, next));
        builder.FinishNameTree(next);
        file->Close();
        contents[i] = dir.ReadFile("name2.tmp");
      }
      EXPECT_EQ(pointers[0], pointers[1]);
      EXPECT_TRUE(contents[0] == contents[1]) << (texts == &random   ? "random"
                                                  : texts == &sorted ? "sorted"
                                                                     : "reversed");
      EXPECT_GT(contents[0].size(), 21u * 500);
    }
  }
}

}  // namespace
}  // namespace paf
