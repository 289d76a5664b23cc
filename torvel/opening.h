// TORVEL's opening: title, warning, proceed or quit, and the data path.
#ifndef TORVEL_OPENING_H_
#define TORVEL_OPENING_H_

#include <string>

#include "platform/console.h"

namespace torvel {

constexpr char kProceedKey = 16;  // Ctrl-P

// Shows the title and the warning and waits for Ctrl-P or Q. Returns with
// `quit_answer` 'Q' (and `data_path` untouched), or with `quit_answer` 16 and
// a normalised, non-empty `data_path`.
void AskDataPath(platform::Console& console, std::string& data_path, char& quit_answer);

// The data path as typed, made into a directory that file names follow:
// "C" gives "C:", "C:PAF" gives "C:\PAF\", "PAF" gives "PA\F\"; a host path
// such as "~/paf" gives "/home/ann/paf/" (platform/data_path.h).
std::string NormaliseDataPath(const std::string& typed);

}  // namespace torvel

#endif  // TORVEL_OPENING_H_
