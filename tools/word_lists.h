// The word lists of the large databases: real given names, surnames, towns,
// counties, parishes, states and countries in the forms users type, and
// the pieces that make up more of them once the real ones run out. Bytes
// above 127 are code page 437, written in octal (\201 u-umlaut, \202
// e-acute, \204 a-umlaut, \224 o-umlaut), so that no letter after them is
// read as part of the escape.
#ifndef TOOLS_WORD_LISTS_H_
#define TOOLS_WORD_LISTS_H_

#include <string>
#include <vector>

namespace tools {

extern const std::vector<std::string> kGivenNames;
extern const std::vector<std::string> kSurnames;
// Towns of the United States, of Canada and abroad, in this order.
extern const std::vector<std::string> kTowns;

// Made-up towns: prefix and suffix ("Ashfield"), and a word before a town
// ("North ").
extern const std::vector<std::string> kTownPrefixes;
extern const std::vector<std::string> kTownSuffixes;
extern const std::vector<std::string> kTownWords;

// Syllables for made-up surnames, towns and counties, once the lists of
// real ones are used up: "Belenford", "Marinville".
extern const std::vector<std::string> kSyllableStarts;
extern const std::vector<std::string> kSyllableMiddles;
extern const std::vector<std::string> kSurnameEndings;

// County names and the forms of the county term behind them ("", " Co.",
// " County" ...); Louisiana's parishes likewise.
extern const std::vector<std::string> kCountyNames;
extern const std::vector<std::string> kCountyForms;
extern const std::vector<std::string> kParishNames;
extern const std::vector<std::string> kParishForms;

// The United States by name, postal code and abbreviation, the Canadian
// provinces, and regions abroad, in this order.
extern const std::vector<std::string> kStates;
extern const std::vector<std::string> kCountries;

}  // namespace tools

#endif  // TOOLS_WORD_LISTS_H_
