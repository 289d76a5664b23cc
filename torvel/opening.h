// TORVEL's opening: title, warning, proceed or quit, and the data path.
#ifndef TORVEL_OPENING_H_
#define TORVEL_OPENING_H_

#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace torvel {

constexpr char kProceedKey = 16;  // Ctrl-P

// Shows the title and the warning and waits for Ctrl-P or Q. Returns with
// `quit_answer` 'Q' (and `data_path` untouched), or with `quit_answer` 16 and
// a normalised, non-empty `data_path`. Gives the line as typed ("" after Q).
std::string AskDataPath(platform::Console& console, std::string& data_path, char& quit_answer);

// The data path as typed, made into a directory that file names follow:
// "C" gives "C:", "C:PAF" gives "C:\PAF\", "PAF" gives "PA\F\"; a host path
// such as "~/paf" gives "/home/ann/paf/" (platform/data_path.h).
std::string NormaliseDataPath(const std::string& typed);

// The other reading of a typed DOS path: the directory of this system of
// that name ("lower" gives "lower/", where the DOS rule gives "lo\wer\");
// "" for a text that is a host path already, which has no other reading.
std::string HostReadingOf(const std::string& typed);

// Where the data files are for the line `typed` at the path prompt, whose
// DOS reading is `data_path`: that directory when INDIV2.DAT opens for
// reading and writing there, else the directory of this system named as
// typed when it opens there ("lower", "my paf"), else "". Only a failed open
// means that the files are not there. When INDIV2.DAT is there but does not
// open (a FIFO, a directory, no permission), `*cannot_open` (when given)
// says why.
std::string FindDataFiles(platform::FileSystem& files, const std::string& data_path,
                          const std::string& typed, std::string* cannot_open = nullptr);

// Before the menu, once the data directory is locked: that the rebuild can
// open the three PAF files of `data_path` as it will (a preview: for
// reading) and create its new files beside them (a preview creates none).
// A failure is a Failure whose advice says that the files are unchanged and
// what to do next.
void CheckDataDirectory(platform::FileSystem& files, const std::string& data_path, bool preview);

}  // namespace torvel

#endif  // TORVEL_OPENING_H_
