#include "torvel/edits/county_term.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "torvel/edits/test_texts.h"

namespace edits {
namespace {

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
      {Padded("Adams"), Padded("Adams Co."), Padded("Adams Par.")},
      {Padded("Adams Co"), Padded("Adams Co."), Padded("Adams Co Par.")},
      {Padded("Adams CO,"), Padded("Adams Co."), Padded("Adams CO, Par.")},
      {Padded("Adams CO."), Padded("Adams Co."), Padded("Adams CO. Par.")},
      {Padded("Adams Co."), Padded("Adams Co."), Padded("Adams Par.")},
      {Padded("Adams County"), Padded("Adams Co."), Padded("Adams Par.")},
      {Padded("ADAMS COUNTY"), Padded("ADAMS COUNTY Co."), Padded("ADAMS COUNTY")},
      {Padded("Orleans Parish"), Padded("Orleans Par."), Padded("Orleans Par.")},
      {Padded("Orleans PARISH"), Padded("Orleans PARISH"), Padded("Orleans Par.")},
      {Padded("Orleans Par"), Padded("Orleans Par."), Padded("Orleans Par.")},
      {Padded("Orleans PAR."), Padded("Orleans PAR. Co."), Padded("Orleans Par.")},
      {Padded("Contra Costa"), Padded("Contra Costa Co."), Padded("Contra Costa")},
      {Padded("Lake Cowichan"), Padded("Lake Cowichan"), Padded("Lake Cowichan")},
      {Padded("East Baton Rouge"), Padded("East Baton Rouge"), Padded("East Baton Rouge")},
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
      {Padded("Contra Costa"), Padded("Contra Costa Co."), Padded("Contra Costa")},
      {Padded("San Bernardi"), Padded("San Bernardi Co."), Padded("San Bernardi")},
      {Padded("San Bernard"), Padded("San Bernard Co."), Padded("San Bernard Par.")},
      {Padded("San Bernardino"), Padded("San Bernardino"), Padded("San Bernardino")},
      {Padded("Orleans PARISH"), Padded("Orleans PARISH"), Padded("Orleans Par.")},
      // A term that ends the text is taken off first; the name is what is left.
      {Padded("Contra Costa Co."), Padded("Contra Costa Co."), Padded("Contra Costa Co.")},
      {Padded("Contra Costa Co,"), Padded("Contra Costa Co."), Padded("Contra Costa Co,")},
      {Padded("San Bernardi CO"), Padded("San Bernardi Co."), Padded("San Bernardi CO")},
      // An existing term behind position 13 (12 for the parish) would move
      // over the name, even after its point was added.
      {"ABCDEFGHIJKLM Co.", "ABCDEFGHIJKLM Co.", "ABCDEFGHIJKLM Co."},
      {Padded("ABCDEFGHIJKLM Co"), Padded("ABCDEFGHIJKLM Co"), Padded("ABCDEFGHIJKLM Co")},
      {"ABCDEFGHIJKL Par.", "ABCDEFGHIJKL Par.", "ABCDEFGHIJKL Par."},
      {Padded("ABCDEFGHIJK PAR."), Padded("ABCDEFGHIJK PAR."), Padded("ABCDEFGHIJK Par.")},
      {Padded("ABCDEFGHIJKL PAR"), Padded("ABCDEFGHIJKL PAR"), Padded("ABCDEFGHIJKL PAR")},
  };
  for (const Case& c : cases) ExpectEdits(c, AddCountyTerm);
}

TEST(AddCountyTermTest, EdgeCases) {
  const Case cases[] = {
      // Full field without a character 0: no room to append.
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      // The county word is cut and the rest cleared before appending; for a
      // parish " County" does not end the text and there is no room.
      {"Adams County Seat", Padded("Adams Co."), "Adams County Seat"},
      // Only position p + 5 is cleared: the Y stays behind it.
      {Padded("X PAR. Y"), Padded("X PAR. Y Co."), WithZeros("X Par.~Y~~~~~~~~~")},
      // Only the first " CO" is looked at, and it does not end the text.
      {Padded("LA COSTA CO"), Padded("LA COSTA CO Co."), Padded("LA COSTA CO Par.")},
      // A term ending at position 17 ends the text; its point would land
      // beyond the field and is not written.
      {"ABCDEFGHIJKLMN CO", "ABCDEFGHIJKLMN CO", "ABCDEFGHIJKLMN CO"},
      {"ABCDEFGHIJKLM Par", "ABCDEFGHIJKLM Par", "ABCDEFGHIJKLM Par"},
  };
  for (const Case& c : cases) ExpectEdits(c, AddCountyTerm);
}

