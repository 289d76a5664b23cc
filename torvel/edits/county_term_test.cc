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

// A text and what AddCountyTerm makes of it with answer 'S' and with 'P':
// texts proper with '~' for character 0, filled up with character 0 to 17
// positions; kUnchanged where the text stays exactly as it was.
struct AddCase {
  const char* text;
  const char* after_s;
  const char* after_p;
};

constexpr const char* kUnchanged = "";

void ExpectAdds(const AddCase& c) {
  const paf::PlaceText text = ZeroPadded(WithZeros(c.text));
  auto expected = [&](const char* after) {
    return *after == '\0' ? text : ZeroPadded(WithZeros(after));
  };
  ExpectEdits({text, expected(c.after_s), expected(c.after_p)}, AddCountyTerm);
}

TEST(AddCountyTermTest, ResultsTable) {
  const AddCase cases[] = {
      {"Adams", "Adams Co.", "Adams Par."},
      {"Adams Co", "Adams Co.", "Adams Par."},
      {"Adams CO,", "Adams Co.", "Adams Par."},
      {"Adams CO.", "Adams Co.", "Adams Par."},
      {"Adams Co.", kUnchanged, "Adams Par."},
      {"Adams County", "Adams Co.", "Adams Par."},
      {"ADAMS COUNTY", "ADAMS Co.", "ADAMS Par."},
      {"Orleans Parish", "Orleans Par.", "Orleans Par."},
      {"Orleans PARISH", "Orleans Par.", "Orleans Par."},
      {"Orleans Par", "Orleans Par.", "Orleans Par."},
      {"Orleans PAR.", "Orleans Par.", "Orleans Par."},
      {"Contra Costa", "Contra Costa Co.", kUnchanged},
      {"Lake Cowichan", kUnchanged, kUnchanged},
      {"East Baton Rouge", kUnchanged, kUnchanged},
  };
  for (const AddCase& c : cases) ExpectAdds(c);
}

// A term at the end in any form becomes the one standard term; a text with
// none gets it. Only whole words are terms.
TEST(AddCountyTermTest, OneTermNeverTwo) {
  const AddCase cases[] = {
      {"Lake co", "Lake Co.", "Lake Par."},
      {"Lake co.", "Lake Co.", "Lake Par."},
      {"Lake cO,", "Lake Co.", "Lake Par."},
      {"Adams county", "Adams Co.", "Adams Par."},
      {"Adams County,", "Adams Co.", "Adams Par."},
      {"Adams COUNTY.", "Adams Co.", "Adams Par."},
      {"Orleans par", "Orleans Par.", "Orleans Par."},
      {"Orleans Par,", "Orleans Par.", "Orleans Par."},
      {"Orleans parish.", "Orleans Par.", "Orleans Par."},
      {"Orleans Par.", kUnchanged, kUnchanged},
      // The first " CO", of COSTA, is no term.
      {"LA COSTA CO", "LA COSTA Co.", "LA COSTA Par."},
      {"Contra Costa Co.", kUnchanged, kUnchanged},
      // Near misses: words that only begin like a term.
      {"Lake Como", "Lake Como Co.", "Lake Como Par."},
      {"Deer Park", "Deer Park Co.", "Deer Park Par."},
      {"Paris", "Paris Co.", "Paris Par."},
      {"Adams Cove", "Adams Cove Co.", "Adams Cove Par."},
      {"Lake Cottage", "Lake Cottage Co.", kUnchanged},
      {"Colorado", "Colorado Co.", "Colorado Par."},
      // Too long for a term, but no term either.
      {"Colorado Springs", kUnchanged, kUnchanged},
      {"Cottage Grove", kUnchanged, kUnchanged},
  };
  for (const AddCase& c : cases) ExpectAdds(c);
}

// A term before another word is part of a longer name, or the text holds
// two terms: the text is not read as a name and its term, and stays.
TEST(AddCountyTermTest, TermBeforeAnotherWordLeavesTheText) {
  const AddCase cases[] = {
      {"Adams County Seat", kUnchanged, kUnchanged},
      {"Kent Co. Road", kUnchanged, kUnchanged},
      {"X PAR. Y", kUnchanged, kUnchanged},
      {"Adams Co, Iowa", kUnchanged, kUnchanged},
      {"Adams Co,Iowa", kUnchanged, kUnchanged},
      {"Adams County Co.", kUnchanged, kUnchanged},
      {"Adams Co Par", kUnchanged, kUnchanged},
      {"Adams Co-op", kUnchanged, kUnchanged},
      // A term first, with no name before it, names no place.
      {"County", kUnchanged, kUnchanged},
      {" Co", kUnchanged, kUnchanged},
      {"Par.", kUnchanged, kUnchanged},
      {"County Cork", kUnchanged, kUnchanged},
      {"", kUnchanged, kUnchanged},
  };
  for (const AddCase& c : cases) ExpectAdds(c);
}

// Where the term would need a position that a character of the name holds,
// the text stays exactly as it came in, also when it carries a term in
// another form: 12 characters of name for " Co.", 11 for " Par.".
TEST(AddCountyTermTest, NeverCutsTheName) {
  const AddCase cases[] = {
      {"San Bernardi", "San Bernardi Co.", kUnchanged},
      {"San Bernard", "San Bernard Co.", "San Bernard Par."},
      {"San Bernardino", kUnchanged, kUnchanged},
      {"Contra Costa Co,", "Contra Costa Co.", kUnchanged},
      {"San Bernardi CO", "San Bernardi Co.", kUnchanged},
      {"ABCDEFGHIJKLM Co", kUnchanged, kUnchanged},
      {"ABCDEFGHIJKLM Co.", kUnchanged, kUnchanged},
      {"ABCDEFGHIJK PAR.", "ABCDEFGHIJK Par.", "ABCDEFGHIJK Par."},
      {"ABCDEFGHIJKL PAR", kUnchanged, kUnchanged},
      {"ABCDEFGHIJKL Par.", kUnchanged, kUnchanged},
  };
  for (const AddCase& c : cases) ExpectAdds(c);
}

TEST(AddCountyTermTest, EdgeCases) {
  const AddCase cases[] = {
      // All 17 positions used, with no character 0 behind them.
      {"ABCDEFGHIJKLMNOPQ", kUnchanged, kUnchanged},
      {"ABCDEFGHIJKLMN CO", kUnchanged, kUnchanged},
      {"Pointe Coupee Par", kUnchanged, kUnchanged},
      {"Saint Mary Parish", "Saint Mary Par.", "Saint Mary Par."},
      // Points, commas and blanks behind the term go with it.
      {"Cook Co.,", "Cook Co.", "Cook Par."},
      {"Cook Co .", "Cook Co.", "Cook Par."},
      {"Cook  County", "Cook Co.", "Cook Par."},
      // Whatever stood behind the first character 0 is cleared where the
      // text changes, and kept where it does not.
      {"Adams~X", "Adams Co.", "Adams Par."},
      {"Orleans Parish~X", "Orleans Par.", "Orleans Par."},
      {"Adams Co.~X", kUnchanged, "Adams Par."},
      // A term behind the first character 0 is not part of the text.
      {"Adams~Co", "Adams Co.", "Adams Par."},
  };
  for (const AddCase& c : cases) ExpectAdds(c);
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
