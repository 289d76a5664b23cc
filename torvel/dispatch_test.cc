/*
 * Runs the edit dispatch over whole individual and marriage records and checks the edited texts
 * and the final slot pointers. The table tests hand their cases to ExpectRecord, which fills a
 * zeroed record with pointers into a small NAME2.DAT, puts each filled slot through
 * DecideSlotEdit, collects the marks and ends with ApplyUsaMarks. Two more tests call the key,
 * edit and mark functions directly, for blank choices and for slots that take no edit, and the
 * last compares the raw bytes that ApplyUsaMarks writes. The Text numbers and the list of names in
 * SetUp share one order, on which the table cases depend.
 */
#include "torvel/dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/testing.h"
#include "testsupport/database.h"

namespace torvel {
namespace {

// Records of the test's NAME2.DAT.
enum Text : paf::NamePointer {
  // The numbers are record numbers, so they must follow the order of the strings in SetUp: a name
  // added in the middle of one list goes in the same place in the other. They start at 1 because
  // pointer 0 stands for an empty slot.
  kSalem = 1,
  kEssex,
  kMassachusetts,
  kLouisiana,
  kEngland,
  kDover,
  kKent,
  kDelaware,
  kOhio,
  kOntario,
  kUsa,
  kUsaPoint,
  kUsaSmall,
  kUsaPoints,
  kEssexCo,
  kKentCo,
  kDoverCo,
  kMa,
};

// The pointer the stand-in for the new name file gives a slot's text.
paf::NamePointer NewPointer(int slot) { return static_cast<paf::NamePointer>(100 + slot); }

const char* KindName(paf::RecordKind kind) {
  return kind == paf::kIndividual ? "individual" : "marriage";
}

// A record of each kind.
struct Records {
  // Zeroed, so a slot that a case does not list has pointer 0 and counts as empty.
  paf::IndividualRecord individual{};
  paf::MarriageRecord marriage{};

  uint8_t* Record(paf::RecordKind kind) {
    return kind == paf::kIndividual ? individual.data() : marriage.data();
  }
};

paf::NamePointer PointerOf(paf::RecordKind kind, Records& records, int slot) {
  return paf::GetSlotPointer(kind, records.Record(kind), slot).pointer;
}

// Takes the byte offsets from GetSlotPointer and writes through them, the same way ApplyUsaMarks
// reaches a level four.
void SetPointer(paf::RecordKind kind, Records& records, int slot, paf::NamePointer pointer) {
  uint8_t* bytes = records.Record(kind);
  paf::SetSlotPointer(bytes, pointer, paf::GetSlotPointer(kind, bytes, slot).offsets);
}

// Cuts the text at its first NUL, so that cases can give plain strings without padding. With no
// NUL, find gives npos and the whole text comes back.
std::string TextProper(const paf::PlaceText& text) { return text.substr(0, text.find('\0')); }

// One row of a table test. A slot left out of `texts` has its text unchecked, but pointers are
// checked for the whole record: one left out of `changed` must end as NewPointer's value, or as 0
// if it started empty.
struct RecordCase {
  const char* what;
  EditChoices choices;
  paf::RecordKind kind;
  std::map<int, paf::NamePointer> slots;    // the record's pointers into NAME2.DAT
  std::map<int, std::string> texts;         // texts proper after the edits
  std::map<int, paf::NamePointer> changed;  // final pointers other than the stored ones
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first string becomes record 1, kSalem, and the last record 18, kMa. The spellings
    // "USA.", "Usa" and "U.S.A." are there for the test that takes "USA" out.
    dir_.WriteFile("NAME2.DAT", testsupport::NameFile(
                                    {"Salem", "Essex", "Massachusetts", "Louisiana", "England",
                                     "Dover", "Kent", "Delaware", "Ohio", "Ontario", "USA", "USA.",
                                     "Usa", "U.S.A.", "Essex Co.", "Kent Co.", "Dover Co.", "MA"},
                                    testsupport::Padding::kBlanks));
    // Written in capitals and opened in small letters, as the driver opens it, so the test relies
    // on the file system matching the name in either case.
    file_ = Open("name2.dat");
    names_ = std::make_unique<paf::NameFile>(*file_);
  }

