#include "torvel/edits/state_form.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "paf/letters.h"
#include "testsupport/database.h"
#include "testsupport/helpers.h"

namespace edits {
namespace {

using testsupport::Shown;
using testsupport::ZeroPadded;

struct Case {
  paf::PlaceText text;
  paf::PlaceText after;
};

// The edit changes its argument in place, so it gets a copy and `c.text` is still there to be
// printed when the comparison fails.
template <typename Edit>
void ExpectEdit(const Case& c, Edit edit) {
  paf::PlaceText edited = c.text;
  edit(edited);
  EXPECT_EQ(Shown(c.after), Shown(edited)) << Shown(c.text);
}

TEST(StateTablesTest, SizesAndRows) {
  EXPECT_EQ(67u, StateVariantTable.size());
  EXPECT_EQ(155u, StateVariantCount());
  EXPECT_EQ(67u, StateNameTable.size());

  std::vector<std::string_view> whole_text_only;
  std::set<std::string_view> variant_codes;
  for (const StateVariantRow& row : StateVariantTable) {
    variant_codes.insert(row.code);
    // The first slot of a row must be filled. Later slots may be empty, and the loop passes over
    // them.
    EXPECT_FALSE(row.variants[0].text.empty()) << row.code;
    for (const StateVariant& variant : row.variants) {
      if (variant.text.empty()) continue;
      // With at least 3 characters, no variant can match a bare code: "CO" and "al" come out of
      // StateNamesToCodes as they went in. With at most 16, each variant fits into the stored part
      // of a name.
      EXPECT_GE(variant.text.size(), 3u) << variant.text;
      EXPECT_LE(variant.text.size(), 16u) << variant.text;
      if (variant.whole_text_only) whole_text_only.push_back(variant.text);
    }
  }
  // Comparing vectors fixes the table order of the two as well as their number. Both have 3
  // characters, which the test of position 3 in the plain rule below relies on.
  EXPECT_EQ((std::vector<std::string_view>{"CAL", "CO."}), whole_text_only);
  EXPECT_EQ("AL", StateVariantTable.front().code);
  EXPECT_EQ("WY", StateVariantTable[25].code);
  EXPECT_EQ("YT", StateVariantTable.back().code);

  std::set<std::string_view> name_codes;
  std::vector<std::string_view> long_names;
  for (const StateNameRow& row : StateNameTable) {
    name_codes.insert(row.code);
    // These names are longer than the 17 positions, so CodesToStateNames has to lengthen the text
    // for them: "DC" becomes 20 characters.
    if (row.name.size() > 17) long_names.push_back(row.name);
  }
  // Together with the 67 rows of each table, 67 distinct codes mean that no code has two rows in
  // either table.
  EXPECT_EQ(variant_codes, name_codes);
  EXPECT_EQ(67u, name_codes.size());
  EXPECT_EQ((std::vector<std::string_view>{"District of Columbia", "Northwest Territories",
                                           "Prince Edward Island"}),
            long_names);
}

TEST(StateNamesToCodesTest, EdgeCases) {
  const Case cases[] = {
      {ZeroPadded("Alabama"), ZeroPadded("AL")},
      {ZeroPadded("ALABAMA"), ZeroPadded("AL")},
      {ZeroPadded("alabama"), ZeroPadded("AL")},
      {ZeroPadded("  Alabama"), ZeroPadded("AL")},
      {ZeroPadded("Al."), ZeroPadded("AL")},
      {ZeroPadded("AL"), ZeroPadded("AL")},
      {ZeroPadded("al"), ZeroPadded("al")},
      // The two variants that count only as the whole text.
      {ZeroPadded("CAL"), ZeroPadded("CA")},
      {ZeroPadded("Cal"), ZeroPadded("CA")},
      {ZeroPadded("cal"), ZeroPadded("CA")},
      {ZeroPadded("Calif."), ZeroPadded("CA")},
      {ZeroPadded("Co."), ZeroPadded("CO")},
      {ZeroPadded("Jackson Co."), ZeroPadded("Jackson Co.")},
      {ZeroPadded("Colorado Co."), ZeroPadded("CO")},
      {ZeroPadded("CO"), ZeroPadded("CO")},
      // The whole text goes, not only the name in it.
      {ZeroPadded("Indiana Territory"), ZeroPadded("IN")},
      {ZeroPadded("St. Louis"), ZeroPadded("LA")},
      // The earlier row wins.
      {ZeroPadded("Vermont"), ZeroPadded("VT")},
      {ZeroPadded("Arkansas"), ZeroPadded("AR")},
      {ZeroPadded("West Virginia"), ZeroPadded("WV")},
      {ZeroPadded("Wyoming"), ZeroPadded("WY")},
      {ZeroPadded("Mississippi"), ZeroPadded("MS")},
      {ZeroPadded("Missouri"), ZeroPadded("MO")},
      {ZeroPadded("Virgin Islands"), ZeroPadded("VI")},
      {"District of Colum", ZeroPadded("DC")},
      {ZeroPadded("Washington, D.C."), ZeroPadded("DC")},
      {ZeroPadded("Quebec"), ZeroPadded("PQ")},
      {ZeroPadded("Alberta"), ZeroPadded("AB")},
      {ZeroPadded("AB."), ZeroPadded("AB.")},
      {ZeroPadded("England"), ZeroPadded("England")},
      {std::string(17, '\0'), std::string(17, '\0')},
      // Only the field is searched and cleared.
      {ZeroPadded("England") + "Ohio", ZeroPadded("England") + "Ohio"},
      {"District of Columbia", ZeroPadded("DC") + "bia"},
  };
  for (const Case& c : cases) ExpectEdit(c, StateNamesToCodes);
}

// A variant counts only where it begins a word: inside a word it would name
// another state.
TEST(StateNamesToCodesTest, VariantsBeginAWord) {
  // A text without a blank can match only at its first position. So "N.Dak." stays, while "N.
  // Dak." gives ND. "Cal." stays for another reason: CAL does begin it, but the point at index 3
  // shows that it is not the whole text.
  const Case cases[] = {
      {ZeroPadded("Okla."), ZeroPadded("OK")},
      {ZeroPadded("Ala."), ZeroPadded("Ala.")},
      {ZeroPadded("Kans."), ZeroPadded("Kans.")},
      {ZeroPadded("N.Dak."), ZeroPadded("N.Dak.")},
      {ZeroPadded("S.Dak."), ZeroPadded("S.Dak.")},
      {ZeroPadded("N. Dak."), ZeroPadded("ND")},
      {ZeroPadded("S. Dak."), ZeroPadded("SD")},
      {ZeroPadded("Wisc."), ZeroPadded("WI")},
      {ZeroPadded("Ont."), ZeroPadded("Ont.")},
      {ZeroPadded("W.Va."), ZeroPadded("W.Va.")},
      {ZeroPadded("Cal."), ZeroPadded("Cal.")},
      {ZeroPadded("Sask."), ZeroPadded("Sask.")},
      // After a blank, wherever it stands.
      {ZeroPadded("Washington, D.C."), ZeroPadded("DC")},
      {ZeroPadded("St. Louis"), ZeroPadded("LA")},
      {ZeroPadded("  Alabama"), ZeroPadded("AL")},
      {ZeroPadded("Ohio, USA"), ZeroPadded("OH")},
      // Behind a character 0 or a point no word begins.
      {std::string("X\0Ohio", 6) + std::string(11, '\0'),
       std::string("X\0Ohio", 6) + std::string(11, '\0')},
      {ZeroPadded("Ft.Ohio"), ZeroPadded("Ft.Ohio")},
  };
  for (const Case& c : cases) ExpectEdit(c, StateNamesToCodes);
}

TEST(CodesToStateNamesTest, EdgeCases) {
  // Here the code must be the whole text, in capitals or not: "AL." and "ALA" stay. An empty text
  // stays empty, but "ok" grows from 2 to 17 positions.
  const Case cases[] = {
      {ZeroPadded("AL"), ZeroPadded("Alabama")},
      {ZeroPadded("Al"), ZeroPadded("Alabama")},
      {ZeroPadded("aL"), ZeroPadded("Alabama")},
      {ZeroPadded("al"), ZeroPadded("Alabama")},
      {ZeroPadded("AL."), ZeroPadded("AL.")},
      {ZeroPadded("ALA"), ZeroPadded("ALA")},
      {ZeroPadded("Ohio"), ZeroPadded("Ohio")},
      {ZeroPadded("A"), ZeroPadded("A")},
      {ZeroPadded("XX"), ZeroPadded("XX")},
      {ZeroPadded("xx"), ZeroPadded("xx")},
      {ZeroPadded("QC"), ZeroPadded("QC")},
      {ZeroPadded("PQ"), ZeroPadded("Quebec")},
      {ZeroPadded("AB"), ZeroPadded("Alberta")},
      {ZeroPadded("NF"), ZeroPadded("Newfoundland")},
      {ZeroPadded("BC"), "British Columbia" + std::string(1, '\0')},
      {ZeroPadded("DC"), "District of Columbia"},
      {ZeroPadded("NT"), "Northwest Territories"},
      {ZeroPadded("PE"), "Prince Edward Island"},
      {std::string(17, '\0'), std::string(17, '\0')},
      // A character behind the character 0 at position 3 does not count.
      {std::string("OH\0X", 4) + std::string(13, '\0'), ZeroPadded("Ohio")},
      {"", ""},
      {"ok", ZeroPadded("Oklahoma")},
  };
  for (const Case& c : cases) ExpectEdit(c, CodesToStateNames);
}

TEST(FillPlaceTextTest, PadsToSeventeenPositions) {
  // Filling only lengthens: 16 characters get one character 0, while 17 or 20 stay as they are.
  const Case cases[] = {
      {"", std::string(17, '\0')},
      {"Ohio", ZeroPadded("Ohio")},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP" + std::string(1, '\0')},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      {"District of Columbia", "District of Columbia"},
  };
  for (const Case& c : cases) ExpectEdit(c, FillPlaceText);
}

// Every code turns into its name and, as the name file stores the name in 16
// characters, back into the same code.
TEST(StateFormTest, CodesAndNamesRoundTrip) {
  for (const StateNameRow& row : StateNameTable) {
    paf::PlaceText text = ZeroPadded(row.code);
    CodesToStateNames(text);
    // Only the length of the name is compared, since a short name is followed by characters 0.
    ASSERT_EQ(std::string(row.name), text.substr(0, row.name.size()));
    // The cut makes "District of Columbia" into "District of Colu", which must still be recognized
    // as DC.
    paf::PlaceText stored = ZeroPadded(text.substr(0, 16));
    StateNamesToCodes(stored);
    EXPECT_EQ(ZeroPadded(row.code), stored) << row.name;
  }
  // Starting from a name, the round trip need not restore the spelling: all three come back as
  // "Alabama".
  for (std::string_view start : {"Alabama", "ALABAMA", "Al."}) {
    paf::PlaceText text = ZeroPadded(start);
    StateNamesToCodes(text);
    CodesToStateNames(text);
    EXPECT_EQ(ZeroPadded("Alabama"), text) << start;
  }
}

}  // namespace
}  // namespace edits