TEST(RemoveCountyTermTest, ResultsTable) {
  const Case cases[] = {
      {Padded("Adams Co."), Padded("Adams"), Padded("Adams")},
      {Padded("Adams CO."), Padded("Adams"), Padded("Adams CO.")},
      {Padded("Adams co."), Padded("Adams"), Padded("Adams co.")},
      {Padded("Adams CO,"), Padded("Adams"), Padded("Adams CO,")},
      {Padded("Adams Co"), Padded("Adams"), Padded("Adams")},
      {Padded("Adams Co,"), Padded("Adams"), Padded("Adams")},
      {Padded("Adams County"), Padded("Adams"), Padded("Adams")},
      {Padded("Adams COUNTY"), Padded("Adams"), Padded("Adams COUNTY")},
      {Padded("Adams county"), Padded("Adams"), Padded("Adams county")},
      {"Adams County Seat", Padded("Adams"), Padded("Adams")},
      {Padded("Adams Cove"), Padded("Adams Cove"), Padded("Adams Cove")},
      {Padded("Lake Como"), Padded("Lake Como"), Padded("Lake Como")},
      {Padded("Four Corners"), Padded("Four Corners"), Padded("Four Corners")},
      {Padded("Contra Costa"), Padded("Contra Costa"), Padded("Contra Costa")},
      {Padded("Pointe Coupee"), Padded("Pointe Coupee"), Padded("Pointe Coupee")},
      {Padded("Contra Costa Co."), Padded("Contra Costa"), Padded("Contra Costa Co.")},
      {Padded("Orleans Parish"), Padded("Orleans"), Padded("Orleans")},
      {Padded("Orleans Par"), Padded("Orleans"), Padded("Orleans")},
      {Padded("Orleans Par."), Padded("Orleans Par."), Padded("Orleans")},
      {Padded("Orleans PAR."), Padded("Orleans PAR."), Padded("Orleans")},
      {Padded("Orleans par."), Padded("Orleans par."), Padded("Orleans")},
      {Padded("Orleans PAR"), Padded("Orleans PAR"), Padded("Orleans")},
      {Padded("Orleans PARISH"), Padded("Orleans PARISH"), Padded("Orleans")},
      {Padded("X Co."), Padded("X Co."), Padded("X Co.")},
      {Padded("Adams"), Padded("Adams"), Padded("Adams")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

TEST(RemoveCountyTermTest, EdgeCases) {
  const Case cases[] = {
      {Padded("Ab Co."), Padded("Ab"), Padded("Ab")},
      {Padded("Adams Co. Seat"), Padded("Adams"), Padded("Adams Co. Seat")},
      // The copy keeps " CO" of COX, but X is a letter of that word.
      {Padded("Adams Cox Co."), Padded("Adams Cox"), Padded("Adams Cox Co.")},
      // A term behind the first character 0 is still found and cut.
      {WithZeros("Adams~X Co.~~~~~~"), WithZeros("Adams~X~~~~~~~~~~"),
       WithZeros("Adams~X~~~~~~~~~~")},
      // Conditions past position 17 see character 0.
      {"ABCDEFGHIJKLMN CO", Padded("ABCDEFGHIJKLMN"), "ABCDEFGHIJKLMN CO"},
      {"ABCDEFGHIJKLM Par", Padded("ABCDEFGHIJKLM"), Padded("ABCDEFGHIJKLM")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

// The steps that allow a character or two behind " CO", " Co", " PAR" or
// " Par" allow no letter there: such a term is the start of another word.
TEST(RemoveCountyTermTest, NeverCutsAnotherWord) {
  const Case cases[] = {
      {Padded("Lake Como"), Padded("Lake Como"), Padded("Lake Como")},
      {Padded("Adams Cove"), Padded("Adams Cove"), Padded("Adams Cove")},
      {Padded("Adams Cox Co."), Padded("Adams Cox"), Padded("Adams Cox Co.")},
      {Padded("Red Cow"), Padded("Red Cow"), Padded("Red Cow")},
      {Padded("RED COW"), Padded("RED COW"), Padded("RED COW")},
      {Padded("Deer Park"), Padded("Deer Park"), Padded("Deer Park")},
      {Padded("Lake Park"), Padded("Lake Park"), Padded("Lake Park")},
      {Padded("LAKE PARK"), Padded("LAKE PARK"), Padded("LAKE PARK")},
      // Points, commas and blanks behind the term are no word.
      {Padded("Cook Co"), Padded("Cook"), Padded("Cook")},
      {Padded("Cook CO,"), Padded("Cook"), Padded("Cook CO,")},
      {Padded("Cook Co.,"), Padded("Cook"), Padded("Cook Co.,")},
      {Padded("Cook Co ."), Padded("Cook"), Padded("Cook Co .")},
      {Padded("Des Moines Co"), Padded("Des Moines"), Padded("Des Moines")},
      {Padded("Orleans Par"), Padded("Orleans"), Padded("Orleans")},
      {Padded("Orleans Par,"), Padded("Orleans Par,"), Padded("Orleans")},
      {Padded("Orleans PAR."), Padded("Orleans PAR."), Padded("Orleans")},
      // A letter behind the character 0 that ends the text does not count.
      {WithZeros("Cook Co~X~~~~~~~~"), WithZeros("Cook~~~~~~~~~~~~~"),
       WithZeros("Cook Co~X~~~~~~~~")},
  };
  for (const Case& c : cases) ExpectEdits(c, RemoveCountyTerm);
}

TEST(CountyTermTest, OtherAnswersLeaveTheTextAlone) {
  for (char answer : {'N', ' ', 's', 'p', 'C'}) {
    paf::PlaceText added = Padded("Adams County");
    AddCountyTerm(added, answer);
    EXPECT_EQ(Padded("Adams County"), added);
    paf::PlaceText removed = Padded("Adams County");
    RemoveCountyTerm(removed, answer);
    EXPECT_EQ(Padded("Adams County"), removed);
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