  std::unique_ptr<platform::RecordFile> Open(const std::string& name) {
    return platform::HostFileSystem().Open(dir_.DosPath() + name, paf::kNameRecordSize,
                                           platform::OpenMode::kRead);
  }

  // Walks the record's slots as the rebuild does: for each slot its edits,
  // judged by the old text of the slot above, and its new pointer; then
  // applies the marks. Checks the edited texts and every final pointer.
  void ExpectRecord(const RecordCase& c) {
    SCOPED_TRACE(c.what);
    Records records;
    // These are pointers into the old name file; the walk below replaces them slot by slot.
    for (const auto& [slot, pointer] : c.slots) SetPointer(c.kind, records, slot, pointer);
    UsaMarks marks;
    std::map<int, paf::PlaceText> texts;
    std::map<int, paf::NamePointer> expected;
    for (int slot = 1; slot <= paf::SlotCount(c.kind); ++slot) {
      paf::NamePointer pointer = PointerOf(c.kind, records, slot);
      expected[slot] = pointer == 0 ? 0 : NewPointer(slot);
      // An empty slot is not edited and cannot mark its event. An empty level three therefore
      // leaves level four alone, while an empty level four can still be filled through the mark of
      // its level three.
      if (pointer == 0) continue;
      // The walk goes upward, so slot + 1 still holds its old pointer here and gives the old text.
      // Walking downward would look up a number such as 108, which is no record of this NAME2.DAT.
      // The last slot has none above it and gets an empty text.
      const paf::PlaceText above = slot < paf::SlotCount(c.kind)
                                       ? names_->ReadPlaceText(PointerOf(c.kind, records, slot + 1))
                                       : paf::PlaceText();
      const SlotEdit edit =
          DecideSlotEdit(c.kind, slot, c.choices, names_->ReadPlaceText(pointer), above);
      texts[slot] = edit.text;
      // Event e sets bit e - 1. The subtraction cannot go below zero, since a slot without a place
      // has level 0, gets kStoredAsRead and so marks nothing.
      if (edit.marks_event)
        marks.set(static_cast<std::size_t>(PlaceOfSlot(c.kind, slot).event - 1));
      // Overwrites the old pointer, for example slot 9 with 109. A later write by ApplyUsaMarks
      // then stands out from the ordinary result.
      SetPointer(c.kind, records, slot, NewPointer(slot));
    }
    // Has to follow the loop: level three sets the mark before level four is walked, so a 2
    // written at slot 8 would be overwritten with 109 at slot 9.
    ApplyUsaMarks(c.kind, records.Record(c.kind), c.choices, marks);

    for (const auto& [slot, text] : c.texts) {
      EXPECT_EQ(text, TextProper(texts[slot])) << "slot " << slot;
    }
    // The exceptions replace the ordinary expectation, also for a slot that started empty, such as
    // slot 9 going from 0 to 2.
    for (const auto& [slot, pointer] : c.changed) expected[slot] = pointer;
    for (const auto& [slot, pointer] : expected) {
      EXPECT_EQ(pointer, PointerOf(c.kind, records, slot)) << "slot " << slot;
    }
  }

