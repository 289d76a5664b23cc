// The bundled demo database: five families in the United States, Canada and
// Europe, with places in the forms users really type.
//
// Texts get their record numbers in the order a rebuild first meets them,
// and a few texts that no live record uses lie between them: the root
// "NAME", misspellings that PAF keeps after a correction, and the texts of
// the deleted records.
#include <string_view>

#include "tools/generated_fields.h"
#include "tools/paf_builder.h"

namespace tools {
namespace {

// Levels 1 to 4; "" leaves the level empty. Bytes above 127 are CP437:
// 0x81 u-umlaut, 0x82 e-acute, 0x8F A-ring, 0x94 o-umlaut, 0x99 O-umlaut,
// 0xA1 i-acute.
struct DemoPlace {
  // Each row spells out all four levels, since SetText takes them without a null test and a level
  // left out would be a null pointer.
  const char* level[4];
};

// The position of a row is its identity: kIndividuals and kMarriages refer to places by index, so
// a new row belongs at the end, or later indexes shift. Two literals are split after a hex escape
// because a hex digit follows: in "Montr\x82" "al" the letter a would otherwise be read as part of
// the escape.
constexpr DemoPlace kPlaces[] = {
    {"Cleveland", "Cuyahoga Co.", "Ohio", "USA"},              // 0
    {"Akron", "Summit County", "OH", ""},                      // 1
    {"Dayton", "Montgomery Co.", "", "Ohio"},                  // 2: state in level 4
    {"", "", "Hamilton Co", "Ohio"},                           // 3: county in level 3
    {"Springfield", "Sangamon", "Illinois", "U.S.A."},         // 4
    {"Chicago", "Cook County", "Ill.", "USA"},                 // 5
    {"New Orleans", "Orleans Parish", "Louisiana", "USA"},     // 6
    {"New Orleans", "Orleans Par.", "LA", ""},                 // 7
    {"Baton Rouge", "East Baton Rouge", "La.", "USA"},         // 8
    {"Boston", "Suffolk Co", "Mass.", "USA"},                  // 9
    {"Salem", "Essex CO,", "Massachusetts", ""},               // 10
    {"Los Angeles", "Los Angeles Co.", "Calif", "USA"},        // 11
    {"Anaheim", "Orange County", "CA", "U.S.A."},              // 12
    {"Brooklyn", "Kings Co.", "N.Y.", "USA"},                  // 13
    {"Albany", "Albany", "New York", ""},                      // 14
    {"Pittsburgh", "Allegheny Co.", "Penn", "USA"},            // 15
    {"Lancaster", "Lancaster County", "Pennsylvania", "USA"},  // 16
    {"Houston", "Harris Co.", "TX", "USA"},                    // 17
    {"Dallas", "Dallas County", "Texas", ""},                  // 18
    {"Saint Petersburg", "Pinellas Co.", "Fla.", "USA"},       // 19
    {"Washington", "", "D.C.", "USA"},                         // 20
    {"Provo", "Utah Co.", "UT", "USA"},                        // 21
    {"Salt Lake City", "Salt Lake", "Utah", ""},               // 22
    {"Toronto", "York Co.", "Ontario", "Canada"},              // 23
    {"Montr\x82"
     "al",
     "", "Que.", "Canada"},                              // 24
    {"Quebec", "", "PQ", "Canada"},                      // 25
    {"Victoria", "", "B.C.", "Canada"},                  // 26
    {"Kingston", "Frontenac", "Ont.", ""},               // 27
    {"London", "Middlesex", "England", ""},              // 28
    {"Bristol", "", "Gloucestershire", "England"},       // 29
    {"M\x81nchen", "", "Bayern", "Germany"},             // 30
    {"K\x94ln", "", "Rheinland", "Deutschland"},         // 31
    {"Hamburg", "", "", "Germany"},                      // 32
    {"Oslo", "", "Akershus", "Norway"},                  // 33
    {"Bergen", "", "Hordaland", "Norway"},               // 34
    {"\x8Flesund", "", "More og Romsdal", "Norge"},      // 35
    {"", "", "Ohio", "USA"},                             // 36: levels 3 and 4 only
    {"", "", "", "USA"},                                 // 37: level 4 only
    {"Columbus", "Franklin", "Ohio", "United States"},   // 38
    {"St. Louis", "", "Missouri", "USA"},                // 39
    {"Kansas City", "Jackson Co.", "MO", "USA"},         // 40
    {"Lafayette", "Lafayette Parish", "Louisiana", ""},  // 41
    {"Portland", "Multnomah", "Oregon", "USA"},          // 42
    {"Tulsa", "Tulsa Co.", "Okla.", "USA"},              // 43
    {"Detroit", "Wayne Co.", "Mich.", "USA"},            // 44
    {"Hartford", "Hartford Co.", "Conn.", "USA"},        // 45: deleted records only
    {"Reno", "Washoe Co.", "Nev.", ""},                  // 46: deleted marriage only
    {"Wien", "", "", "\x99sterreich"},                   // 47
    {"Stavanger", "", "Rogaland", "Norway"},             // 48
    {"Toledo", "Lucas Co", "Oh.", "USA"},                // 49
    {"Cincinnati", "Hamilton County", "Ohio", "USA"},    // 50
    {"Sandusky", "Erie", "Ohio", ""},                    // 51
    {"Minneapolis", "Hennepin Co.", "Minn", "USA"},      // 52
    {"Winnipeg", "", "Man.", "Canada"},                  // 53
    {"Marseille", "", "", "France"},                     // 54
};

// Row 0 of kPlaces is Cleveland, a real place, so "no place" needs a value outside the table's
// indexes.
constexpr int kNone = -1;

// One row of kIndividuals, from which MakeDemoDatabase fills an individual record. The row holds
// no RIN: it follows from the position in the table.
struct DemoIndividual {
  // Slots 1 to 5 and 22 to 24: surname, given name, middle name, another
  // given name, title; nickname, other surname, other given name.
  const char* names[8];
  // Indexes 0 to 4 go to slots 1 to 5 and indexes 5 to 7 to slots 22 to 24. Names left out at the
  // end of a row are null pointers, which the loops turn into empty texts.
  char sex;
  // A death year of 0 suppresses the death and burial dates, though the places of both are still
  // stored.
  int born, died;  // years, 0 when unknown
  // All four entries must be written out: one left out would become 0, which means Cleveland and
  // not kNone.
  int places[4];   // kPlaces rows of birth, christening, death, burial
  uint8_t mark;    // byte 10: 'D' deleted; 'd' and 0 live
  // Refers to kMarriages counted from 1. RIN 3 has 1 here, the marriage of RINs 1 and 2.
  int parents;     // MRIN of the parents' marriage, 0 for none
};

// The RIN is the index plus 1, and deleted rows take up a RIN too. Marriages name their partners
// by RIN and kOrphans its positions, so a row put in or removed before the end means renumbering
// both tables.
constexpr DemoIndividual kIndividuals[] = {
    {{"Miller", "John", "Henry"}, 'M', 1820, 1889, {16, kNone, 0, 0}, 0, 0},  // 1
    {{"Schmidt", "Anna", "Maria", "", "", "Annie"}, 'F', 1824, 1901, {30, 30, 0, 0}, 0, 0},
    {{"Miller", "William"}, 'M', 1846, 1918, {0, kNone, 1, 1}, 0, 1},
    {{"Miller", "Sarah", "Ann"}, 'F', 1848, 1930, {0, kNone, 2, 3}, 0, 1},
    {{"Miller", "Henry", "", "", "Jr."}, 'M', 1850, 1851, {0, kNone, 36, kNone}, 0, 1},  // 5
    {{"Johnson", "Mary", "Elizabeth"}, 'F', 1850, 1922, {9, 9, 1, 1}, 0, 0},
    {{"Miller", "James", "William"}, 'M', 1872, 1944, {1, kNone, 38, 38}, 0, 2},
    {{"O'Brien", "Margaret"}, 'F', 1875, 1950, {13, 13, 38, 37}, 0, 0},
    {{"Miller", "Thomas"}, 'M', 1899, 1970, {38, kNone, 19, 19}, 0, 3},
    {{"Boudreaux", "Marie", "Rose"}, 'F', 1901, 1985, {6, 6, 19, 19}, 0, 5},  // 10
    {{"Boudreaux", "Jean-Baptiste"}, 'M', 1860, 1930, {8, 8, 7, 6}, 0, 0},
    {{"Fontenot", "Marguerite"}, 'F', 1865, 1940, {41, 41, 7, 7}, 0, 0},
    {{"Boudreaux", "Pierre"}, 'M', 1890, 1918, {6, 6, 54, kNone}, 0, 5},
    {{"Tremblay", "Joseph"}, 'M', 1840, 1900, {25, 25, 24, 24}, 0, 0},
    {{"Lefebvre", "Catherine"}, 'F', 1845, 1910, {24, 24, 24, 24}, 0, 0},  // 15
    {{"Tremblay", "Louis", "Joseph"}, 'M', 1870, 1935, {24, kNone, 23, 23}, 0, 6},
    {{"Tremblay", "Marie"}, 'F', 1873, 0, {24, kNone, 44, kNone}, 0, 6},
    {{"Olsen", "Ole"}, 'M', 1835, 1905, {34, 34, 52, 52}, 0, 0},
    {{"Hansen", "Ingrid"}, 'F', 1838, 1912, {48, 48, 52, kNone}, 0, 0},
    {{"Olsen", "Knut"}, 'M', 1862, 1940, {33, kNone, 22, 22}, 0, 8},  // 20
    {{"Olsen", "Sigrid"}, 'F', 1866, 0, {35, kNone, 21, kNone}, 0, 8},
    {{"M\x81ller", "J\x81rgen"}, 'M', 1880, 1944, {31, kNone, 32, kNone}, 0, 0},
    {{"Becker", "Wilhelmina"}, 'F', 1884, 0, {47, kNone, 32, kNone}, 0, 0},
    {{"M\x81ller", "Karl", "Heinrich"}, 'M', 1910, 1990, {32, kNone, 17, 17}, 0, 10},
    {{"Johnson", "Patrick"}, 'M', 1825, 1880, {28, 28, 9, 9}, 0, 0},  // 25
    {{"Kelly", "Bridget"}, 'F', 1828, 1890, {29, kNone, 10, kNone}, 0, 0},
    {{"Johnson", "Samuel", "", "", "Rev."}, 'M', 1852, 1920, {10, kNone, 11, 11}, 0, 11},
    {{"Garcia", "Rosa", "", "", "", "",
      "Garc\xA1"
      "a"},
     'F',
     1860,
     1935,
     {12, kNone, 11, 11},
     0,
     0},
    {{"Johnson", "Robert", "Lee"}, 'M', 1885, 1960, {11, kNone, 42, 42}, 0, 12},
    {{"Williams", "Helen"}, 'F', 1890, 1975, {42, kNone, 42, kNone}, 0, 0},  // 30
    {{"Baker", "James", "Earl"}, 'M', 1870, 1940, {18, kNone, 17, kNone}, 0, 0},
    {{"Baker", "Lucy"}, 'F', 1874, 1950, {17, kNone, 18, 18}, 0, 0},
    {{"Baker", "George", "Washington"}, 'M', 1900, 1980, {17, 17, 20, 20}, 0, 14},
    {{"Kowalski", "Anna"}, 'F', 1905, 1999, {15, 15, 20, kNone}, 0, 0},
    {{"Miller", "Edward"}, 'M', 1875, 1950, {4, kNone, 5, 5}, 0, 2},  // 35
    {{"Davis", "Clara"}, 'F', 1878, 1960, {39, kNone, 40, kNone}, 0, 0},
    {{"Miller", "Frank"}, 'M', 1905, 0, {5, kNone, 43, kNone}, 0, 16},
    {{"Smyth", "Jonathan"}, 'M', 1801, 1860, {45, kNone, 45, kNone}, 'D', 0},
    {{"Schmidt", "Frederick"}, 'M', 1850, 0, {30, kNone, 50, kNone}, 'd', 0},
    {{"Schmidt", "Louisa"}, 'F', 1855, 0, {3, kNone, 50, 50}, 0, 0},  // 40
    {{"Miller", "Harold"}, 'M', 1930, 0, {49, kNone, 51, kNone}, 0, 4},
    {{"Tremblay", "Ren\x82"}, 'M', 1900, 0, {53, 53, 26, kNone}, 0, 0},
    {{"Olsen", "Nils"}, 'M', 1870, 0, {22, kNone, 21, kNone}, 0, 0},
    {{"Hollis", "Prudence"}, 'F', 1805, 0, {45, kNone, kNone, kNone}, 'D', 0},
    {{"Boudreaux", "Andr\x82"}, 'M', 1925, 0, {8, kNone, 6, kNone}, 0, 4},  // 45
    {{"Baker", "Emma", "Jane"}, 'F', 1928, 0, {0, kNone, kNone, kNone}, 0, 15},
    {{"Johnson", "Michael", "", "", "Sr.", "", "", "Mike"},
     'M',
     1911,
     0,
     {14, kNone, 13, kNone},
     0,
     0},
    {{"O'Brien", "Kathleen"}, 'F', 1915, 0, {13, kNone, 14, kNone}, 0, 0},
    {{"Miller", "John", "Henry"}, 'M', 1820, 1889, {16, kNone, 0, 0}, 'D', 0},
    {{"Garcia", "Miguel"}, 'M', 1930, 0, {12, kNone, 12, kNone}, 0, 0},  // 50
};

// One row of kMarriages. The MRIN is the index plus 1, and the parents field of the individuals
// relies on it.
struct DemoMarriage {
  int husband, wife;  // RINs, 0 for none
  int year;
  int place;  // kPlaces row, or kNone
  // Goes to slot 5, after the four place levels. Use "" for no text, since the pointer is passed
  // on without a null test.
  const char* slot5;
  uint8_t mark;        // byte 27
  uint8_t stray_mark;  // byte 18
};

// The partners here also decide the first marriage stored with each individual, so the order of
// rows matters for people who marry twice, such as RIN 9 in rows 4 and 22.
constexpr DemoMarriage kMarriages[] = {
    {1, 2, 1845, 16, "", 0, 0},            // 1
    {3, 6, 1870, 0, "", 0, 0},             // 2
    {7, 8, 1897, 13, "", 0, 0},            // 3
    {9, 10, 1922, 6, "", 0, 0},            // 4
    {11, 12, 1885, 8, "", 0, 0},           // 5
    {14, 15, 1866, 25, "", 0, 0},          // 6
    {16, 0, 1895, 24, "", 0, 0},           // 7
    {18, 19, 1860, 34, "", 0, 0},          // 8
    {20, 0, 1890, 22, "", 0, 0},           // 9
    {22, 23, 1908, 31, "", 0, 0},          // 10
    {25, 26, 1850, 28, "", 0, 0},          // 11
    {27, 28, 1882, 11, "Divorced", 0, 0},  // 12
    {29, 30, 1912, 42, "", 0, 0},          // 13
    {31, 32, 1895, 18, "", 0, 0},          // 14
    {33, 34, 1925, 15, "", 0, 0},          // 15
    {35, 36, 1900, 39, "", 0, 0},          // 16
    {38, 44, 1825, 46, "", 'D', 0},        // 17: deleted
    {39, 40, 1875, 3, "", 0, 'D'},         // 18: 'D' outside the mark means nothing
    {47, 48, 1935, 37, "", 0, 0},          // 19
    {45, 46, 1950, 7, "Annulled", 0, 0},   // 20
    {41, 0, 1955, kNone, "", 0, 0},        // 21: no place
    {9, 49, 1921, 0, "", 'D', 0},          // 22: deleted
};

// Texts that no record points to, added after the individual of that RIN
// (0: after the last marriage): misspellings corrected later.
struct Orphan {
  // RINs start at 1, so 0 can't match while the individuals are added and is free to mean the end.
  uint32_t after_rin;
  const char* text;
};
constexpr Orphan kOrphans[] = {
    {5, "Millar"},   {12, "Fontenott"},  {20, "Olson"},        {30, "Clevland"},
    {40, "Bavaria"}, {50, "Sprngfield"}, {0, "Jean Baptiste"},
};

// Stores one text and points the slot at it. GetSlotPointer is called just for the offsets, which
// say where in the record this slot keeps its pointer.
void SetText(PafDatabase& db, paf::RecordKind kind, uint8_t* record, int slot,
             std::string_view text) {
  // An empty text must not reach Intern: the slot keeps the 0 of the cleared record, which means
  // empty, and no name is stored for it.
  if (text.empty()) return;
  paf::SetSlotPointer(record, db.Intern(text), paf::GetSlotPointer(kind, record, slot).offsets);
}

// Finds the lowest MRIN in which the person is husband or wife, or 0 for none. RIN 9 appears in
// marriages 4 and 22 and gets 4. Deleted marriages count as well, so RIN 38 gets 17. Pass a RIN of
// at least 1: 0 would match the first marriage with a missing partner, number 7.
int FirstMarriageOf(int rin) {
  int mrin = 1;
  for (const DemoMarriage& m : kMarriages) {
    if (m.husband == rin || m.wife == rin) return mrin;
    ++mrin;
  }
  return 0;
}

// Fills the whole record: the text first, without a terminator, then 0xA5 up to the end. The
// marriage text has 24 characters, so the filler starts at byte 24. A text longer than the record
// would be cut.
void FillRecordZero(uint8_t* bytes, std::size_t size, std::string_view text) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0xA5;
  }
}

}  // namespace

