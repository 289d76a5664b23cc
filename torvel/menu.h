// TORVEL's options menu and its level questions.
#ifndef TORVEL_MENU_H_
#define TORVEL_MENU_H_

#include "platform/console.h"
#include "torvel/choices.h"

namespace torvel {

// Shows the menu until '7' (begin with the choices made) or 'Q'/'q', which
// is left in `quit_answer`.
void AskEditChoices(platform::Console& console, EditChoices& choices, char& quit_answer);

}  // namespace torvel

#endif  // TORVEL_MENU_H_