namespace edits {
namespace {

// Whether `variant` stands in `folded` at the start of a word.
bool BeginsAWord(const std::string& folded, std::string_view variant) {
  // A hit inside a word does not end the search. In "X.OHIO OHIO" the hit at 2 stands behind a
  // point, and the one at 7, behind a blank, counts.
  for (std::size_t at = folded.find(variant); at != std::string::npos;
       at = folded.find(variant, at + 1)) {
    if (at == 0 || folded[at - 1] == ' ') return true;
  }
  return false;
}

// The tables as testdata/ transcribes them: the rows of the variants in
// the order they are tried, each variant with whether it matches only as
// the whole text, and the names by their codes.
struct TranscribedRow {
  std::string code;
  std::vector<std::pair<std::string, bool>> variants;
};

// The code at the start of `line`, then each text in quotes after it, with
// whether a '*' follows it.
TranscribedRow ReadRow(const std::string& line) {
  TranscribedRow row{line.substr(0, 2), {}};
  for (std::size_t open = line.find('"'); open != std::string::npos;) {
    const std::size_t close = line.find('"', open + 1);
    const bool star = close + 1 < line.size() && line[close + 1] == '*';
    row.variants.push_back({line.substr(open + 1, close - open - 1), star});
    open = line.find('"', close + 1);
  }
  return row;
}

const std::vector<TranscribedRow>& TranscribedVariants() {
  static const std::vector<TranscribedRow> rows = [] {
    std::vector<TranscribedRow> read;
    for (const std::string& line :
         testsupport::ReadDataLines("torvel/edits/testdata/state_variants.txt")) {
      read.push_back(ReadRow(line));
    }
    return read;
  }();
  return rows;
}

std::map<std::string, std::string> TranscribedNames() {
  std::map<std::string, std::string> names;
  for (const std::string& line :
       testsupport::ReadDataLines("torvel/edits/testdata/state_names.txt")) {
    const TranscribedRow row = ReadRow(line);
    names[row.code] = row.variants.at(0).first;
  }
  return names;
}

// The plain rule, on the transcribed table: the first variant in table order
// that begins a word of the text, in capitals, gives the code.
void StateNamesToCodesByRule(paf::PlaceText& text) {
  std::string folded = text.substr(0, 17);
  paf::FoldLetters(folded);
  for (const TranscribedRow& row : TranscribedVariants()) {
    for (const auto& [variant, whole_text_only] : row.variants) {
      if (!BeginsAWord(folded, variant)) continue;
      if (whole_text_only && text.size() >= 4 && text[3] != '\0') continue;
      text.replace(0, 2, row.code);
      for (std::size_t i = 2; i < 17 && i < text.size(); ++i) text[i] = '\0';
      return;
    }
  }
}

// The table of the program against the transcribed one, row by row, and
// each variant alone, in small letters, against the rule.
TEST(StateTablesTest, TheVariantsAreTheTranscribedOnesInTheirOrder) {
  const std::vector<TranscribedRow>& rows = TranscribedVariants();
  ASSERT_EQ(StateVariantTable.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StateVariantRow& row = StateVariantTable[i];
    EXPECT_EQ(rows[i].code, row.code) << "row " << i + 1;
    std::vector<std::pair<std::string, bool>> variants;
    for (const StateVariant& variant : row.variants) {
      if (!variant.text.empty())
        variants.push_back({std::string(variant.text), variant.whole_text_only});
    }
    EXPECT_EQ(rows[i].variants, variants) << rows[i].code;
    for (const auto& variant : rows[i].variants) {
      std::string small = variant.first;
      for (char& c : small) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      paf::PlaceText text = ZeroPadded(small), by_rule = text;
      StateNamesToCodes(text);
      StateNamesToCodesByRule(by_rule);
      EXPECT_EQ(Shown(by_rule), Shown(text)) << small;
    }
  }
}

// Every two letters, in capitals, small letters and mixed: a transcribed
// code becomes its name exactly, whatever else stays as it was.
TEST(StateTablesTest, EveryTwoLettersBecomeTheTranscribedNameOrStay) {
  const std::map<std::string, std::string> names = TranscribedNames();
  ASSERT_EQ(67u, names.size());
  for (char first = 'A'; first <= 'Z'; ++first) {
    for (char second = 'A'; second <= 'Z'; ++second) {
      const std::string code = {first, second};
      const auto name = names.find(code);
      for (const std::string& typed :
           {code, std::string{first, static_cast<char>(second + 32)},
            std::string{static_cast<char>(first + 32), static_cast<char>(second + 32)}}) {
        paf::PlaceText text = ZeroPadded(typed);
        CodesToStateNames(text);
        paf::PlaceText expected = name == names.end() ? ZeroPadded(typed) : name->second;
        if (expected.size() < 17) expected.resize(17, '\0');
        EXPECT_EQ(Shown(expected), Shown(text)) << typed;
      }
    }
  }
}

// The search goes through the variants by their first two letters; it must
// give what the rule gives, on texts made of pieces of state names.
TEST(StateNamesToCodesTest, GivesWhatThePlainRuleGives) {
  // Joined at random, the pieces give whole names and near misses: "VER" and "MONT" make VERMONT,
  // with MONT inside the word. "\x81" brings in a byte outside ASCII.
  const std::string pieces[] = {"MONT",   "VER",  "ARK",       "KANSAS", "LA.",  "OK",  "WEST ",
                                "VIRGIN", "IA",   "WYO",       "MIN",    "N. ",  "DAK", "D.C.",
                                "CO.",    "CAL",  "IF",        "al.",    "Ia",   " ",   ".",
                                "x",      "Ohio", "St. Louis", "PENNA",  "MISS", "\x81"};
  // The fixed start value gives the same texts in each run, so a failure can be repeated. The
  // multiplication wraps in 32 bits, and the upper bits are used because the low ones of such a
  // generator repeat quickly.
  uint32_t state = 5;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    while (text.size() < 17 && next() % 4 != 0) text += pieces[next() % std::size(pieces)];
    // A last piece may run past 17 and is cut here, so names broken off at the end of the field
    // are tried too. The loop may also stop at once, which gives a text of characters 0 only.
    text.resize(17, '\0');
    paf::PlaceText fast = text, plain = text;
    StateNamesToCodes(fast);
    StateNamesToCodesByRule(plain);
    ASSERT_EQ(plain, fast) << text;
  }
}

}  // namespace
}  // namespace edits