  // Members are destroyed in reverse order, so names_ goes before the file it was built on, and
  // the directory goes last. Keep this order of declaration.
  platform::ScopedTempDir dir_;
  std::unique_ptr<platform::RecordFile> file_;
  std::unique_ptr<paf::NameFile> names_;
};

constexpr paf::RecordKind I = paf::kIndividual;
constexpr paf::RecordKind M = paf::kMarriage;

// Slot 7 is birth level 2: (7 - 2) / 4 is event 1, and slot 8 above it is judged. Massachusetts
// answers 'S' and gives "Essex Co.", Louisiana answers 'P' and gives "Essex Par.", and England
// gives neither, so the text stays.
TEST_F(DispatchTest, CountyTermIsDecidedByTheStateInTheLevelAbove) {
  // Several rows also fill a level that was not chosen, to show that it keeps its text: with death
  // at level 3, slot 15 stays "Essex" while slot 16 becomes "Essex Co.". In the last row the term
  // goes under Louisiana too, although it reads "Co." and not "Par.".
  const RecordCase cases[] = {
      {"birth county at level 2 in Massachusetts",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '2'},
       I,
       {{6, kSalem}, {7, kEssex}, {8, kMassachusetts}},
       {{6, "Salem"}, {7, "Essex Co."}, {8, "Massachusetts"}},
       {}},
      {"birth county in Louisiana",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '2'},
       I,
       {{6, kSalem}, {7, kEssex}, {8, kLouisiana}},
       {{7, "Essex Par."}},
       {}},
      {"birth county in England",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '2'},
       I,
       {{6, kSalem}, {7, kEssex}, {8, kEngland}},
       {{7, "Essex"}},
       {}},
      {"christening county at level 3, birth and death at level 2",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '2', .CountyLevelChristening = '3'},
       I,
       {{11, kDover}, {12, kKent}, {13, kDelaware}},
       {{11, "Dover"}, {12, "Kent Co."}},
       {}},
      {"removing: christening county at level 3",
       {.CountyTermChoice = '2', .CountyLevelBirthDeath = '2', .CountyLevelChristening = '3'},
       I,
       {{7, kEssexCo}, {8, kMassachusetts}, {11, kDoverCo}, {12, kKentCo}, {13, kDelaware}},
       {{7, "Essex"}, {11, "Dover Co."}, {12, "Kent"}},
       {}},
      {"level above the county empty",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '3'},
       I,
       {{16, kEssex}},
       {{16, "Essex"}},
       {}},
      {"death follows birth and death, burial its own answer",
       {.CountyTermChoice = '1', .CountyLevelBirthDeath = '3', .CountyLevelBurial = '2'},
       I,
       {{15, kEssex}, {16, kEssex}, {17, kMassachusetts}, {19, kEssex}, {20, kLouisiana}},
       {{15, "Essex"}, {16, "Essex Co."}, {19, "Essex Par."}, {20, "Louisiana"}},
       {}},
      {"marriage takes the birth and death level",
       {.CountyTermChoice = '1',
        .CountyLevelBirthDeath = '2',
        .CountyLevelBurial = '3',
        .CountyLevelChristening = '3'},
       M,
       {{1, kSalem}, {2, kEssex}, {3, kMassachusetts}},
       {{1, "Salem"}, {2, "Essex Co."}, {3, "Massachusetts"}},
       {}},
      {"marriage county at level 3, removing",
       {.CountyTermChoice = '2', .CountyLevelBirthDeath = '3'},
       M,
       {{2, kEssexCo}, {3, kEssexCo}, {4, kLouisiana}},
       {{2, "Essex Co."}, {3, "Essex"}},
       {}},
  };
  for (const RecordCase& c : cases) ExpectRecord(c);
}

// Level three, then level four, of the birth, christening, death and burial.
const std::map<int, paf::NamePointer> kFourStates = {
    {8, kMassachusetts},  {9, kOhio},  {12, kMassachusetts}, {13, kOhio},
    {16, kMassachusetts}, {17, kOhio}, {20, kMassachusetts}, {21, kOhio}};

