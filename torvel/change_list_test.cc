#include "torvel/change_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvel {
namespace {

const std::string kHeader = std::string(kChangeListColumns) + "\n";

// The new text that `rules` give a slot, "(none)" when no rule does.
std::string NewTextOf(const ChangeRules& rules, ChangeKind kind, int group,
                      std::string_view old_text, std::string_view above = "") {
  const uint32_t id = rules.Find(kind, group, old_text, above);
  return id == ChangeRules::kNone ? "(none)" : rules.rule(id).new_text;
}

ChangeRules Judged(const std::string& list) {
  JudgedChangeList judged = JudgeChangeList(list);
  EXPECT_TRUE(judged.refusals.empty()) << judged.refusals.front();
  return std::move(judged.rules);
}

constexpr int kBirthDeath2 = 1;  // birth/death level 2
constexpr int kBirthDeath4 = 3;
constexpr int kMarriage3 = 14;

TEST(ChangeListTest, SlotsFallIntoTheGroupsThatShareTheirLevelQuestions) {
  struct Case {
    paf::RecordKind kind;
    int slot;
    const char* places;
    int above;  // the slot that Level above names
  };
  const Case cases[] = {
      {paf::kIndividual, 1, "name", 0},
      {paf::kIndividual, 5, "name", 0},
      {paf::kIndividual, 6, "birth/death level 1", 7},
      {paf::kIndividual, 7, "birth/death level 2", 8},
      {paf::kIndividual, 15, "birth/death level 2", 16},
      {paf::kIndividual, 9, "birth/death level 4", 8},
      {paf::kIndividual, 11, "christening level 2", 12},
      {paf::kIndividual, 21, "burial level 4", 20},
      {paf::kIndividual, 22, "name", 0},
      {paf::kMarriage, 1, "marriage level 1", 2},
      {paf::kMarriage, 3, "marriage level 3", 4},
      {paf::kMarriage, 4, "marriage level 4", 3},
      {paf::kMarriage, 5, "name", 0},
  };
  for (const Case& c : cases) {
    const int group = PlaceGroupOf(c.kind, c.slot);
    EXPECT_EQ(PlaceGroupName(group), c.places) << "slot " << c.slot;
    EXPECT_EQ(SlotAbove(c.kind, c.slot), c.above) << "slot " << c.slot;
    const std::string places = c.places;
    EXPECT_EQ(PlaceGroupLevel(group), group == kNameSlots ? 0 : places.back() - '0');
  }
  EXPECT_EQ(PlaceGroupOf(paf::kIndividual, 15), kBirthDeath2);
  EXPECT_EQ(PlaceGroupOf(paf::kMarriage, 3), kMarriage3);
}

TEST(ChangeListTest, AListReadsBackAsItWasWrittenWhateverBytesItsTextsHold) {
  // A control code, a tab, a no-break space, a leading blank and a text of
  // 17 characters, as NAME2.DAT may hold them, each one glyph of the list.
  const std::vector<ListedChange> changes = {
      {3, false, kBirthDeath2, "", "Franklin", "Franklin Co."},
      {2, false, kBirthDeath2, "Louisiana", "Orleans", "Orleans Par."},
      {1, false, kBirthDeath2, "Vermont", "Orleans", "Orleans Co."},
      {1, false, kMarriage3, "", std::string("Tab\tand\x01", 8), "  Leading \xFF"},
      {1, false, kMarriage3, "", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
      {15, true, kBirthDeath4, "Ohio", "", "USA"},
      {2, true, kBirthDeath4, "", "USA.", ""},
      {1, false, kNameSlots, "", "SMITH", "Smith"},
  };
  const std::string text = ChangeListText(changes);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Count\tChange\tPlaces\tLevel above\tOld text\tNew text");
  EXPECT_NE(text.find("1\ttext\tmarriage level 3\t\tTab○and☺\t  Leading \u00A0\n"),
            std::string::npos)
      << text;
  const ChangeRules rules = Judged(text);
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "Franklin", "Ohio"), "Franklin Co.");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "Orleans", "Louisiana"),
            "Orleans Par.");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "Orleans", "Vermont"), "Orleans Co.");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "Orleans", "France"), "(none)");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kMarriage3, std::string("Tab\tand\x01", 8)),
            "  Leading \xFF");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kMarriage3, "ABCDEFGHIJKLMNOPQ"),
            "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kUsaSet, kBirthDeath4, "", "Ohio"), "USA");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kUsaSet, kBirthDeath4, "", "Ontario"), "(none)");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kUsaClear, kBirthDeath4, "USA."), "");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath4, "USA."), "(none)");
  EXPECT_EQ(rules.name_lines(), std::vector<int>{9});
  EXPECT_FALSE(rules.NamesOldText("SMITH"));
}

