// The directory that a user types at a program's path prompt.
//
// On these systems a user types host paths as well as the DOS paths that the
// programs were made for. A typed text that holds '/' or begins with '.' or
// '~' is a host path; every other text is a DOS path and keeps the meaning
// that the program's own rule gives it ("C:", "C:\PAF\", "PAF"). A path on
// the command line is always a host path, as for every command here.
#ifndef PLATFORM_DATA_PATH_H_
#define PLATFORM_DATA_PATH_H_

#include <string>
#include <string_view>

namespace platform {

// Whether `typed` is a host path: it holds '/' or begins with '.' or '~'.
bool IsHostPath(std::string_view typed);

// A program's rule that makes a typed DOS path into a directory that file
// names follow directly.
using DosPathRule = std::string (*)(std::string typed);

// The directory that `typed` names, as the program uses it and shows it:
// a host path has a leading "~" (or "~name") made the home directory and a
// '/' added when it does not end in one, and is otherwise left as typed; any
// other text is handed to `dos_rule`. A host path always comes back holding
// a '/', a DOS path never does, so the file system tells them apart.
std::string NormaliseTypedPath(const std::string& typed, DosPathRule dos_rule);

// The directory that `given`, a path of this system as a command line gives
// it, names for file names to follow: `given` with a '/' at its end and
// nothing else changed ("my paf" gives "my paf/", "C:\PAF" "C:\PAF/");
// the empty path gives "./", the current directory.
std::string HostDirectory(const std::string& given);

}  // namespace platform

#endif  // PLATFORM_DATA_PATH_H_