// Builds the database in a fixed order: the two records 0, the individuals by RIN with the orphans
// between them, the marriages by MRIN, the last orphans, and then the name tree. Changing the
// order of the calls that add texts changes the record numbers of the names.
PafDatabase MakeDemoDatabase() {
  PafDatabase db;
  FillRecordZero(db.individual_zero().data(), paf::kIndividualRecordSize,
                 "PAF DEMO INDIV2 RECORD 0: PAF'S OWN DATA ");
  FillRecordZero(db.marriage_zero().data(), paf::kMarriageRecordSize, "PAF DEMO MARR2 RECORD 0 ");
  // Captures the database by reference, so the texts land among those the records add. Orphans
  // with the same RIN would be added in table order.
  const auto add_orphans = [&db](uint32_t after_rin) {
    for (const Orphan& orphan : kOrphans) {
      if (orphan.after_rin == after_rin) db.AddName(orphan.text);
    }
  };

  uint32_t rin = 1;
  for (const DemoIndividual& person : kIndividuals) {
    // Cleared for each person, so whatever isn't set below stays 0, including the pointers of
    // empty slots.
    paf::IndividualRecord record{};
    // Slots in ascending order: 1 to 5, the place slots 6 to 21, 22 to 24.
    for (int slot = 1; slot <= 5; ++slot) {
      const char* text = person.names[slot - 1];
      SetText(db, paf::kIndividual, record.data(), slot, text ? text : "");
    }
    for (int event = paf::kBirth; event <= paf::kBurial; ++event) {
      int place = person.places[event - 1];
      // Must come before the lookup, as kNone would index in front of kPlaces.
      if (place == kNone) continue;
      for (int level = 1; level <= 4; ++level) {
        // Empty levels leave their slots at 0 without moving the others. Sarah, RIN 4, died at row
        // 2, so Dayton, Montgomery Co. and Ohio go to levels 1, 2 and 4, and level 3 stays empty.
        SetText(db, paf::kIndividual, record.data(), paf::IndividualPlaceSlot(event, level),
                kPlaces[place].level[level - 1]);
      }
    }
    for (int slot = 22; slot <= 24; ++slot) {
      // Slot 22 reads index 5 and slot 24 index 7. "Mike" of RIN 47 is at index 7 and so lands in
      // slot 24.
      const char* text = person.names[slot - 22 + 5];
      SetText(db, paf::kIndividual, record.data(), slot, text ? text : "");
    }
    // Stored as it stands, so the lower-case 'd' of RIN 39 reaches the record and can show that it
    // doesn't delete.
    record[paf::kIndividualDeletedOffset] = person.mark;
    // Dates are derived from the RIN, so every build gives the same ones. The month is 1 to 12 and
    // the day 1, 8, 15 or 22, which leaves room for the 2 days added below in any month. RIN 2
    // gets month 3 and day 15: born 15 March 1824, christened on the 16th, died 15 October 1901,
    // buried on the 17th.
    int month = 1 + static_cast<int>(rin % 12);
    int day = 1 + static_cast<int>(rin * 7 % 28);
    PutDate(record.data() + IndividualDateOffset(paf::kBirth), person.born, month, day);
    if (person.places[paf::kChristening - 1] != kNone) {
      PutDate(record.data() + IndividualDateOffset(paf::kChristening), person.born, month, day + 1);
    }
    // RIN 40 has death and burial places but no year of death, so both dates stay 0.
    if (person.died != 0) {
      PutDate(record.data() + IndividualDateOffset(paf::kDeath), person.died, 13 - month, day);
      if (person.places[paf::kBurial - 1] != kNone) {
        PutDate(record.data() + IndividualDateOffset(paf::kBurial), person.died, 13 - month,
                day + 2);
      }
    }
    record[kSexOffset] = static_cast<uint8_t>(person.sex);
    PutNumber(record.data(), kFirstMarriageOffset, FirstMarriageOf(rin));
    PutNumber(record.data(), kParentsOffset, person.parents);
    PutNumber(record.data(), kRinOffset, rin);
    db.AddIndividual(record);
    // Comes after all texts of this person and before those of the next, which puts the orphans'
    // record numbers between the two.
    add_orphans(rin);
    ++rin;
  }

  uint32_t mrin = 1;
  for (const DemoMarriage& marriage : kMarriages) {
    paf::MarriageRecord record{};
    // A missing partner is stored as 0, as for the wife in marriage 7.
    PutNumber(record.data(), kHusbandOffset, marriage.husband);
    PutNumber(record.data(), kWifeOffset, marriage.wife);
    // Derived from the MRIN, with days from 1 to 28 so that they exist in every month. Marriage 10
    // gets month 1 + 50 % 12 = 3 and day 1 + 30 % 28 = 3, so 3 March 1908.
    PutDate(record.data() + kMarriageDateOffset, marriage.year, 1 + static_cast<int>(mrin * 5 % 12),
            1 + static_cast<int>(mrin * 3 % 28));
    // In a marriage the place levels are slots 1 to 4 directly, as there is just one event.
    // Marriage 21 has no place and leaves them at 0.
    if (marriage.place != kNone) {
      for (int level = 1; level <= 4; ++level) {
        SetText(db, paf::kMarriage, record.data(), level, kPlaces[marriage.place].level[level - 1]);
      }
    }
    SetText(db, paf::kMarriage, record.data(), 5, marriage.slot5);
    // Marriage 18 has 'D' here and 0 in its mark, so a reader that looks at the wrong byte would
    // take it for deleted.
    record[kStrayMarkOffset] = marriage.stray_mark;
    PutNumber(record.data(), kMrinOffset, mrin);
    record[paf::kMarriageDeletedOffset] = marriage.mark;
    db.AddMarriage(record);
    ++mrin;
  }
  add_orphans(0);
  // Runs last, when the final orphan is in, so that the tree is linked over the full set of names.
  db.LinkNameTree();
  return db;
}

}  // namespace tools
