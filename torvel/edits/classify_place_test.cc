#include "torvel/edits/classify_place.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "paf/coding.h"
#include "paf/letters.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"

namespace edits {
namespace {

using testsupport::Shown;
using testsupport::ZeroPadded;

struct Case {
  paf::PlaceText text;
  char mode_c;
  char mode_blank;
};

void ExpectAnswers(const Case& c) {
  EXPECT_EQ(c.mode_c, ClassifyPlaceText(c.text, 'C')) << Shown(c.text);
  EXPECT_EQ(c.mode_blank, ClassifyPlaceText(c.text, ' ')) << Shown(c.text);
}

TEST(ClassifyPlaceTextTest, ResultsTable) {
  const Case cases[] = {
      // Found in the state search texts.
      {ZeroPadded("Iowa"), 'S', 'S'},
      {ZeroPadded("IA"), 'S', 'S'},
      {ZeroPadded("Ia."), 'S', 'S'},
      {ZeroPadded("N.Y."), 'S', 'S'},
      {ZeroPadded("New York"), 'S', 'S'},
      // Louisiana is a parish only when the county term is asked for.
      {ZeroPadded("Louisiana"), 'P', 'S'},
      {ZeroPadded("LA"), 'P', 'S'},
      {ZeroPadded("LA."), 'S', 'S'},
      // Territories without counties.
      {ZeroPadded("Alaska"), 'N', 'S'},
      {ZeroPadded("AK"), 'N', 'S'},
      {ZeroPadded("Guam"), 'N', 'S'},
      {ZeroPadded("GU"), 'N', 'S'},
      {ZeroPadded("PR"), 'N', 'S'},
      {ZeroPadded("VI"), 'N', 'S'},
      {ZeroPadded("DC"), 'N', 'S'},
      {ZeroPadded("Puerto Rico"), 'N', 'S'},
      {ZeroPadded("P.R."), 'S', 'S'},
      {ZeroPadded("V.I."), 'S', 'S'},
      {ZeroPadded("D.C."), 'S', 'S'},
      {ZeroPadded("DC."), 'S', 'S'},
      {ZeroPadded("C.Z."), 'S', 'S'},
      // Exclusions.
      {ZeroPadded("York"), 'N', 'N'},
      {ZeroPadded("Jersey"), 'N', 'N'},
      {ZeroPadded("Mexico"), 'N', 'N'},
      {ZeroPadded("ON"), 'N', 'N'},
      {ZeroPadded("AB"), 'N', 'N'},
      {ZeroPadded("NS"), 'N', 'N'},
      {ZeroPadded("Alberta"), 'N', 'N'},
      {ZeroPadded("Hampshire"), 'S', 'S'},
      {ZeroPadded("Kent"), 'S', 'S'},
      // Not found.
      {ZeroPadded("England"), 'N', 'N'},
      {ZeroPadded("USA"), 'N', 'N'},
      {ZeroPadded("Iowa USA"), 'N', 'N'},
  };
  for (const Case& c : cases) ExpectAnswers(c);
}

TEST(ClassifyPlaceTextTest, SearchIsForARunOfCapitalsWithinOneGroup) {
  const Case cases[] = {
      {ZeroPadded("iowa"), 'S', 'S'},
      {ZeroPadded("IOWA"), 'S', 'S'},
      {ZeroPadded("E"), 'S', 'S'},
      {ZeroPadded("X"), 'S', 'S'},
      {ZeroPadded("ALA"), 'S', 'S'},
      {ZeroPadded("KENT"), 'S', 'S'},
      {ZeroPadded("louisiana"), 'P', 'S'},
      {ZeroPadded("york"), 'N', 'N'},
      // Across the join of two pieces of one group, not across two groups.
      {ZeroPadded("GEORGIAHAWAII"), 'S', 'S'},
      {ZeroPadded("DC.ME."), 'S', 'S'},
      {ZeroPadded("ARIZONA ARKANSAS"), 'N', 'N'},
      // Blanks at the end of the text proper do not count; a blank before
      // the text does.
      {ZeroPadded("Ohio   "), 'S', 'S'},
      {ZeroPadded(" Ohio"), 'S', 'S'},
      {ZeroPadded("NEW YORK"), 'S', 'S'},
      // One letter of GUAM.
      {ZeroPadded("A"), 'N', 'S'},
      {ZeroPadded("G"), 'N', 'S'},
      {ZeroPadded("M"), 'N', 'S'},
      {ZeroPadded("u"), 'N', 'S'},
      // The Alaska rule comes after the Louisiana rule; the Louisiana rule
      // does not depend on the search.
      {ZeroPadded("Louisiana Alaska"), 'N', 'N'},
      {ZeroPadded("Louisiana, USA"), 'P', 'N'},
      // Two letters alone: the third position must hold character 0.
      {ZeroPadded("la"), 'P', 'S'},
      {ZeroPadded("FLA"), 'S', 'S'},
      {paf::PlaceText("LA\0X", 4) + std::string(13, '\0'), 'P', 'S'},
      // An empty work text: nothing before the first character 0, or no
      // character 0 in all 17 positions.
      {std::string(17, '\0'), 'N', 'S'},
      {"ALABAMAALABAMAALA", 'N', 'S'},
  };
  for (const Case& c : cases) ExpectAnswers(c);
}

TEST(ClassifyPlaceTextTest, ShortAndLongTextsReadOnlyTheFieldAndCountMissingPositionsAsZero) {
  const Case cases[] = {
      {"", 'N', 'S'},
      {"LA", 'P', 'S'},
      {"Ohio", 'S', 'S'},
      // Position 18 and on are not part of the field.
      {"ABCDEFGHIJKLMNOPQIowa", 'N', 'S'},
      {ZeroPadded("England") + "Ohio", 'N', 'N'},
  };
  for (const Case& c : cases) ExpectAnswers(c);
}

TEST(ClassifyPlaceTablesTest, SearchAndExclusionTexts) {
  EXPECT_EQ(225u, kStateSearchTexts[0].size());
  EXPECT_EQ(193u, kStateSearchTexts[1].size());
  EXPECT_EQ(208u, kStateSearchTexts[2].size());
  EXPECT_EQ(224u, kStateSearchTexts[3].size());
  for (std::string_view exclusion : kExclusionTexts) {
    EXPECT_EQ(' ', exclusion.front());
    EXPECT_EQ(' ', exclusion.back());
  }
}

class ClassifyPlaceTest : public ::testing::Test {
 protected:
  // NAME2.DAT records 1 to 7.
  void SetUp() override {
    dir_.WriteFile("NAME2.DAT", testsupport::NameFile({"Ohio", "Louisiana", "England", "",
                                                       "ABCDEFGHIJKLMNOPQ", "G", "Louisiana, USA"},
                                                      testsupport::Padding::kBlanks));
    file_ = platform::HostFileSystem().Open(dir_.DosPath() + "name2.dat", paf::kNameRecordSize,
                                            platform::OpenMode::kRead);
    names_ = std::make_unique<paf::NameFile>(*file_);
  }

