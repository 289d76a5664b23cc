#include "torvel/suggest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "testsupport/database.h"
#include "tools/paf_builder.h"

namespace torvel {
namespace {

using testsupport::Padding;
using testsupport::Slots;

constexpr int kBirthDeath1 = 0;  // birth/death level 1
constexpr int kBirthDeath2 = 1;
constexpr int kBirthDeath3 = 2;
constexpr int kBurial4 = 11;

TEST(SuggestTest, VariantsAreTheSameTextsAfterTheRulesAndNothingElse) {
  struct Case {
    const char* a;
    const char* b;
    bool state_level;
    bool variants;
  };
  const Case cases[] = {
      // Case, blanks and punctuation.
      {"Essex CO,", "Essex Co.", false, true},
      {"Essex Co.", "ESSEX CO", false, true},
      {"St. Louis", "St Louis", false, true},
      {"Saint-Jean", "SAINT JEAN", false, true},
      {"K\x94ln", "K\x99LN", false, true},  // Köln, KÖLN
      {"Sault Ste. Marie", "Sault Ste Marie", false, true},
      // The county and parish terms in their forms.
      {"Essex County", "Essex Co.", false, true},
      {"Essex Co", "Essex county", false, true},
      {"Orleans Parish", "Orleans Par.", false, true},
      {"Orleans PAR", "Orleans parish", false, true},
      // States and provinces by name, code and abbreviation, where they stand.
      {"Massachusetts", "MA", true, true},
      {"Mass.", "Massachusetts", true, true},
      {"N.Y.", "New York", true, true},
      {"W. Va.", "West Virginia", true, true},
      {"Que.", "PQ", true, true},
      {"Quebec", "QC", true, true},
      {"District of Colu", "D.C.", true, true},
      {"Washington", "WA", true, true},
      // Near misses.
      {"Lake Como", "Lake Co.", false, false},
      {"Essex", "Essex Co.", false, false},
      {"Essex", "Essex Co.", true, false},
      {"Washington", "Washington Co.", true, false},
      {"Washington", "Washington Co.", false, false},
      {"Orleans Par.", "Orleans Co.", false, false},
      {"Essex Co.", "Essex Par.", false, false},
      {"Massachusetts", "MA", false, false},  // a state only where states stand
      {"Kent", "Kentucky", true, false},
      {"Virginia", "West Virginia", true, false},
      {"Kansas", "Arkansas", true, false},
      {"New York", "York", true, false},
      {"District 9", "District 6", false, false},
      {"Koln", "K\x94ln", false, false},
      {"USA", "United States", true, false},
      {"Co.", "Colorado", true, true},  // alone in a state's level, Co. is Colorado
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariantKey(c.a, c.state_level) == VariantKey(c.b, c.state_level), c.variants)
        << c.a << " / " << c.b << (c.state_level ? " (state level)" : "");
  }
  // A text without letters or digits is no variant of another.
  EXPECT_EQ(VariantKey("?", false), "");
  EXPECT_EQ(VariantKey("--", true), "");
}

std::string Lines(const std::vector<ListedChange>& changes) {
  std::string lines;
  for (const ListedChange& change : changes) {
    lines += std::to_string(change.count) + " " + PlaceGroupName(change.group) + ": " +
             change.old_text + " -> " + change.new_text + "\n";
  }
  return lines;
}

TEST(SuggestTest, EachVariantGoesToTheFormThatMostSlotsOfItsGroupHold) {
  GroupTexts texts;
  texts[kBirthDeath2] = {{"Essex CO,", 2}, {"Essex Co.", 5}, {"ESSEX CO", 1},   {"Essex", 7},
                         {"Lake Co.", 3},  {"Lake Como", 9}, {"Lake County", 4}};
  // A tie: a form in capitals and small letters first, then code page order.
  texts[kBirthDeath3] = {{"OHIO", 3}, {"Ohio", 3}, {"OH", 3}, {"Mass.", 2}, {"Mass", 2}, {"MA", 1}};
  // Only case apart: one record in the new name file, so no line.
  texts[kBirthDeath1] = {{"Salem", 4}, {"SALEM", 1}, {"Salem.", 2}};
  // The same texts in another group are that group's own.
  texts[kBurial4] = {{"Essex CO,", 1}};
  EXPECT_EQ(Lines(SuggestChanges(texts)),
            "3 birth/death level 2: Lake Co. -> Lake County\n"
            "3 birth/death level 3: OH -> Ohio\n"
            "2 birth/death level 1: Salem. -> Salem\n"
            "2 birth/death level 2: Essex CO, -> Essex Co.\n"
            "2 birth/death level 3: Mass. -> Mass\n"
            "1 birth/death level 2: ESSEX CO -> Essex Co.\n"
            "1 birth/death level 3: MA -> Mass\n");
}

TEST(SuggestTest, TheFormIsOneANameRecordHolds) {
  GroupTexts texts;
  // 17 characters, as PAF writes a record without its closing 0.
  texts[kBirthDeath1] = {
      {"Sainte Genevieve.", 9}, {"Sainte Genevieve", 2}, {"sainte genevieve", 1}};
  EXPECT_EQ(Lines(SuggestChanges(texts)),
            "9 birth/death level 1: Sainte Genevieve. -> Sainte Genevieve\n");
}

TEST(SuggestTest, TheDatabaseGivesTheTextsOfTheLivePlaceSlots) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db(Padding::kBlanks);
  const paf::NamePointer smith = db.AddName("Smith");
  const paf::NamePointer essex = db.AddName("Essex Co.");
  const paf::NamePointer essex2 = db.AddName("ESSEX CO");
  const paf::NamePointer mass = db.AddName("Mass.");
  db.AddIndividual({{1, smith},
                    {paf::IndividualPlaceSlot(paf::kBirth, 2), essex},
                    {paf::IndividualPlaceSlot(paf::kDeath, 2), essex2},
                    {paf::IndividualPlaceSlot(paf::kBirth, 3), mass}});
  db.AddIndividual({{paf::IndividualPlaceSlot(paf::kBirth, 2), essex2}}, /*deleted=*/true);
  // A pointer beyond the name file names nothing.
  db.AddIndividual({{paf::IndividualPlaceSlot(paf::kBurial, 2), 900}});
  db.AddMarriage({{2, essex2}, {5, smith}});
  db.WriteTo(dir);
  const DatabaseTexts read = ReadPlaceTexts(platform::HostFileSystem(), dir.path());
  ASSERT_FALSE(read.in_use);
  EXPECT_EQ(read.texts[kBirthDeath2], (TextCounts{{"ESSEX CO", 1}, {"Essex Co.", 1}}));
  EXPECT_EQ(read.texts[kBirthDeath3], (TextCounts{{"Mass.", 1}}));
  EXPECT_EQ(read.texts[PlaceGroupOf(paf::kMarriage, 2)], (TextCounts{{"ESSEX CO", 1}}));
  EXPECT_TRUE(read.texts[PlaceGroupOf(paf::kIndividual, 19)].empty());
}