// Level three looks at the birth and death answer alone, so in the first row a christening answer
// of '3' leaves slot 12 as "Massachusetts". Level four of an individual needs just one '4', so
// slots 9, 13, 17 and 21 all become "OH".
TEST_F(DispatchTest, StateFormFollowsTheLevelAnswersAsAWhole) {
  // The last row depends on judging by old texts: slot 7 gets its term because slot 8 was read as
  // "Massachusetts", though slot 8 itself ends as "MA".
  const RecordCase cases[] = {
      {"level four of every event as soon as one answer is 4",
       {.StateFormChoice = '3', .StateLevelBirthDeath = '4', .StateLevelChristening = '3'},
       I,
       kFourStates,
       {{8, "Massachusetts"},
        {9, "OH"},
        {12, "Massachusetts"},
        {13, "OH"},
        {16, "Massachusetts"},
        {17, "OH"},
        {20, "Massachusetts"},
        {21, "OH"}},
       {}},
      {"level three by birth and death, level four by burial",
       {.StateFormChoice = '3', .StateLevelBirthDeath = '3', .StateLevelBurial = '4'},
       I,
       kFourStates,
       {{8, "MA"},
        {9, "OH"},
        {12, "MA"},
        {13, "OH"},
        {16, "MA"},
        {17, "OH"},
        {20, "MA"},
        {21, "OH"}},
       {}},
      {"marriage follows birth and death alone",
       {.StateFormChoice = '3', .StateLevelBirthDeath = '3', .StateLevelBurial = '4'},
       M,
       {{3, kMassachusetts}, {4, kOhio}},
       {{3, "MA"}, {4, "Ohio"}},
       {}},
      {"marriage level four",
       {.StateFormChoice = '3', .StateLevelBirthDeath = '4'},
       M,
       {{3, kMassachusetts}, {4, kOhio}},
       {{3, "Massachusetts"}, {4, "OH"}},
       {}},
      {"codes to names",
       {.StateFormChoice = '4', .StateLevelBirthDeath = '3'},
       I,
       {{8, kMa}, {9, kMa}},
       {{8, "Massachusetts"}, {9, "MA"}},
       {}},
      {"county term first, then the state form of the same record",
       {.CountyTermChoice = '1',
        .StateFormChoice = '3',
        .CountyLevelBirthDeath = '2',
        .StateLevelBirthDeath = '3'},
       I,
       {{7, kEssex}, {8, kMassachusetts}},
       {{7, "Essex Co."}, {8, "MA"}},
       {}},
  };
  for (const RecordCase& c : cases) ExpectRecord(c);
}

// The 2 in the last column is the USA record of the new name file, not kEssex of this test's
// NAME2.DAT, which happens to have the same number.
TEST_F(DispatchTest, UsaIntoLevelFourIsJudgedByTheOldLevelThree) {
  // In the row with several events, slots 12 and 20 hold Ohio, so 13 and 21 become 2, while
  // England in 8 and 16 marks nothing. Slot 5 of a marriage holds no place level, so its Ohio has
  // no effect.
  const RecordCase cases[] = {
      {"Ohio over an empty level four", {.UsaLevelFourChoice = '5'}, I, {{8, kOhio}}, {}, {{9, 2}}},
      {"Ontario", {.UsaLevelFourChoice = '5'}, I, {{8, kOntario}, {9, kEngland}}, {}, {}},
      {"England", {.UsaLevelFourChoice = '5'}, I, {{8, kEngland}, {9, kEngland}}, {}, {}},
      {"empty level three", {.UsaLevelFourChoice = '5'}, I, {{9, kEngland}}, {}, {}},
      {"a state turned into its code still counts",
       {.StateFormChoice = '3', .UsaLevelFourChoice = '5', .StateLevelBirthDeath = '3'},
       I,
       {{8, kMassachusetts}, {9, kEngland}},
       {{8, "MA"}},
       {{9, 2}}},
      {"each event by its own level three",
       {.UsaLevelFourChoice = '5'},
       I,
       {{8, kEngland}, {12, kOhio}, {13, kEngland}, {16, kEngland}, {20, kOhio}, {21, kUsa}},
       {},
       {{13, 2}, {21, 2}}},
      {"marriage by its slot 3",
       {.UsaLevelFourChoice = '5'},
       M,
       {{3, kOhio}, {5, kOhio}},
       {},
       {{4, 2}}},
  };
  for (const RecordCase& c : cases) ExpectRecord(c);
}

