// Text files that a program writes for the user, named by host paths as
// they are typed on the command line.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Writes `text` as the whole of the file at `host_path` and puts it on the
// disk; a failure names the path. The text goes into a new file beside it,
// which then takes the name: a file of that name is replaced, never written
// into, and is one only when it is a regular file (a link, a directory or a
// FIFO of that name is a failure, and stays as it is).
void WriteTextFile(const std::string& host_path, std::string_view text);

// Fails as WriteTextFile would, before any text is there: when `host_path`
// is no regular file, or its folder is missing or takes no new file.
void CheckTextFileCanBeWritten(const std::string& host_path);

// The whole of the file at `host_path`, which a user gave to be read; a
// failure names the path. A file larger than `most` bytes is a failure too,
// and so is anything but a regular file (a FIFO is never waited on).
std::string ReadTextFile(const std::string& host_path, std::size_t most);

}  // namespace platform

#endif  // PLATFORM_TEXT_FILE_H_