TEST(ChangeListTest, ALineThatSaysMoreOfWhereItHoldsWins) {
  const ChangeRules rules = Judged(kHeader +
                                   "\ttext\tevery place\t\tOrleans\tEvery\n"
                                   "\ttext\tevery place\tLouisiana\tOrleans\tEvery under\n"
                                   "\ttext\tbirth/death level 2\t\tOrleans\tGroup\n"
                                   "\ttext\tbirth/death level 2\tLouisiana\tOrleans\tGroup under\n"
                                   "\ttext\tmarriage level 3\t\tOrleans\tMarriage\n");
  struct Case {
    int group;
    const char* above;
    const char* new_text;
  };
  const Case cases[] = {
      {kBirthDeath2, "Louisiana", "Group under"},
      {kBirthDeath2, "Vermont", "Group"},
      {kBirthDeath2, "", "Group"},
      {kMarriage3, "Louisiana", "Marriage"},
      {kBirthDeath4, "Louisiana", "Every under"},
      {kBirthDeath4, "LOUISIANA", "Every"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, c.group, "Orleans", c.above), c.new_text)
        << PlaceGroupName(c.group) << " under " << c.above;
  }
  // Old texts match as NAME2.DAT holds them, capitals and all.
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "ORLEANS"), "(none)");
}

TEST(ChangeListTest, ListsFromEditorsAndSpreadsheetsAreReadAlike) {
  // A byte order mark, line ends of CR LF, columns in another order and
  // without Count and Change, names of columns and groups in other
  // capitals, blanks around them, trailing blanks behind texts, empty rows
  // and a line said twice.
  const ChangeRules rules = Judged(
      "\xEF\xBB\xBFOld Text\t  PLACES \tnew text\r\n"
      "Essex CO,  \tBirth/Death  Level 2\tEssex Co.  \r\n"
      "\t\t\r\n"
      "\r\n"
      "Essex CO,\tbirth/death level 2\tEssex Co.\r\n"
      "Lancs\tburial level 3\tLancashire");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath2, "Essex CO,"), "Essex Co.");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, 10, "Lancs"), "Lancashire");
  ASSERT_EQ(rules.rules().size(), 2u);
  EXPECT_EQ(rules.rules()[0].lines, (std::vector<int>{2, 5}));
}

TEST(ChangeListTest, AHeaderAloneIsAnEmptyList) {
  EXPECT_TRUE(Judged(kHeader).empty());
  EXPECT_TRUE(Judged("Places\tOld text\tNew text").empty());
}

TEST(ChangeListTest, ARefusedListNamesEveryFaultUpToTwenty) {
  std::string list = kHeader;
  for (int i = 0; i < 25; ++i) list += "\ttext\tnowhere\t\tA\tB\n";
  list += "\ttext\tburial level 1\t\tA\tB\n";
  const JudgedChangeList judged = JudgeChangeList(list);
  ASSERT_EQ(judged.refusals.size(), 21u);
  EXPECT_EQ(judged.refusals[0].substr(0, 8), "line 2: ");
  EXPECT_EQ(judged.refusals[19].substr(0, 9), "line 21: ");
  EXPECT_EQ(judged.refusals[20], "and 5 more lines refused");
}

TEST(ChangeListTest, TheSameOldTextMayChangeDifferentlyWhereTheLinesHoldInDifferentPlaces) {
  // Other groups, other levels above, a line for every place and the two
  // USA options each hold on their own.
  const ChangeRules rules = Judged(kHeader +
                                   "\ttext\tbirth/death level 4\t\tUSA\tU.S.A.\n"
                                   "\ttext\tburial level 4\t\tUSA\tUnited States\n"
                                   "\ttext\tevery place\t\tUSA\tUS\n"
                                   "\ttext\tbirth/death level 4\tOhio\tUSA\tOhio USA\n"
                                   "\tUSA\tbirth/death level 4\t\tUSA\tUSA\n"
                                   "\tUSA\tbirth/death level 4\t\tUSA\t\n");
  EXPECT_EQ(rules.rules().size(), 6u);
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kText, kBirthDeath4, "USA", "Ohio"), "Ohio USA");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kUsaSet, kBirthDeath4, "USA"), "USA");
  EXPECT_EQ(NewTextOf(rules, ChangeKind::kUsaClear, kBirthDeath4, "USA"), "");
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

