// The user's edit choices and the per-event USA marks of the record in hand.
#ifndef TORVEL_CHOICES_H_
#define TORVEL_CHOICES_H_

#include <array>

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
};

// The UsaMark of the birth, christening, death and burial event of the
// record in hand, 'Y' or 'N'; a marriage uses the first as its only mark.
using UsaMarks = std::array<char, 4>;
constexpr UsaMarks kNoUsaMarks = {'N', 'N', 'N', 'N'};

}  // namespace torvel

#endif  // TORVEL_CHOICES_H_
