// What the tests of a crafted data directory share: a listing of a
// directory that follows no link and reads no FIFO, and commit markers with
// a check that holds, as an attacker who knows the format makes them.
#ifndef TESTSUPPORT_CRAFTED_FILES_H_
#define TESTSUPPORT_CRAFTED_FILES_H_

#include <map>
#include <string>

namespace testsupport {

// Every entry below host directory `dir`, by its path below it: the bytes
// of a regular file, "link to TARGET" for a symbolic link (never
// followed), "folder" and "special" (a FIFO, never read). Empty when there
// is no such directory.
std::map<std::string, std::string> EntriesBelow(const std::string& dir);

// A torvel.commit of the lines `body` after its title, with the check that
// holds for them.
std::string MarkerWithCheck(const std::string& body);

// "<size> <checksum>" of the file at `path` as a marker records a new file;
// a wrong record when it cannot be read.
std::string MarkerRecordOf(const std::string& path);

}  // namespace testsupport

#endif  // TESTSUPPORT_CRAFTED_FILES_H_