std::string Listed(const std::vector<ListedChange>& changes) {
  std::string lines;
  for (const ListedChange& c : changes) {
    lines += std::to_string(c.count) + (c.usa ? " USA " : " text ") + PlaceGroupName(c.group) +
             " [" + c.above + "] " + c.old_text + " -> " + c.new_text + "\n";
  }
  return lines;
}

TEST(ChangeCollectorTest, ALineNamesTheLevelAboveOnlyWhereItsChangeDependsOnIt) {
  ChangeCollector collector;
  // The same everywhere: one line.
  collector.AddPlace(kBirthDeath2, "Ohio", "Franklin", "Franklin Co.", 2);
  collector.AddPlace(kBirthDeath2, "Iowa", "Franklin", "Franklin Co.");
  // Two ways, and not at all under France: a line under each state.
  collector.AddPlace(kBirthDeath2, "Louisiana", "Orleans", "Orleans Par.", 3);
  collector.AddPlace(kBirthDeath2, "Vermont", "Orleans", "Orleans Co.");
  collector.AddPlace(kBirthDeath2, "France", "Orleans", "Orleans", 2);
  // Unchanged everywhere: no line; in another group: a line of its own.
  collector.AddPlace(kBirthDeath2, "England", "Essex", "Essex", 4);
  collector.AddPlace(kMarriage3, "", "Essex", "Essex Co.");
  // Level four under the USA option: marked everywhere, or under some level threes.
  collector.AddLevelFour(kBirthDeath4, "Ohio", "U.S.A.", "USA", 2);
  collector.AddLevelFour(kBirthDeath4, "Iowa", "U.S.A.", "USA");
  collector.AddLevelFour(kBirthDeath4, "Ohio", "", "USA", 5);
  collector.AddLevelFour(kBirthDeath4, "", "", std::nullopt, 9);
  collector.AddLevelFour(kBirthDeath4, "England", "", std::nullopt);
  collector.AddLevelFour(kBirthDeath4, "Ohio", "Ohio", std::nullopt);
  // A marked level four whose own text changed as well.
  collector.AddPlace(kBirthDeath4, "Ohio", "Ohio", "OH");
  collector.AddName("SMITH", "Smith", 2);
  collector.AddName("Jones", "Jones");
  EXPECT_EQ(Listed(collector.Changes()),
            "3 text birth/death level 2 [] Franklin -> Franklin Co.\n"
            "3 text birth/death level 2 [Louisiana] Orleans -> Orleans Par.\n"
            "2 text name [] SMITH -> Smith\n"
            "1 text birth/death level 2 [Vermont] Orleans -> Orleans Co.\n"
            "1 text birth/death level 4 [] Ohio -> OH\n"
            "1 text marriage level 3 [] Essex -> Essex Co.\n"
            "5 USA birth/death level 4 [Ohio]  -> USA\n"
            "3 USA birth/death level 4 [] U.S.A. -> USA\n");
}

TEST(ChangeCollectorTest, ItsListIsOneThatTheJudgeTakes) {
  // Slots that changed two ways under one level above give the line of
  // the most of them, so that the list holds no two lines that disagree.
  ChangeCollector collector;
  collector.AddPlace(kBirthDeath2, "Ohio", "Adams", "Adams Co.", 3);
  collector.AddPlace(kBirthDeath2, "Ohio", "Adams", "Adams", 1);
  collector.AddPlace(kBirthDeath2, "Ohio", "Adams", "ADAMS CO.", 2);
  collector.AddPlace(kBirthDeath2, "", "Adams", "Adams");
  const std::vector<ListedChange> changes = collector.Changes();
  EXPECT_EQ(Listed(changes), "3 text birth/death level 2 [Ohio] Adams -> Adams Co.\n");
  EXPECT_TRUE(JudgeChangeList(ChangeListText(changes)).refusals.empty());
}

}  // namespace
}  // namespace torvel