// The mark comes from a search for the exact letters "USA" in the edited level four. "USA."
// contains them and its pointer is cleared to 0; "Usa" and "U.S.A." do not and keep their ordinary
// new pointers.
TEST_F(DispatchTest, UsaOutOfLevelFourNeedsTheCapitals) {
  const RecordCase cases[] = {
      {"USA", {.UsaLevelFourChoice = '6'}, I, {{8, kOhio}, {9, kUsa}}, {}, {{9, 0}}},
      {"USA.", {.UsaLevelFourChoice = '6'}, I, {{9, kUsaPoint}}, {}, {{9, 0}}},
      {"Usa", {.UsaLevelFourChoice = '6'}, I, {{9, kUsaSmall}}, {}, {}},
      {"U.S.A.", {.UsaLevelFourChoice = '6'}, I, {{9, kUsaPoints}}, {}, {}},
      {"only the death place",
       {.UsaLevelFourChoice = '6'},
       I,
       {{9, kEngland}, {13, kUsaSmall}, {17, kUsa}, {21, kUsaPoints}, {22, kUsa}},
       {},
       {{17, 0}}},
      {"level three holds no mark",
       {.UsaLevelFourChoice = '6'},
       I,
       {{8, kUsa}, {9, kOhio}},
       {},
       {}},
      {"marriage by its slot 4",
       {.UsaLevelFourChoice = '6'},
       M,
       {{3, kUsa}, {4, kUsa}, {5, kUsa}},
       {},
       {{4, 0}}},
  };
  for (const RecordCase& c : cases) ExpectRecord(c);
}

TEST_F(DispatchTest, AllChoicesBlankJudgesNothingAndChangesNothing) {
  Records records;
  // Each byte becomes 15, so a pointer that was cleared or set to 2 would show in the comparison
  // below.
  records.individual.fill(kEssexCo);
  records.marriage.fill(kEssexCo);
  const paf::PlaceText state = testsupport::ZeroPadded("Massachusetts");
  for (paf::RecordKind kind : {I, M}) {
    for (int slot = 1; slot <= paf::SlotCount(kind); ++slot) {
      EXPECT_FALSE(JudgedByLevelAbove(kind, slot, EditChoices{}))
          << KindName(kind) << " slot " << slot;
      // Passes 'S', an answer that lets the county term through, so the key is 0 because of the
      // blank choices and not because of the answer.
      EXPECT_EQ(kStoredAsRead, SlotEditKey(kind, slot, EditChoices{}, 'S'));
      for (const char* start : {"Essex Co.", "Massachusetts", "MA", "USA"}) {
        const SlotEdit edit =
            DecideSlotEdit(kind, slot, EditChoices{}, testsupport::ZeroPadded(start), state);
        EXPECT_EQ(testsupport::ZeroPadded(start), edit.text) << KindName(kind) << " slot " << slot;
        EXPECT_FALSE(edit.marks_event);
      }
    }
    // All four marks are set, so only the blank choices keep ApplyUsaMarks from writing. Both
    // records are compared, which also shows that the other kind is untouched.
    Records applied = records;
    ApplyUsaMarks(kind, applied.Record(kind), EditChoices{}, UsaMarks().set());
    EXPECT_EQ(records.individual, applied.individual);
    EXPECT_EQ(records.marriage, applied.marriage);
  }
}

