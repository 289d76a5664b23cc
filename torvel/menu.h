// TORVEL's options menu and the level questions.
#ifndef TORVEL_MENU_H_
#define TORVEL_MENU_H_

#include "platform/console.h"
#include "torvel/choices.h"

namespace torvel {

// Shows the menu until '7' (begin with the choices made) or 'Q'/'q', which
// is left in `quit_answer`.
void AskEditChoices(platform::Console& console, EditChoices& choices, char& quit_answer);

// Asks in which place level counties ('C') or states ('S') stand, for birth
// and death, christening and burial places, in that order on the screen.
void AskLevels(platform::Console& console, char kind, char& birth_death, char& burial,
               char& christening);

}  // namespace torvel

#endif  // TORVEL_MENU_H_
