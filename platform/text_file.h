// Text files that a program writes for the user, named by host paths as
// they are typed on the command line.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Writes `text` as the whole of the file at `host_path`, replacing a file
// of that name, and puts it on the disk; a failure names the path.
void WriteTextFile(const std::string& host_path, std::string_view text);

// The whole of the file at `host_path`, which a user gave to be read; a
// failure names the path. A file larger than `most` bytes is a failure too.
std::string ReadTextFile(const std::string& host_path, std::size_t most);

// Whether the two host paths name one and the same existing file.
bool SameHostFile(const std::string& a, const std::string& b);

}  // namespace platform

#endif  // PLATFORM_TEXT_FILE_H_
