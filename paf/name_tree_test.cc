#include "paf/name_tree.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/testing.h"

namespace paf {
namespace {

PlaceText Padded(const std::string& text) {
  PlaceText padded = text;
  if (padded.size() < 17) padded.resize(17, '\0');
  return padded;
}

// Record n of a name file as text: "left|text area|right".
std::string Describe(const std::string& file, uint32_t n) {
  const uint8_t* r = reinterpret_cast<const uint8_t*>(file.data()) + n * 21;
  std::string area(reinterpret_cast<const char*>(r) + 2, 17);
  area.erase(area.find_last_not_of('\0') + 1);
  return std::to_string(r[0] | r[1] << 8) + "|" + area + "|" + std::to_string(r[19] | r[20] << 8);
}

class NameTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = platform::HostFileSystem().Create(dir_.DosPath() + "name2.tmp", kNameRecordSize);
    builder_ = std::make_unique<NameTreeBuilder>(*file_);
  }
  std::string Contents() { return dir_.ReadFile("name2.tmp"); }

  platform::ScopedTempDir dir_;
  std::unique_ptr<platform::RecordFile> file_;
  std::unique_ptr<NameTreeBuilder> builder_;
};

TEST_F(NameTreeTest, StartWritesTheProvisionalHeaderAndTheRoots) {
  EXPECT_EQ(3u, builder_->StartNameTree(true));
  std::string file = Contents();
  ASSERT_EQ(63u, file.size());
  // header: blank, byte 0x02, nine blanks, '0', nine blanks
  EXPECT_EQ(std::string(" \x02         0         "), file.substr(0, 21));
  EXPECT_EQ("0|NAME|2", Describe(file, 1));
  EXPECT_EQ("0|USA|0", Describe(file, 2));
}

TEST_F(NameTreeTest, NewTextsBecomeLeavesInTheOrderMet) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2u, next);
  EXPECT_EQ(2, builder_->StoreName(Padded("B"), next));
  EXPECT_EQ(3, builder_->StoreName(Padded("A"), next));
  EXPECT_EQ(4, builder_->StoreName(Padded("C"), next));
  EXPECT_EQ(5u, next);
  std::string file = Contents();
  // B sorts before NAME, so it is the root's left child.
  EXPECT_EQ("2|NAME|0", Describe(file, 1));
  EXPECT_EQ("3|B|4", Describe(file, 2));
  EXPECT_EQ("0|A|0", Describe(file, 3));
  EXPECT_EQ("0|C|0", Describe(file, 4));
}

TEST_F(NameTreeTest, CaseIsFoldedForFindingButKeptForStoring) {
  uint32_t next = builder_->StartNameTree(true);
  EXPECT_EQ(2, builder_->StoreName(Padded("usa"), next));
  EXPECT_EQ(1, builder_->StoreName(Padded("NAME"), next));
  EXPECT_EQ(3, builder_->StoreName(Padded("Smith"), next));
  EXPECT_EQ(3, builder_->StoreName(Padded("SMITH"), next));
  EXPECT_EQ(4u, next);
  EXPECT_EQ("0|Smith|0", Describe(Contents(), 3));
}

TEST_F(NameTreeTest, LongTextsAreStoredAndFoundAsTheirFirst16Characters) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2, builder_->StoreName("District of Columbia", next));
  EXPECT_EQ(2, builder_->StoreName("District of Columbia", next));
  EXPECT_EQ(3, builder_->StoreName("ABCDEFGHIJKLMNOP.", next));  // 17th character a point
  EXPECT_EQ(3, builder_->StoreName(Padded("ABCDEFGHIJKLMNOP"), next));
  EXPECT_EQ(4u, next);
  std::string file = Contents();
  EXPECT_EQ("3|District of Colu|0", Describe(file, 2));  // ABCD... went left
  EXPECT_EQ('\0', file[3 * 21 + 18]);  // byte 18 stays 0
}

TEST_F(NameTreeTest, ZeroPaddingSortsBeforeLetters) {
  uint32_t next = builder_->StartNameTree(false);
  EXPECT_EQ(2, builder_->StoreName(Padded("ALABAMA"), next));
  EXPECT_EQ(3, builder_->StoreName(Padded("AL"), next));
  EXPECT_EQ("3|ALABAMA|0", Describe(Contents(), 2));
}

TEST_F(NameTreeTest, FinishRewritesTheHeaderAndTheNumbersStopAt65535) {
  uint32_t next = builder_->StartNameTree(false);
  builder_->StoreName(Padded("B"), next);
  builder_->FinishNameTree(next);
  EXPECT_EQ(" 2         0         ", Contents().substr(0, 21));

  next = 65536;
  try {
    builder_->StoreName(Padded("ZZZ"), next);
    FAIL();
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(platform::kNameFileFull, failure.error().number);
  }
  EXPECT_EQ(3u * 21, Contents().size());  // nothing written for it
}

}  // namespace
}  // namespace paf