  // The answers for a slot that points to record `pointer`, in mode 'C' and
  // in mode blank, as "Cb".
  std::string Answers(paf::NamePointer pointer) {
    const paf::PlaceText old_text = names_->ReadPlaceText(pointer);
    return {ClassifySlotText(old_text, 'C'), ClassifySlotText(old_text, ' ')};
  }

  platform::ScopedTempDir dir_;
  std::unique_ptr<platform::RecordFile> file_;
  std::unique_ptr<paf::NameFile> names_;
};

TEST_F(ClassifyPlaceTest, JudgesTheTextTheSlotPointsTo) {
  EXPECT_EQ("SS", Answers(1));
  EXPECT_EQ("PS", Answers(2));
  EXPECT_EQ("NN", Answers(3));
  // All blanks: an empty work text, found everywhere but in mode 'C' inside GUAM.
  EXPECT_EQ("NS", Answers(4));
  // No character 0 in the whole text area: an empty work text as well.
  EXPECT_EQ("NS", Answers(5));
  EXPECT_EQ("NS", Answers(6));
  EXPECT_EQ("PN", Answers(7));
}

TEST(ClassifyPlaceSlotTest, PointerZeroGivesN) {
  // An empty text stands for pointer 0; the state search is left out for it,
  // where an empty text proper is found everywhere.
  for (char mode : {'C', ' '}) {
    EXPECT_EQ('N', ClassifySlotText(paf::PlaceText(), mode));
    EXPECT_EQ('S', ClassifySlotText(ZeroPadded("Ohio"), mode));
  }
}

// The state search and the exclusions by plain search of the texts, for the
// texts of the randomized comparison below.
char ClassifyByPlainSearch(const std::string& place_text, char mode) {
  std::string work = place_text.substr(0, place_text.find('\0'));
  if (place_text.find('\0') == std::string::npos) work.clear();
  paf::FoldLetters(work);
  while (!work.empty() && work.back() == ' ') work.pop_back();
  auto occurs = [](const std::string& part, std::string_view whole) {
    return whole.find(part) != std::string_view::npos;
  };
  char answer = 'N';
  for (std::string_view text : kStateSearchTexts) {
    if (occurs(work, text)) answer = 'S';
  }
  auto alone = [&](const std::string& xy) { return occurs(xy, work) && place_text[2] == '\0'; };
  if (mode == 'C') {
    if (occurs("LOUISIANA", work) || alone("LA")) answer = 'P';
    if (occurs("GUAM", work) || occurs(work, "GUAM") || alone("GU")) answer = 'N';
    if (occurs("DISTRICT OF COLU", work) || alone("DC")) answer = 'N';
    if (occurs("PUERTO RICO", work) || alone("PR")) answer = 'N';
    if (occurs("VIRGIN ISLANDS", work) || alone("VI")) answer = 'N';
    if (occurs("ALASKA", work) || alone("AK")) answer = 'N';
  }
  for (std::string_view text : kExclusionTexts) {
    if (occurs(" " + work + " ", text)) answer = 'N';
  }
  return answer;
}

TEST(ClassifyPlaceTextTest, GivesWhatAPlainSearchGives) {
  const std::string pieces[] = {"NEW ", "YORK",  "ia",        "Io",        "WA",      "A",
                                ".",    " ",     "ALA",       "BAMA",      "GEORGIA", "HAWAII",
                                "ON",   "TARIO", "NS",        "Louisiana", "Guam",    "D.C.",
                                "x",    "SAS",   "KATCHEWAN", "PR",        "IS"};
  uint32_t state = 9;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    while (text.size() < 17 && next() % 3 != 0) text += pieces[next() % std::size(pieces)];
    text.resize(17, '\0');
    for (char mode : {'C', ' '}) {
      ASSERT_EQ(ClassifyByPlainSearch(text, mode), ClassifyPlaceText(text, mode))
          << '"' << text.c_str() << "\" mode " << mode;
    }
  }
}

}  // namespace
}  // namespace edits
