#include "torvel/edits/county_term.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testsupport/database.h"
#include "testsupport/helpers.h"

namespace edits {
namespace {

using testsupport::Shown;
using testsupport::ZeroPadded;

struct Case {
  paf::PlaceText text;
  paf::PlaceText after_s;
  paf::PlaceText after_p;
};

// The text with each '~' standing for character 0.
paf::PlaceText WithZeros(std::string shown) {
  for (char& c : shown) {
    if (c == '~') c = '\0';
  }
  return shown;
}

template <typename Edit>
void ExpectEdits(const Case& c, Edit edit) {
  paf::PlaceText s = c.text;
  edit(s, 'S');
  EXPECT_EQ(Shown(c.after_s), Shown(s)) << "answer S on " << Shown(c.text);
  paf::PlaceText p = c.text;
  edit(p, 'P');
  EXPECT_EQ(Shown(c.after_p), Shown(p)) << "answer P on " << Shown(c.text);
}

TEST(AddCountyTermTest, ResultsTable) {
  const Case cases[] = {
      {ZeroPadded("Adams"), ZeroPadded("Adams Co."), ZeroPadded("Adams Par.")},
      {ZeroPadded("Adams Co"), ZeroPadded("Adams Co."), ZeroPadded("Adams Co Par.")},
      {ZeroPadded("Adams CO,"), ZeroPadded("Adams Co."), ZeroPadded("Adams CO, Par.")},
      {ZeroPadded("Adams CO."), ZeroPadded("Adams Co."), ZeroPadded("Adams CO. Par.")},
      {ZeroPadded("Adams Co."), ZeroPadded("Adams Co."), ZeroPadded("Adams Par.")},
      {ZeroPadded("Adams County"), ZeroPadded("Adams Co."), ZeroPadded("Adams Par.")},
      {ZeroPadded("ADAMS COUNTY"), ZeroPadded("ADAMS COUNTY Co."), ZeroPadded("ADAMS COUNTY")},
      {ZeroPadded("Orleans Parish"), ZeroPadded("Orleans Par."), ZeroPadded("Orleans Par.")},
      {ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans Par.")},
      {ZeroPadded("Orleans Par"), ZeroPadded("Orleans Par."), ZeroPadded("Orleans Par.")},
      {ZeroPadded("Orleans PAR."), ZeroPadded("Orleans PAR. Co."), ZeroPadded("Orleans Par.")},
      {ZeroPadded("Contra Costa"), ZeroPadded("Contra Costa Co."), ZeroPadded("Contra Costa")},
      {ZeroPadded("Lake Cowichan"), ZeroPadded("Lake Cowichan"), ZeroPadded("Lake Cowichan")},
      {ZeroPadded("East Baton Rouge"), ZeroPadded("East Baton Rouge"),
       ZeroPadded("East Baton Rouge")},
  };
  for (const Case& c : cases) ExpectEdits(c, AddCountyTerm);
}

// Where the term would need a position that a character of the name holds,
// the text stays exactly as it came in, also after the steps that bring a
// term into the standard form had changed it.
TEST(AddCountyTermTest, NeverCutsTheName) {
  const Case cases[] = {
      // Room for the term right behind the name: 12 characters for " Co.",
      // 11 for " Par.".
      {ZeroPadded("Contra Costa"), ZeroPadded("Contra Costa Co."), ZeroPadded("Contra Costa")},
      {ZeroPadded("San Bernardi"), ZeroPadded("San Bernardi Co."), ZeroPadded("San Bernardi")},
      {ZeroPadded("San Bernard"), ZeroPadded("San Bernard Co."), ZeroPadded("San Bernard Par.")},
      {ZeroPadded("San Bernardino"), ZeroPadded("San Bernardino"), ZeroPadded("San Bernardino")},
      {ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans Par.")},
      // A term that ends the text is taken off first; the name is what is left.
      {ZeroPadded("Contra Costa Co."), ZeroPadded("Contra Costa Co."),
       ZeroPadded("Contra Costa Co.")},
      {ZeroPadded("Contra Costa Co,"), ZeroPadded("Contra Costa Co."),
       ZeroPadded("Contra Costa Co,")},
      {ZeroPadded("San Bernardi CO"), ZeroPadded("San Bernardi Co."),
       ZeroPadded("San Bernardi CO")},
      // An existing term behind position 13 (12 for the parish) would move
      // over the name, even after its point was added.
      {"ABCDEFGHIJKLM Co.", "ABCDEFGHIJKLM Co.", "ABCDEFGHIJKLM Co."},
      {ZeroPadded("ABCDEFGHIJKLM Co"), ZeroPadded("ABCDEFGHIJKLM Co"),
       ZeroPadded("ABCDEFGHIJKLM Co")},
      {"ABCDEFGHIJKL Par.", "ABCDEFGHIJKL Par.", "ABCDEFGHIJKL Par."},
      {ZeroPadded("ABCDEFGHIJK PAR."), ZeroPadded("ABCDEFGHIJK PAR."),
       ZeroPadded("ABCDEFGHIJK Par.")},
      {ZeroPadded("ABCDEFGHIJKL PAR"), ZeroPadded("ABCDEFGHIJKL PAR"),
       ZeroPadded("ABCDEFGHIJKL PAR")},
  };
  for (const Case& c : cases) ExpectEdits(c, AddCountyTerm);
}

TEST(AddCountyTermTest, EdgeCases) {
  const Case cases[] = {
      // Full field without a character 0: no room to append.
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      // The county word is cut and the rest cleared before appending; for a
      // parish " County" does not end the text and there is no room.
      {"Adams County Seat", ZeroPadded("Adams Co."), "Adams County Seat"},
      // Only position p + 5 is cleared: the Y stays behind it.
      {ZeroPadded("X PAR. Y"), ZeroPadded("X PAR. Y Co."), WithZeros("X Par.~Y~~~~~~~~~")},
      // Only the first " CO" is looked at, and it does not end the text.
      {ZeroPadded("LA COSTA CO"), ZeroPadded("LA COSTA CO Co."), ZeroPadded("LA COSTA CO Par.")},
      // A term ending at position 17 ends the text; its point would land
      // beyond the field and is not written.
      {"ABCDEFGHIJKLMN CO", "ABCDEFGHIJKLMN CO", "ABCDEFGHIJKLMN CO"},
      {"ABCDEFGHIJKLM Par", "ABCDEFGHIJKLM Par", "ABCDEFGHIJKLM Par"},
  };
  for (const Case& c : cases) ExpectEdits(c, AddCountyTerm);
}

TEST(RemoveCountyTermTest, ResultsTable) {
  const Case cases[] = {
      {ZeroPadded("Adams Co."), ZeroPadded("Adams"), ZeroPadded("Adams")},
      {ZeroPadded("Adams CO."), ZeroPadded("Adams"), ZeroPadded("Adams CO.")},
      {ZeroPadded("Adams co."), ZeroPadded("Adams"), ZeroPadded("Adams co.")},
      {ZeroPadded("Adams CO,"), ZeroPadded("Adams"), ZeroPadded("Adams CO,")},
      {ZeroPadded("Adams Co"), ZeroPadded("Adams"), ZeroPadded("Adams")},
      {ZeroPadded("Adams Co,"), ZeroPadded("Adams"), ZeroPadded("Adams")},
      {ZeroPadded("Adams County"), ZeroPadded("Adams"), ZeroPadded("Adams")},
      {ZeroPadded("Adams COUNTY"), ZeroPadded("Adams"), ZeroPadded("Adams COUNTY")},
      {ZeroPadded("Adams county"), ZeroPadded("Adams"), ZeroPadded("Adams county")},
      {"Adams County Seat", ZeroPadded("Adams"), ZeroPadded("Adams")},
      {ZeroPadded("Adams Cove"), ZeroPadded("Adams Cove"), ZeroPadded("Adams Cove")},
      {ZeroPadded("Lake Como"), ZeroPadded("Lake Como"), ZeroPadded("Lake Como")},
      {ZeroPadded("Four Corners"), ZeroPadded("Four Corners"), ZeroPadded("Four Corners")},
      {ZeroPadded("Contra Costa"), ZeroPadded("Contra Costa"), ZeroPadded("Contra Costa")},
      {ZeroPadded("Pointe Coupee"), ZeroPadded("Pointe Coupee"), ZeroPadded("Pointe Coupee")},
      {ZeroPadded("Contra Costa Co."), ZeroPadded("Contra Costa"), ZeroPadded("Contra Costa Co.")},
      {ZeroPadded("Orleans Parish"), ZeroPadded("Orleans"), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans Par"), ZeroPadded("Orleans"), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans Par."), ZeroPadded("Orleans Par."), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans PAR."), ZeroPadded("Orleans PAR."), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans par."), ZeroPadded("Orleans par."), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans PAR"), ZeroPadded("Orleans PAR"), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans PARISH"), ZeroPadded("Orleans")},
      {ZeroPadded("X Co."), ZeroPadded("X Co."), ZeroPadded("X Co.")},
      {ZeroPadded("Adams"), ZeroPadded("Adams"), ZeroPadded("Adams")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

TEST(RemoveCountyTermTest, EdgeCases) {
  const Case cases[] = {
      {ZeroPadded("Ab Co."), ZeroPadded("Ab"), ZeroPadded("Ab")},
      {ZeroPadded("Adams Co. Seat"), ZeroPadded("Adams"), ZeroPadded("Adams Co. Seat")},
      // The copy keeps " CO" of COX, but X is a letter of that word.
      {ZeroPadded("Adams Cox Co."), ZeroPadded("Adams Cox"), ZeroPadded("Adams Cox Co.")},
      // A term behind the first character 0 is still found and cut.
      {WithZeros("Adams~X Co.~~~~~~"), WithZeros("Adams~X~~~~~~~~~~"),
       WithZeros("Adams~X~~~~~~~~~~")},
      // Conditions past position 17 see character 0.
      {"ABCDEFGHIJKLMN CO", ZeroPadded("ABCDEFGHIJKLMN"), "ABCDEFGHIJKLMN CO"},
      {"ABCDEFGHIJKLM Par", ZeroPadded("ABCDEFGHIJKLM"), ZeroPadded("ABCDEFGHIJKLM")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

// The steps that allow a character or two behind " CO", " Co", " PAR" or
// " Par" allow no letter there: such a term is the start of another word.
TEST(RemoveCountyTermTest, NeverCutsAnotherWord) {
  const Case cases[] = {
      {ZeroPadded("Lake Como"), ZeroPadded("Lake Como"), ZeroPadded("Lake Como")},
      {ZeroPadded("Adams Cove"), ZeroPadded("Adams Cove"), ZeroPadded("Adams Cove")},
      {ZeroPadded("Adams Cox Co."), ZeroPadded("Adams Cox"), ZeroPadded("Adams Cox Co.")},
      {ZeroPadded("Red Cow"), ZeroPadded("Red Cow"), ZeroPadded("Red Cow")},
      {ZeroPadded("RED COW"), ZeroPadded("RED COW"), ZeroPadded("RED COW")},
      {ZeroPadded("Deer Park"), ZeroPadded("Deer Park"), ZeroPadded("Deer Park")},
      {ZeroPadded("Lake Park"), ZeroPadded("Lake Park"), ZeroPadded("Lake Park")},
      {ZeroPadded("LAKE PARK"), ZeroPadded("LAKE PARK"), ZeroPadded("LAKE PARK")},
      // Points, commas and blanks behind the term are no word.
      {ZeroPadded("Cook Co"), ZeroPadded("Cook"), ZeroPadded("Cook")},
      {ZeroPadded("Cook CO,"), ZeroPadded("Cook"), ZeroPadded("Cook CO,")},
      {ZeroPadded("Cook Co.,"), ZeroPadded("Cook"), ZeroPadded("Cook Co.,")},
      {ZeroPadded("Cook Co ."), ZeroPadded("Cook"), ZeroPadded("Cook Co .")},
      {ZeroPadded("Des Moines Co"), ZeroPadded("Des Moines"), ZeroPadded("Des Moines")},
      {ZeroPadded("Orleans Par"), ZeroPadded("Orleans"), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans Par,"), ZeroPadded("Orleans Par,"), ZeroPadded("Orleans")},
      {ZeroPadded("Orleans PAR."), ZeroPadded("Orleans PAR."), ZeroPadded("Orleans")},
      // A letter behind the character 0 that ends the text does not count.
      {WithZeros("Cook Co~X~~~~~~~~"), WithZeros("Cook~~~~~~~~~~~~~"),
       WithZeros("Cook Co~X~~~~~~~~")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

TEST(CountyTermTest, OtherAnswersLeaveTheTextAlone) {
  for (char answer : {'N', ' ', 's', 'p', 'C'}) {
    paf::PlaceText added = ZeroPadded("Adams County");
    AddCountyTerm(added, answer);
    EXPECT_EQ(ZeroPadded("Adams County"), added);
    paf::PlaceText removed = ZeroPadded("Adams County");
    RemoveCountyTerm(removed, answer);
    EXPECT_EQ(ZeroPadded("Adams County"), removed);
  }
}

// Texts of any length made of the terms' characters: nothing beyond position
// 17 changes, and a short text grows to 17 positions at most.
TEST(CountyTermTest, NeverTouchesPositionsBeyondTheField) {
  const std::string alphabet = std::string(" COoPARarishuntyX,.") + '\0';
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::size_t length = random() % 24;
    paf::PlaceText text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    for (char answer : {'S', 'P'}) {
      for (auto edit : {AddCountyTerm, RemoveCountyTerm}) {
        paf::PlaceText edited = text;
        edit(edited, answer);
        if (text.size() >= 17) {
          ASSERT_EQ(text.size(), edited.size()) << Shown(text);
          ASSERT_EQ(text.substr(17), edited.substr(17)) << Shown(text);
        } else {
          ASSERT_TRUE(edited.size() == text.size() || edited.size() == 17) << Shown(text);
        }
      }
    }
  }
}

}  // namespace
}  // namespace edits
