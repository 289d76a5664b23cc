// The user's edit choices.
#ifndef TORVEL_CHOICES_H_
#define TORVEL_CHOICES_H_

namespace torvel {

// Nine choice characters, all blank until the menu fills them. A blank means
// the option is not chosen or the question was not asked.
struct EditChoices {
  char CountyTermChoice = ' ';        // '1' add the county term, '2' remove it
  char StateFormChoice = ' ';         // '3' names to postal codes, '4' codes to names
  char UsaLevelFourChoice = ' ';      // '5' put "USA" into level four, '6' take it out
  char CountyLevelBirthDeath = ' ';   // '2' or '3'
  char CountyLevelBurial = ' ';       // '2' or '3'
  char CountyLevelChristening = ' ';  // '2' or '3'
  char StateLevelBirthDeath = ' ';    // '3' or '4'
  char StateLevelBurial = ' ';        // '3' or '4'
  char StateLevelChristening = ' ';   // '3' or '4'

  // What the option characters mean.
  bool AddsCountyTerm() const { return CountyTermChoice == '1'; }
  bool RemovesCountyTerm() const { return CountyTermChoice == '2'; }
  bool ChangesCountyTerm() const { return AddsCountyTerm() || RemovesCountyTerm(); }
  bool StateNamesToCodes() const { return StateFormChoice == '3'; }
  bool CodesToStateNames() const { return StateFormChoice == '4'; }
  bool ChangesStateForm() const { return StateNamesToCodes() || CodesToStateNames(); }
  // Level four of the marked events is pointed to the "USA" record, which
  // the new name file then holds as record 2.
  bool PutsUsaIntoLevelFour() const { return UsaLevelFourChoice == '5'; }
  // Level four of the marked events is cleared.
  bool TakesUsaOutOfLevelFour() const { return UsaLevelFourChoice == '6'; }
};

}  // namespace torvel

#endif  // TORVEL_CHOICES_H_
