// Rebuilds of tiny databases with place-name edits chosen through the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/database.h"
#include "testsupport/helpers.h"
#include "testsupport/torvel_runner.h"

namespace torvel {
namespace {

// The three files after a rebuild.
struct Rebuilt : testsupport::Database {
  // The visible text that slot `slot` of record `n` points to now, "-" for
  // no text; "=USA" when it points at the USA record 2 of a run with it.
  std::string Text(paf::RecordKind kind, uint32_t n, int slot) const {
    if (testsupport::SlotPointerOf(kind == paf::kIndividual ? individuals : marriages, kind, n,
                                   slot) == 0)
      return "-";
    std::string area = Area(kind, n, slot).substr(0, 16);
    area.erase(area.find_last_not_of('\0') + 1);
    return area;
  }
  // The 17 bytes of the text area that slot `slot` of record `n` points to.
  std::string Area(paf::RecordKind kind, uint32_t n, int slot) const {
    paf::NamePointer pointer = testsupport::SlotPointerOf(
        kind == paf::kIndividual ? individuals : marriages, kind, n, slot);
    return names.substr(pointer * 21 + 2, 17);
  }
};

// A text area as the new name file writes it: the text and character 0 behind it.
std::string Stored(const std::string& text) { return text + std::string(17 - text.size(), '\0'); }

// Rebuilds `db` with `menu_keys` at the menu (ending in '7').
Rebuilt RebuildWith(const testsupport::Database& db, const std::string& menu_keys) {
  testsupport::TorvelRunOptions options;
  options.menu_keys = menu_keys;
  return {testsupport::RunTorvel(db, options).database()};
}

// One individual whose place slots hold the given texts (slot, text).
testsupport::Database OneIndividual(const std::vector<std::pair<int, std::string>>& places) {
  std::vector<std::string> texts;
  testsupport::Slots slots;
  for (const auto& [slot, text] : places) {
    texts.push_back(text);
    slots.push_back({slot, static_cast<paf::NamePointer>(texts.size())});
  }
  return {testsupport::IndividualFile({testsupport::Individual(slots)}),
          testsupport::MarriageFile({}),
          testsupport::NameFile(texts, testsupport::Padding::kBlanks)};
}

struct SlotCase {
  const char* what;
  std::vector<std::pair<int, std::string>> places;
  const char* keys;
  std::vector<std::pair<int, std::string>> expected;  // slot and its text afterwards
};

TEST(EditRebuildTest, EditsReachTheSlotsTheChoicesName) {
  const SlotCase cases[] = {
      {"county term added, decided by the state above",
       {{6, "Salem"}, {7, "Essex"}, {8, "Massachusetts"}},
       "1222"
       "7",
       {{6, "Salem"}, {7, "Essex Co."}, {8, "Massachusetts"}}},
      {"a Louisiana parish",
       {{7, "Essex"}, {8, "Louisiana"}},
       "1222"
       "7",
       {{7, "Essex Par."}, {8, "Louisiana"}}},
      {"no term outside the United States",
       {{7, "Essex"}, {8, "England"}},
       "1222"
       "7",
       {{7, "Essex"}}},
      {"christening county in level 3 only",
       {{11, "Essex"},
        {12, "Essex"},
        {13, "Massachusetts"},
        {14, "Salem"},
        {15, "Essex"},
        {16, "Massachusetts"}},
       "1232"
       "7",
       {{11, "Essex"}, {12, "Essex Co."}, {15, "Essex Co."}, {16, "Massachusetts"}}},
      {"county term removed",
       {{11, "Essex Co."}, {12, "Essex Co."}, {13, "Massachusetts"}},
       "2232"
       "7",
       {{11, "Essex Co."}, {12, "Essex"}}},
      {"an empty level above the county",
       {{7, "Essex"}},
       "1222"
       "7",
       {{7, "Essex"}}},
      {"states in level 4 for birth and death: every level four, no level three",
       {{8, "Ohio"}, {9, "Iowa"}, {12, "Ohio"}, {13, "Iowa"}, {20, "Ohio"}, {21, "Iowa"}},
       "3433"
       "7",
       {{8, "Ohio"}, {9, "IA"}, {12, "Ohio"}, {13, "IA"}, {20, "Ohio"}, {21, "IA"}}},
      {"states in level 3 and, for burials, 4: both levels of every event",
       {{8, "Ohio"}, {9, "Iowa"}, {16, "Texas"}, {17, "Utah"}, {7, "Ohio"}},
       "3334"
       "7",
       {{8, "OH"}, {9, "IA"}, {16, "TX"}, {17, "UT"}, {7, "Ohio"}}},
      {"codes to names",
       {{8, "oh"}, {12, "DC"}},
       "4333"
       "7",
       {{8, "Ohio"}, {12, "District of Colu"}}},
      {"USA put into level four of a state",
       {{8, "Ohio"}},
       "5"
       "7",
       {{8, "Ohio"}, {9, "USA"}}},
      {"USA replaces what level four held",
       {{8, "Ohio"}, {9, "United States"}},
       "5"
       "7",
       {{9, "USA"}}},
      {"no USA for a province, a country or an empty level three",
       {{8, "Ontario"}, {9, "Canada"}, {12, "England"}, {15, "Leeds"}},
       "5"
       "7",
       {{9, "Canada"}, {13, "-"}, {17, "-"}}},
      {"USA judged on the state before it became its code",
       {{8, "Massachusetts"}},
       "3333"
       "5"
       "7",
       {{8, "MA"}, {9, "USA"}}},
      {"USA taken out of level four",
       {{9, "USA"}, {13, "USA."}, {17, "Usa"}, {21, "U.S.A."}},
       "6"
       "7",
       // Usa finds the record of USA, which stays in the new file.
       {{9, "-"}, {13, "-"}, {17, "USA"}, {21, "U.S.A."}}},
      {"only the death place has USA",
       {{9, "England"}, {17, "USA"}, {21, "Wales"}},
       "6"
       "7",
       {{9, "England"}, {17, "-"}, {21, "Wales"}}},
      {"slots outside the places are never edited",
       {{1, "Ohio"}, {5, "Essex"}, {22, "Massachusetts"}, {24, "USA"}},
       "1222"
       "3333"
       "6"
       "7",
       {{1, "Ohio"}, {5, "Essex"}, {22, "Massachusetts"}, {24, "USA"}}},
  };
  for (const SlotCase& c : cases) {
    Rebuilt rebuilt = RebuildWith(OneIndividual(c.places), c.keys);
    for (const auto& [slot, text] : c.expected) {
      EXPECT_EQ(text, rebuilt.Text(paf::kIndividual, 1, slot)) << c.what << ", slot " << slot;
    }
  }
}

TEST(EditRebuildTest, MarriagesFollowTheBirthAndDeathAnswers) {
  // Name records: 1 Essex, 2 Ohio, 3 Iowa, 4 USA, 5 Smith
  testsupport::Database db{
      testsupport::IndividualFile({}),
      testsupport::MarriageFile({testsupport::Marriage({{2, 1}, {3, 2}, {4, 3}, {5, 5}}),
                                 testsupport::Marriage({{3, 2}, {4, 4}})}),
      testsupport::NameFile({"Essex", "Ohio", "Iowa", "USA", "Smith"},
                            testsupport::Padding::kBlanks)};
  struct Case {
    const char* keys;
    std::vector<std::string> first;   // marriage 1, slots 2 to 5
    std::vector<std::string> second;  // marriage 2, slots 3 and 4
  } cases[] = {
      {"1"
       "232"
       "7",
       {"Essex Co.", "Ohio", "Iowa", "Smith"},
       {"Ohio", "USA"}},
      {"1"
       "323"
       "7",
       {"Essex", "Ohio Co.", "Iowa", "Smith"},
       {"Ohio", "USA"}},
      {"3"
       "334"
       "7",
       {"Essex", "OH", "Iowa", "Smith"},
       {"OH", "USA"}},
      {"3"
       "443"
       "7",
       {"Essex", "Ohio", "IA", "Smith"},
       {"Ohio", "USA"}},
      {"5"
       "7",
       {"Essex", "Ohio", "USA", "Smith"},
       {"Ohio", "USA"}},
      {"6"
       "7",
       {"Essex", "Ohio", "Iowa", "Smith"},
       {"Ohio", "-"}},
  };
  for (const Case& c : cases) {
    Rebuilt rebuilt = RebuildWith(db, c.keys);
    std::vector<std::string> first, second;
    for (int slot = 2; slot <= 5; ++slot) first.push_back(rebuilt.Text(paf::kMarriage, 1, slot));
    for (int slot = 3; slot <= 4; ++slot) second.push_back(rebuilt.Text(paf::kMarriage, 2, slot));
    EXPECT_EQ(c.first, first) << c.keys;
    EXPECT_EQ(c.second, second) << c.keys;
  }
}

TEST(EditRebuildTest, UsaRecordIsRecordTwoAndMarkedSlotsPointAtIt) {
  Rebuilt rebuilt = RebuildWith(OneIndividual({{8, "Ohio"}, {16, "Iowa"}}),
                                "5"
                                "7");
  EXPECT_EQ("4|NAME|2", testsupport::DescribeName(rebuilt.names, 1));  // Iowa went left
  EXPECT_EQ("3|USA|0", testsupport::DescribeName(rebuilt.names, 2));   // Ohio
  EXPECT_EQ(2, testsupport::SlotPointerOf(rebuilt.individuals, paf::kIndividual, 1, 9));
  EXPECT_EQ(2, testsupport::SlotPointerOf(rebuilt.individuals, paf::kIndividual, 1, 17));
  EXPECT_EQ(0, testsupport::SlotPointerOf(rebuilt.individuals, paf::kIndividual, 1, 13));
}

// The menu's answers reach the edits in their own order: birth and death,
// christening, burial on the screen; the fields birth and death, burial,
// christening.
TEST(EditRebuildTest, AChoiceScriptThroughTheMenu) {
  testsupport::Database db = OneIndividual({{7, "Essex"},  // birth county, level 2
                                            {8, "Massachusetts"},
                                            {11, "Adams"},  // christening: county in level 3
                                            {12, "Adams"},
                                            {13, "Ohio"},
                                            {19, "Kent"},  // burial county, level 2
                                            {20, "Delaware"},
                                            {21, "Vermont"}});
  Rebuilt rebuilt = RebuildWith(db,
                                "1"
                                "232"
                                "3"
                                "344"
                                "5"
                                "7");
  EXPECT_EQ("Essex Co.", rebuilt.Text(paf::kIndividual, 1, 7));
  EXPECT_EQ("MA", rebuilt.Text(paf::kIndividual, 1, 8));  // level three follows birth and death: 3
  EXPECT_EQ("Adams", rebuilt.Text(paf::kIndividual, 1, 11));
  EXPECT_EQ("Adams Co.", rebuilt.Text(paf::kIndividual, 1, 12));
  EXPECT_EQ("OH", rebuilt.Text(paf::kIndividual, 1, 13));  // level four: christening answered 4
  EXPECT_EQ("Kent Co.", rebuilt.Text(paf::kIndividual, 1, 19));
  EXPECT_EQ("DE", rebuilt.Text(paf::kIndividual, 1, 20));
  EXPECT_EQ("USA", rebuilt.Text(paf::kIndividual, 1, 21));  // Delaware marks the burial
  EXPECT_EQ("USA", rebuilt.Text(paf::kIndividual, 1, 9));
}

// A database of texts that the edits must neither cut nor turn into another
// state, rebuilt with the county term added and with it removed, the states
// made codes both times. Each slot is checked by the 17 bytes of the text
// area it points to, and everything but the slots stays as it was.
TEST(EditRebuildTest, NoEditCutsANameOrGivesAWrongState) {
  struct Place {
    int slot;
    const char* text;
    const char* added;    // after "1222" "3333"
    const char* removed;  // after "2222" "3333"
  };
  const std::vector<std::vector<Place>> individuals = {
      {{7, "East Baton Rouge", "East Baton Rouge", "East Baton Rouge"},
       {8, "Louisiana", "LA", "LA"},
       {11, "Lake Cowichan", "Lake Cowichan", "Lake Cowichan"},
       {12, "Ohio", "OH", "OH"},
       {15, "San Bernardino", "San Bernardino", "San Bernardino"},
       {16, "California", "CA", "CA"},
       {19, "Contra Costa", "Contra Costa Co.", "Contra Costa"},
       {20, "CA.", "CA", "CA"}},
      {{7, "Orleans PARISH", "Orleans Par.", "Orleans PARISH"},
       {8, "La.", "LA", "LA"},
       {11, "Adams County", "Adams Co.", "Adams"},
       {12, "Iowa", "IA", "IA"},
       {15, "ABCDEFGHIJKLM Co", "ABCDEFGHIJKLM Co", "ABCDEFGHIJKLM"},
       {16, "Texas", "TX", "TX"},
       {19, "ADAMS COUNTY", "ADAMS Par.", "ADAMS COUNTY"},
       {20, "Louisiana", "LA", "LA"}},
      {{7, "Lake Como", "Lake Como Co.", "Lake Como"},
       {8, "Ohio", "OH", "OH"},
       {11, "Adams Cox Co.", "Adams Cox Co.", "Adams Cox"},
       {12, "Iowa", "IA", "IA"},
       {15, "Deer Park", "Deer Park Par.", "Deer Park"},
       {16, "Louisiana", "LA", "LA"},
       {19, "Cook Co.,", "Cook Co.", "Cook"},
       {20, "Illinois", "IL", "IL"}},
      {{7, "Red Cow", "Red Cow Co.", "Red Cow"},
       {8, "Maine", "ME", "ME"},
       {11, "Orleans Par", "Orleans Par.", "Orleans"},
       {12, "Louisiana", "LA", "LA"},
       {15, "Des Moines Co", "Des Moines Co.", "Des Moines"},
       {16, "Iowa", "IA", "IA"}},
      // States that only a variant inside a word would turn into a code.
      {{8, "Okla.", "OK", "OK"},
       {12, "Wisc.", "WI", "WI"},
       {16, "N. Dak.", "ND", "ND"},
       {20, "Washington, D.C.", "DC", "DC"}},
      {{8, "Ala.", "Ala.", "Ala."},
       {12, "Kans.", "Kans.", "Kans."},
       {16, "N.Dak.", "N.Dak.", "N.Dak."},
       {20, "W.Va.", "W.Va.", "W.Va."}},
      {{8, "Ont.", "Ont.", "Ont."},
       {12, "Cal.", "Cal.", "Cal."},
       {16, "Sask.", "Sask.", "Sask."},
       {20, "St. Louis", "LA", "LA"}},
  };
  std::vector<std::string> texts;
  std::vector<std::string> records;
  for (const std::vector<Place>& places : individuals) {
    testsupport::Slots slots;
    for (const Place& place : places) {
      texts.push_back(place.text);
      slots.push_back({place.slot, static_cast<paf::NamePointer>(texts.size())});
    }
    records.push_back(testsupport::Individual(slots));
  }
  const testsupport::Database db{testsupport::IndividualFile(records),
                                 testsupport::MarriageFile({}),
                                 testsupport::NameFile(texts, testsupport::Padding::kBlanks)};

  for (bool add : {true, false}) {
    SCOPED_TRACE(add ? "added" : "removed");
    Rebuilt rebuilt = RebuildWith(db, add ? "1222"
                                            "3333"
                                            "7"
                                          : "2222"
                                            "3333"
                                            "7");
    for (uint32_t rin = 1; rin <= individuals.size(); ++rin) {
      std::string expected_record = db.individuals.substr(rin * 92, 92);
      const std::string record = rebuilt.individuals.substr(rin * 92, 92);
      for (const Place& place : individuals[rin - 1]) {
        EXPECT_EQ(Stored(add ? place.added : place.removed),
                  rebuilt.Area(paf::kIndividual, rin, place.slot))
            << place.text << ", slot " << place.slot;
        // The slot's two bytes hold the new pointer.
        const std::size_t low = paf::kIndividualSlotOffsets[place.slot - 1];
        expected_record.replace(low, 2, record.substr(low, 2));
      }
      EXPECT_EQ(expected_record, record) << "RIN " << rin;
    }
  }
}

// Option 1 on county texts that carry a term in some form of their own,
// each the birth county of one individual below a state that makes it a
// county ('S') or a Louisiana parish ('P'): one standard term at the end,
// never two, and no word cut away. (Texts that differ only in capitals
// share one record of the new name file, so each name appears once.)
TEST(EditRebuildTest, AddingTheCountyTermLeavesOneTerm) {
  struct County {
    const char* text;
    const char* state;
    const char* added;
  };
  const County counties[] = {
      {"ADAMS COUNTY", "Iowa", "ADAMS Co."},
      {"Lake co", "Ohio", "Lake Co."},
      {"Orleans PAR.", "La.", "Orleans Par."},
      {"Orleans PARISH", "La.", "Orleans Par."},
      {"LA COSTA CO", "California", "LA COSTA Co."},
      {"Adams Co", "Louisiana", "Adams Par."},
      {"Adams CO,", "Louisiana", "Adams Par."},
      {"Polk County Seat", "Iowa", "Polk County Seat"},
      {"Kent Co. Road", "Louisiana", "Kent Co. Road"},
      {"Essex", "Iowa", "Essex Co."},
      {"Story CO.", "Iowa", "Story Co."},
      {"Grant County", "Louisiana", "Grant Par."},
      {"Orleans Par", "Louisiana", "Orleans Par."},
      {"Contra Costa", "California", "Contra Costa Co."},
      {"East Baton Rouge", "Louisiana", "East Baton Rouge"},
      {"Lake Como", "Ohio", "Lake Como Co."},
  };
  std::vector<std::string> texts;
  std::vector<std::string> records;
  for (const County& county : counties) {
    texts.push_back(county.text);
    const auto county_record = static_cast<paf::NamePointer>(texts.size());
    texts.push_back(county.state);
    const auto state_record = static_cast<paf::NamePointer>(texts.size());
    records.push_back(testsupport::Individual({{7, county_record}, {8, state_record}}));
  }
  const testsupport::Database db{testsupport::IndividualFile(records),
                                 testsupport::MarriageFile({}),
                                 testsupport::NameFile(texts, testsupport::Padding::kBlanks)};
  testsupport::TorvelRunOptions options;
  options.menu_keys =
      "1222"
      "7";
  const testsupport::TorvelOutcome outcome = testsupport::RunTorvel(db, options);
  ASSERT_EQ("", outcome.error);
  const Rebuilt rebuilt{outcome.database()};
  for (uint32_t rin = 1; rin <= std::size(counties); ++rin) {
    const County& county = counties[rin - 1];
    EXPECT_EQ(Stored(county.added), rebuilt.Area(paf::kIndividual, rin, 7))
        << county.text << " in " << county.state;
    EXPECT_EQ(county.state, rebuilt.Text(paf::kIndividual, rin, 8));
  }
}

}  // namespace
}  // namespace torvel