TEST_F(DispatchTest, SlotsOutsideThePlaceLevelsTwoToFourAreNeverEdited) {
  // Between them these choices give levels two, three and four an edit in each event: county term
  // at two, state form at three and four, "USA" at four. A slot wrongly taken for one of those
  // levels would get a key other than 0.
  const EditChoices all = {.CountyTermChoice = '1',
                           .StateFormChoice = '3',
                           .UsaLevelFourChoice = '6',
                           .CountyLevelBirthDeath = '2',
                           .CountyLevelBurial = '2',
                           .CountyLevelChristening = '2',
                           .StateLevelBirthDeath = '3',
                           .StateLevelBurial = '4',
                           .StateLevelChristening = '4'};
  const paf::PlaceText state = testsupport::ZeroPadded("Massachusetts");
  // For an individual, 6, 10, 14 and 18 are the level ones, and the rest lie outside the place
  // slots 6 to 21. For a marriage, 1 is level one and 5 lies past level four.
  const std::map<paf::RecordKind, std::vector<int>> untouched = {
      {I, {1, 2, 3, 4, 5, 6, 10, 14, 18, 22, 23, 24}}, {M, {1, 5}}};
  for (const auto& [kind, slots] : untouched) {
    for (int slot : slots) {
      EXPECT_EQ(kStoredAsRead, SlotEditKey(kind, slot, all, 'S'))
          << KindName(kind) << " slot " << slot;
      const SlotEdit edit =
          DecideSlotEdit(kind, slot, all, testsupport::ZeroPadded("Ohio USA"), state);
      EXPECT_EQ(testsupport::ZeroPadded("Ohio USA"), edit.text)
          << KindName(kind) << " slot " << slot;
      EXPECT_FALSE(edit.marks_event) << KindName(kind) << " slot " << slot;
    }
  }
}

TEST(ApplyUsaMarksTest, WritesTheLevelFourBytesLowByteFirst) {
  Records records;
  // Neighbouring bytes differ, so a write at a wrong offset or in the wrong byte order fails the
  // comparison of the whole record.
  for (std::size_t i = 0; i < records.individual.size(); ++i) records.individual[i] = 0x40 + i;
  for (std::size_t i = 0; i < records.marriage.size(); ++i) records.marriage[i] = 0x40 + i;
  // Death: slot 17 at bytes 45 and 46; marriage slot 4 at bytes 16 and 17.
  Records expected = records;
  expected.individual[45] = 2;
  expected.individual[46] = 0;
  expected.marriage[16] = 2;
  expected.marriage[17] = 0;
  const UsaMarks death = UsaMarks().set(paf::kDeath - 1);
  // A marriage has one mark, the first (the last digit): the others change
  // nothing.
  Records applied = records;
  ApplyUsaMarks(I, applied.Record(I), {.UsaLevelFourChoice = '5'}, death);
  // A bitset string has bit 0 at its right end, so "1110" sets bits 1 to 3 and leaves clear the
  // one bit a marriage looks at.
  ApplyUsaMarks(M, applied.Record(M), {.UsaLevelFourChoice = '5'}, UsaMarks("1110"));
  EXPECT_EQ(expected.individual, applied.individual);
  EXPECT_EQ(records.marriage, applied.marriage);
  ApplyUsaMarks(M, applied.Record(M), {.UsaLevelFourChoice = '5'}, UsaMarks("0001"));
  EXPECT_EQ(expected.marriage, applied.marriage);

  // Goes on from the records just pointed at USA. Their high bytes are already 0, so only the low
  // bytes change in what is expected.
  expected.individual[45] = 0;
  expected.marriage[16] = 0;
  ApplyUsaMarks(I, applied.Record(I), {.UsaLevelFourChoice = '6'}, death);
  ApplyUsaMarks(M, applied.Record(M), {.UsaLevelFourChoice = '6'}, UsaMarks("0001"));
  EXPECT_EQ(expected.individual, applied.individual);
  EXPECT_EQ(expected.marriage, applied.marriage);
}

}  // namespace
}  // namespace torvel