TEST(SuggestTest, TheDemoGetsItsStatesCountiesAndCountriesInOneFormEach) {
  platform::ScopedTempDir dir;
  tools::MakeDemoDatabase().Files().WriteTo(dir);
  const std::string lines =
      Lines(SuggestChanges(ReadPlaceTexts(platform::HostFileSystem(), dir.path()).texts));
  for (const char* line : {"birth/death level 3: OH -> Ohio\n", "level 4: U.S.A. -> USA\n",
                           "birth/death level 3: Illinois -> Ill.\n",
                           "birth/death level 2: Orleans Par. -> Orleans Parish\n"}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << " in\n" << lines;
  }
  // No line between places that differ.
  for (const char* text : {"England", "Canada", "Essex CO,", "United States"}) {
    EXPECT_EQ(lines.find(std::string(" -> ") + text + "\n"), std::string::npos) << text;
  }
}

// A database of places of which some are planted as one place in several
// forms, among others that look alike and are not: each planted place is
// found, with all its forms, and nothing else is.
TEST(SuggestTest, GeneratedDatabasesGiveThePlantedVariantsAndNothingElse) {
  struct Planted {
    int level;
    std::vector<std::string> forms;
  };
  const std::vector<Planted> planted = {
      {2, {"Essex Co.", "Essex CO,", "ESSEX COUNTY", "essex co"}},
      {2, {"Orleans Parish", "Orleans Par.", "ORLEANS PAR"}},
      {3, {"Massachusetts", "MA", "Mass.", "MASS"}},
      {3, {"New York", "N.Y.", "NY", "NEW YORK."}},
      {1, {"St. Louis", "St Louis", "ST. LOUIS."}},
      {4, {"USA", "U.S.A.", "U. S. A."}},
  };
  // Alike, yet other places: each is the only form of its place.
  const std::vector<std::pair<int, std::string>> others = {
      {2, "Essex"},       {2, "Lake Co."},       {2, "Lake Como"},     {2, "Washington Co."},
      {3, "Washington"},  {3, "Washington Co."}, {3, "Kent"},          {3, "Kentucky"},
      {3, "Virginia"},    {3, "West Virginia"},  {1, "St. Louis Co."}, {4, "United States"},
      {2, "Orleans Co."}, {1, "Lake"},           {3, "York"},          {1, "Salem"},
  };
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    std::mt19937 random(seed);
    testsupport::DatabaseBuilder db(Padding::kBlanks);
    std::map<std::string, paf::NamePointer> pointers;
    auto pointer = [&](const std::string& text) {
      auto [it, added] = pointers.try_emplace(text, 0);
      if (added) it->second = db.AddName(text);
      return it->second;
    };
    // Each form of a planted place a number of times of its own, so that
    // its most frequent form is plain; other places as often as they come.
    std::vector<std::pair<int, std::string>> slots;
    std::map<std::string, std::string> expected;  // old -> new, by level and old text
    for (const Planted& place : planted) {
      std::vector<int> counts(place.forms.size());
      std::iota(counts.begin(), counts.end(), 1);
      std::shuffle(counts.begin(), counts.end(), random);
      const std::size_t most = std::max_element(counts.begin(), counts.end()) - counts.begin();
      for (std::size_t i = 0; i < place.forms.size(); ++i) {
        for (int n = 0; n < counts[i]; ++n) slots.push_back({place.level, place.forms[i]});
        if (i != most) {
          expected[std::to_string(place.level) + place.forms[i]] = place.forms[most];
        }
      }
    }
    for (const auto& [level, text] : others) {
      for (int n = 1 + random() % 3; n > 0; --n) slots.push_back({level, text});
    }
    std::shuffle(slots.begin(), slots.end(), random);
    // Each slot in the birth of an individual of its own, so that every
    // level is one group.
    for (const auto& [level, text] : slots) {
      db.AddIndividual({{paf::IndividualPlaceSlot(paf::kBirth, level), pointer(text)}});
    }
    platform::ScopedTempDir dir;
    db.WriteTo(dir);
    std::map<std::string, std::string> suggested;
    for (const ListedChange& change :
         SuggestChanges(ReadPlaceTexts(platform::HostFileSystem(), dir.path()).texts)) {
      suggested[std::to_string(PlaceGroupLevel(change.group)) + change.old_text] = change.new_text;
    }
    EXPECT_EQ(suggested, expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

struct SuggestRun {
  int status;
  std::string out, err;
};

SuggestRun Suggest(const std::string& list, const std::string& dir) {
  std::ostringstream out, err;
  const int status = RunSuggest(platform::HostFileSystem(), list, dir, out, err);
  return {status, out.str(), err.str()};
}

TEST(SuggestTest, TheCommandWritesTheListAndChangesNothingElse) {
  platform::ScopedTempDir dir;
  const testsupport::Database demo = tools::MakeDemoDatabase().Files();
  demo.WriteTo(dir);
  platform::ScopedTempDir lists;
  const std::string list = lists.path() + "changes.tsv";
  const SuggestRun run = Suggest(list, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Suggested 26 changes of 41 places in " + list, 0), 0u) << run.out;
  EXPECT_EQ(testsupport::Database::ReadFrom(dir), demo);
  EXPECT_EQ(testsupport::ReadDirectory(dir.path()).size(), 3u);
  // What it wrote is a list that --apply takes.
  const JudgedChangeList judged =
      JudgeChangeList(testsupport::ReadDirectory(lists.path()).at("changes.tsv"));
  EXPECT_TRUE(judged.refusals.empty());
  EXPECT_EQ(judged.rules.rules().size(), 26u);
}

TEST(SuggestTest, TheCommandSaysWhyItWritesNoList) {
  platform::ScopedTempDir dir;
  testsupport::DatabaseBuilder db(Padding::kBlanks);
  db.AddIndividual({{paf::IndividualPlaceSlot(paf::kBirth, 1), db.AddName("Salem")}});
  db.WriteTo(dir);
  platform::ScopedTempDir lists;
  const std::string list = lists.path() + "changes.tsv";

  SuggestRun run = Suggest(list, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "No place texts look like one place written in several ways: " + list +
                         " holds only its header.\n");
  EXPECT_EQ(testsupport::ReadDirectory(lists.path()).at("changes.tsv"),
            std::string(kChangeListColumns) + "\n");

  run = Suggest(list, lists.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "torvel: there are no PAF data files in " + lists.path() + "\n");

  // Never over a file of the database.
  const std::string before = testsupport::ReadDirectory(dir.path()).at("NAME2.DAT");
  run = Suggest(dir.path() + "name2.dat", dir.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--suggest writes none of TORVEL's files"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::ReadDirectory(dir.path()).at("NAME2.DAT"), before);

  {
    const std::unique_ptr<platform::DirectoryLock> lock = platform::HostFileSystem().LockDirectory(
        dir.path() + "indiv2.dat", platform::LockMode::kExclusive);
    run = Suggest(list, dir.path());
  }
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "torvel: another program is using the data files in " + dir.path() + "\n");
}

}  // namespace
}  // namespace torvel
